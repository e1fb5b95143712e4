#pragma once

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/SessionImages.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/capture/ImageStitcher.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::camera {

class CaptureSessionModel;

// The editor after a mega-scan capture: the session's overlapping frames
// joined into one long picture in the chosen direction, with a report of how
// many joins were aligned, saved as the one-page PDF "Mega Scan" and followed
// by the arrival screen. Each direction change stitches again; only the
// latest run's picture is kept, and the working state follows that run.
// Back returns to the camera with the session as it was. Main thread only.
class StitchEditorModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the capture review")
    Q_PROPERTY(QString axis READ axisName NOTIFY axisChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY busyChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY busyChanged)
    // Image provider path of the stitched picture, "" while there is none.
    Q_PROPERTY(QString resultImage READ resultImage NOTIFY resultChanged)
    Q_PROPERTY(double resultAspect READ resultAspect NOTIFY resultChanged)
    Q_PROPERTY(QString reportLine READ reportLine NOTIFY resultChanged)
    Q_PROPERTY(bool reportIsAlert READ reportIsAlert NOTIFY resultChanged)
    Q_PROPERTY(QString warningLine READ warningLine NOTIFY resultChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    struct Report {
        std::string line;
        bool alert = false;           // no join was aligned
        std::optional<std::string> warning;  // no join of two or more frames was aligned
        friend bool operator==(const Report&, const Report&) = default;
    };
    static Report report(int frameCount, int alignedJoins);

    StitchEditorModel(CaptureSessionModel& session, std::function<void()> onComplete,
                      DocumentReviewModel::Environment environment, QObject* parent = nullptr);
    ~StitchEditorModel() override;

    capture::StitchAxis axis() const { return m_axis; }
    QString axisName() const;
    bool isWorking() const { return m_isWorking; }
    bool isSaving() const { return m_isSaving; }
    bool canSave() const { return m_result && !m_isWorking && !m_isSaving; }
    QString progressText() const;
    const std::vector<Bytes>& frames() const { return m_frames; }
    const std::optional<capture::StitchResult>& result() const { return m_result; }
    QString resultImage() const;
    double resultAspect() const;
    QString reportLine() const;
    bool reportIsAlert() const;
    QString warningLine() const;
    const std::optional<storage::StoredDocument>& savedDocument() const { return m_savedDocument; }
    QObject* arrivalObject() const { return m_arrival.data(); }
    // Stitch runs that ended, kept or not.
    int finishedRuns() const { return m_finishedRuns; }

    // Loads the frames and stitches them along `free`.
    Q_INVOKABLE void appear();
    concurrency::Task<void> load();
    // A segment tapped: a selection tick, and a new run when the axis changed.
    Q_INVOKABLE void chooseAxis(const QString& axis);
    void chooseAxis(capture::StitchAxis axis);
    Q_INVOKABLE void save();
    concurrency::Task<void> saving();
    // Back to the camera; the session keeps its pages.
    Q_INVOKABLE void back();
    // The arrival screen's close: clears the session, then onComplete.
    void close();

signals:
    void axisChanged();
    void busyChanged();
    void resultChanged();
    void savedChanged();
    void dismissRequested();
    // A stitch run ended (for tests, which wait for it).
    void runEnded();

private:
    concurrency::Task<void> stitch();
    void setWorking(bool working);
    void setSaving(bool saving);

    CaptureSessionModel& m_session;
    std::function<void()> m_onComplete;
    DocumentReviewModel::Environment m_env;
    std::vector<Bytes> m_frames;
    std::optional<capture::StitchResult> m_result;
    int m_resultRevision = 0;
    bool m_isWorking = true;
    bool m_isSaving = false;
    capture::StitchAxis m_axis = capture::StitchAxis::free;
    int m_latestRun = 0;
    int m_finishedRuns = 0;
    std::optional<storage::StoredDocument> m_savedDocument;
    QPointer<QObject> m_arrival;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
