#pragma once

#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/capture/ScanFilter.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::camera {

class ManualCropModel;

// The review of a card's sides laid out on one A4 sheet exactly as it will
// be saved: one filter for every side, compared with the unfiltered sheet,
// each side turned, cropped or retaken, then saved as a PDF in the workspace
// for the owner to import. The sheet pictures are the composed PDF rendered
// at 140 dpi; the preview PDFs are removed at once. A refresh and a save keep
// their own flags and Save waits for both, so a filter chosen during a save
// can never start a second one. Main thread only.
class CardSheetReviewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QString filter READ filterName NOTIFY filterChanged)
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY filterChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY isWorkingChanged)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY filterChanged)
    Q_PROPERTY(bool isComparing READ isComparing WRITE setComparing NOTIFY isComparingChanged)
    // The image path of the sheet shown now ("" for none) and its pixel size.
    Q_PROPERTY(QString sheetImage READ sheetImage NOTIFY sheetChanged)
    Q_PROPERTY(int sideCount READ sideCount NOTIFY sheetChanged)
    Q_PROPERTY(QString templateTitle READ templateTitle CONSTANT)
    Q_PROPERTY(QString namePlaceholder READ namePlaceholder NOTIFY sheetChanged)
    Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY nameChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(int editingSide READ editingSide NOTIFY editingSideChanged)
    Q_PROPERTY(QString editingTitle READ editingTitle NOTIFY editingSideChanged)
    Q_PROPERTY(QObject* crop READ cropObject NOTIFY cropChanged)

public:
    struct Callbacks {
        std::function<void(int)> onRetake;
        std::function<void(std::filesystem::path)> onDone;
        std::function<void()> onCancel;
        std::function<void(int, Bytes)> onReplace;  // may be empty
    };

    CardSheetReviewModel(capture::CardTemplate card, std::vector<Bytes> sides, Callbacks callbacks,
                         CaptureServices services, std::function<foundation::Date()> now = {},
                         QObject* parent = nullptr);
    ~CardSheetReviewModel() override;

    // What its presenter is told: retake, done, cancel, replace.
    const Callbacks& callbacks() const { return m_callbacks; }

    static constexpr std::array<capture::ScanFilter, 8> kFilterChoices{
        capture::ScanFilter::original,          capture::ScanFilter::autoFilter, capture::ScanFilter::noShadow,
        capture::ScanFilter::removeHandwriting, capture::ScanFilter::lighten,    capture::ScanFilter::enhance,
        capture::ScanFilter::grayscale,         capture::ScanFilter::blackAndWhite};

    capture::ScanFilter filter() const { return m_filter; }
    QString filterName() const;
    void setFilter(capture::ScanFilter filter);
    QVariantList filterChips() const;
    bool isWorking() const { return m_isRefreshing || m_isSaving; }
    bool canSave() const { return !isWorking(); }
    bool canCompare() const { return m_filter != capture::ScanFilter::original; }
    bool isComparing() const { return m_isComparing; }
    void setComparing(bool comparing);
    QString sheetImage() const;
    int sideCount() const { return static_cast<int>(m_sides.size()); }
    const std::vector<Bytes>& sides() const { return m_sides; }
    const std::vector<Bytes>& filtered() const { return m_filtered; }
    const std::optional<Bytes>& preview() const { return m_preview; }
    const std::optional<Bytes>& originalPreview() const { return m_originalPreview; }
    // How many sheets of the unfiltered sides were composed.
    int originalRenders() const { return m_originalRenders; }
    QString templateTitle() const;
    QString namePlaceholder() const;
    QString nameText() const;
    void setNameText(const QString& name);
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const;
    int editingSide() const { return m_editingSide.value_or(-1); }
    QString editingTitle() const;
    QObject* cropObject() const;
    // "Front" and "Back", or the card's title when there is one side.
    std::string sideTitle(int index) const;

    concurrency::Task<void> refresh();
    // The composed sheet as PNG at 140 dpi; none when it cannot be made.
    concurrency::Task<std::optional<Bytes>> renderPreview(std::vector<Bytes> sides);
    concurrency::Task<void> rotate(int side, int quarterTurns);
    void finishCrop(std::optional<Bytes> data, int index);
    concurrency::Task<void> replaceSide(int index, Bytes data);
    concurrency::Task<void> save();

    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseFilter(const QString& filter);
    // A tap on the sheet at a fraction of its height opens that side's dialog.
    Q_INVOKABLE void tapSheet(double fractionOfHeight);
    Q_INVOKABLE void rotateEditing(int quarterTurns);
    Q_INVOKABLE void cropEditing();
    Q_INVOKABLE void retakeEditing();
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void saveLater();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismissError();

signals:
    void filterChanged();
    void isWorkingChanged();
    void isComparingChanged();
    void sheetChanged();
    void nameChanged();
    void errorMessageChanged();
    void editingSideChanged();
    void cropChanged();

private:
    void setRefreshing(bool on);
    void setSaving(bool on);
    void setEditingSide(std::optional<int> side);
    void setError(std::optional<std::string> message);
    void postSheets();
    std::string boardPrefix() const;

    capture::CardTemplate m_card;
    std::vector<Bytes> m_sides;
    Callbacks m_callbacks;
    CaptureServices m_services;
    std::function<foundation::Date()> m_now;
    capture::ScanFilter m_filter = capture::ScanFilter::autoFilter;
    std::vector<Bytes> m_filtered;
    std::optional<Bytes> m_preview;
    std::optional<Bytes> m_originalPreview;
    int m_originalRenders = 0;
    int m_sheetRevision = 0;
    int m_refreshGeneration = 0;
    bool m_isComparing = false;
    bool m_isRefreshing = true;
    bool m_isSaving = false;
    std::optional<std::string> m_errorMessage;
    std::optional<int> m_editingSide;
    QPointer<ManualCropModel> m_crop;
    std::string m_name;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
