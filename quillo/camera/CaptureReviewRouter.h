#pragma once

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/SessionImages.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace quillo::camera {

class CaptureSessionModel;

// The step after the camera: hands the session, unchanged, to the screen that
// finishes captures of its mode, following the mode as it changes. The two
// live modes first prepare the pages into images and say so when nothing
// came of them; a text capture prepares its pages for the text result. It
// never calls onComplete itself: only its destinations do. Main thread only.
class CaptureReviewRouter final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(Destination destination READ destination NOTIFY destinationChanged)
    // The model of the result editor shown (none for the review and while a text capture prepares).
    Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QObject* review READ reviewObject NOTIFY destinationChanged)
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)

public:
    // The screen that finishes the capture: the document review, a mode's
    // result editor, or the preparation of the live modes' pages.
    enum class Destination { Review, IDPhotoEditor, TimestampSaver, StitchEditor, TextResult, Preparation };
    Q_ENUM(Destination)
    // In the preparation: the pages being prepared, ready, or none came of them.
    enum class Stage { Preparing, Ready, Empty };
    Q_ENUM(Stage)

    CaptureReviewRouter(CaptureSessionModel& session, std::function<void()> onComplete,
                        DocumentReviewModel::Environment environment, std::vector<Bytes> frames = {},
                        bool isPreparing = true, QObject* parent = nullptr);
    ~CaptureReviewRouter() override;

    Destination destination() const { return m_destination.value_or(Destination::Review); }
    Stage stage() const;
    bool isPreparing() const { return m_isPreparing; }
    const std::vector<Bytes>& frames() const { return m_frames; }
    DocumentReviewModel* review() const { return m_review; }
    QObject* reviewObject() const;
    QObject* sessionObject() const;
    QObject* editor() const { return m_editor.data(); }

    concurrency::Task<void> prepare();

    // The view shows the preparation stage: prepares anew.
    Q_INVOKABLE void start();
    // "Retake" of the preparation stage: the presentation closes; the session keeps its pages.
    Q_INVOKABLE void retake();

signals:
    void destinationChanged();
    void stageChanged();
    void editorChanged();
    void dismissRequested();

private:
    void follow();
    void setPreparing(bool preparing);
    void setEditor(QObject* editor);

    CaptureSessionModel& m_session;
    std::function<void()> m_onComplete;
    DocumentReviewModel::Environment m_env;
    std::vector<Bytes> m_frames;
    bool m_isPreparing;
    std::optional<Destination> m_destination;  // none before the first follow
    QPointer<DocumentReviewModel> m_review;
    QPointer<QObject> m_editor;
    concurrency::TaskHandle m_preparation;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
