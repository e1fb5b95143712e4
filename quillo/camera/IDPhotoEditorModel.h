#pragma once

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/IDPhotoSizesModel.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/IDPhotoSpec.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::camera {

class CaptureSessionModel;

// The editor after an ID-photo capture: the session's first prepared page
// cut to a standard size around the face, on a flat background, optionally
// softened, with the head size and height set by hand; saved as a two-page
// PDF "ID Photo" (the photo with a margin, then a 4 × 6 in sheet of copies)
// and followed by the arrival screen. Every change renders at once at print
// resolution; a newer render cancels the older one, which then publishes
// nothing, and the studio skips a render cancelled before it began. Size and
// framing renders re-crop the studio's kept preparation without the
// progress card. Main thread only.
class IDPhotoEditorModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the capture review")
    Q_PROPERTY(QString specName READ specName NOTIFY specChanged)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY specChanged)
    // One entry per chip: name, displayName, sizeLabel, selected.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY specChanged)
    Q_PROPERTY(QString background READ backgroundName WRITE setBackgroundName NOTIFY backgroundChanged)
    // One entry per swatch: background, label, colour ("" for the photo's own), selected.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY backgroundChanged)
    Q_PROPERTY(bool beauty READ beauty WRITE setBeauty NOTIFY beautyChanged)
    Q_PROPERTY(double headSize READ headSize WRITE setHeadSize NOTIFY adjustmentChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY adjustmentChanged)
    Q_PROPERTY(QString headSizeText READ headSizeText NOTIFY adjustmentChanged)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY adjustmentChanged)
    Q_PROPERTY(bool showsReset READ showsReset NOTIFY adjustmentChanged)
    // Image provider paths: the last result, and the captured photo under it.
    Q_PROPERTY(QString resultImage READ resultImage NOTIFY resultChanged)
    // Width ÷ height of the result, or of the photo while there is none.
    Q_PROPERTY(double imageAspect READ imageAspect NOTIFY resultChanged)
    Q_PROPERTY(QString frameImage READ frameImage NOTIFY frameChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY busyChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY busyChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QObject* sizesSheet READ sizesSheetObject NOTIFY sizesSheetChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    // What the line under the photo says: nothing yet, a warning, or that a face was found.
    enum class Status { NoStatus, Warning, FaceFound };
    Q_ENUM(Status)

    IDPhotoEditorModel(CaptureSessionModel& session, std::function<void()> onComplete,
                       DocumentReviewModel::Environment environment, QObject* parent = nullptr);
    ~IDPhotoEditorModel() override;

    // The chips: the five quick sizes, with `spec` first when it is not one of them.
    static std::vector<capture::IDPhotoSpec> specChoices(const capture::IDPhotoSpec& spec);
    // The line under a result: what failed, joined with " · "; none when all went well.
    static std::optional<std::string> renderWarning(bool faceDetected, bool backgroundReplaced,
                                                    capture::IDPhotoBackground background);
    // The value × 100 as a whole percentage ("100%"; with its sign "+5%"), without locale.
    static std::string percentText(double value, bool withSign);

    const capture::IDPhotoSpec& spec() const { return m_spec; }
    void setSpec(capture::IDPhotoSpec spec);
    QString specName() const;
    QString sizeLabel() const;
    QVariantList chips() const;
    capture::IDPhotoBackground background() const { return m_background; }
    void setBackground(capture::IDPhotoBackground background);
    QString backgroundName() const;
    void setBackgroundName(const QString& name);
    QVariantList swatches() const;
    bool beauty() const { return m_beauty; }
    void setBeauty(bool beauty);
    const capture::IDPhotoAdjustment& adjustment() const { return m_adjustment; }
    void setAdjustment(capture::IDPhotoAdjustment adjustment);
    // 1 ÷ the crop scale: a larger head is a tighter crop.
    double headSize() const;
    void setHeadSize(double size);
    double offsetY() const { return m_adjustment.offsetY; }
    void setOffsetY(double offset);
    QString headSizeText() const;
    QString offsetText() const;
    bool showsReset() const { return !m_adjustment.isIdentity(); }

    const std::optional<Bytes>& frame() const { return m_frame; }
    const std::optional<capture::IDPhotoResult>& result() const { return m_result; }
    QString resultImage() const;
    double imageAspect() const;
    QString frameImage() const;
    bool isWorking() const { return m_isWorking; }
    bool isSaving() const { return m_isSaving; }
    bool canSave() const { return m_result && !m_isWorking && !m_isSaving; }
    QString progressText() const;
    const std::optional<std::string>& warning() const { return m_warning; }
    Status status() const;
    QString statusText() const;
    IDPhotoSizesModel* sizesSheet() const { return m_sizesSheet.data(); }
    QObject* sizesSheetObject() const;
    const std::optional<storage::StoredDocument>& savedDocument() const { return m_savedDocument; }
    QObject* arrivalObject() const { return m_arrival.data(); }
    // Renders that ended, published or not.
    int finishedRenders() const { return m_finishedRenders; }

    // The first appearance loads the photo and renders it; later ones do nothing.
    Q_INVOKABLE void appear();
    concurrency::Task<void> loadFrame();
    Q_INVOKABLE void chooseSpec(const QString& name);
    Q_INVOKABLE void resetAdjustment();
    Q_INVOKABLE void showAllSizes();
    Q_INVOKABLE void closeAllSizes();
    Q_INVOKABLE void save();
    concurrency::Task<void> saving();
    // Clears the session and leaves through the presenter, without onComplete.
    Q_INVOKABLE void retake();
    // The arrival screen's close: clears the session, then onComplete.
    void finish();

signals:
    void specChanged();
    void backgroundChanged();
    void beautyChanged();
    void adjustmentChanged();
    void resultChanged();
    void frameChanged();
    void busyChanged();
    void statusChanged();
    void sizesSheetChanged();
    void savedChanged();
    void dismissRequested();
    // A render ended (for tests and the benchmark, which wait for it).
    void renderEnded();

private:
    void scheduleRender(bool showsProgress);
    concurrency::Task<void> runRender(bool showsProgress);
    void setWorking(bool working);
    void setSaving(bool saving);
    void setWarning(std::optional<std::string> warning);
    void postResult();

    CaptureSessionModel& m_session;
    std::function<void()> m_onComplete;
    DocumentReviewModel::Environment m_env;
    bool m_appeared = false;
    std::optional<Bytes> m_frame;
    capture::IDPhotoSpec m_spec;
    capture::IDPhotoBackground m_background = capture::IDPhotoBackground::white;
    capture::IDPhotoAdjustment m_adjustment;
    bool m_beauty = false;
    concurrency::TaskHandle m_renderTask;
    std::optional<capture::IDPhotoResult> m_result;
    int m_resultRevision = 0;
    bool m_isWorking = false;
    bool m_isSaving = false;
    std::optional<std::string> m_warning;
    std::optional<storage::StoredDocument> m_savedDocument;
    QPointer<QObject> m_arrival;
    QPointer<IDPhotoSizesModel> m_sizesSheet;
    int m_finishedRenders = 0;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
