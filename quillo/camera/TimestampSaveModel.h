#pragma once

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace quillo::camera {

class CaptureSessionModel;

// Finishes a time-stamp capture without asking anything: the session draws
// the stamp and makes the PDF, the PDF is filed under the mode's title, and
// the arrival screen takes over. It saves once, however often it is shown,
// and moves from saving to saved or failed exactly once. The failed state
// offers Retake, which leaves through the presenter with the session as it
// was. Main thread only.
class TimestampSaveModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the capture review")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY stateChanged)

public:
    enum class State { Saving, Failed, Saved };
    Q_ENUM(State)

    TimestampSaveModel(CaptureSessionModel& session, std::function<void()> onComplete,
                       DocumentReviewModel::Environment environment, QObject* parent = nullptr);
    ~TimestampSaveModel() override;

    State state() const;
    bool failed() const { return m_failed; }
    const std::optional<storage::StoredDocument>& saved() const { return m_saved; }
    QObject* arrivalObject() const { return m_arrival.data(); }

    // The first appearance saves; later ones change nothing.
    Q_INVOKABLE void appear();
    concurrency::Task<void> saving();
    Q_INVOKABLE void retake();
    // The arrival screen's close: clears the session, then onComplete.
    void close();

signals:
    void stateChanged();
    void dismissRequested();

private:
    CaptureSessionModel& m_session;
    std::function<void()> m_onComplete;
    DocumentReviewModel::Environment m_env;
    bool m_started = false;
    bool m_failed = false;
    std::optional<storage::StoredDocument> m_saved;
    QPointer<QObject> m_arrival;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
