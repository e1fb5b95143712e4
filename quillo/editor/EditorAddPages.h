#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Task.h"
#include "quillo/editor/EditorTypes.h"
#include "quillo/navigation/AddPagesRequest.h"
#endif

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::editor {

class EditorSession;

// The editor screen's "Add pages": the dialog that offers a camera, photos
// or a blank page, the photo picker, and the add-pages camera (a new visit
// each time its cover shows). What they bring becomes pages after the last
// through the screen's whole-document change, so only one such change runs
// at a time. A constant part of DocumentEditorScreen (`screen.addPages`);
// main thread only.
class EditorAddPages final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsAddPage READ showsAddPage WRITE setShowsAddPage NOTIFY showsAddPageChanged)
    Q_PROPERTY(bool showsPhotoPicker READ showsPhotoPicker WRITE setShowsPhotoPicker NOTIFY showsPhotoPickerChanged)
    Q_PROPERTY(bool showsCamera READ showsCamera WRITE setShowsCamera NOTIFY showsCameraChanged)
    // The add-pages camera of this visit of the cover, while it shows.
    Q_PROPERTY(QObject* camera READ camera NOTIFY showsCameraChanged)

public:
    // Runs one whole-document change, unless one already runs (the screen's).
    using ChangeDocument = std::function<bool(std::function<concurrency::Task<void>(EditorSession&)>)>;

    struct Services {
        // Opens the add-pages camera; none: the cover shows no camera.
        navigation::AddPagesOpener openCamera;
        // The largest picked picture read.
        std::uintmax_t maxImageBytes = 0;
        // Whether feedback is wanted at all; none means yes.
        std::function<bool()> hapticsEnabled;
        // Plays the feedback; none plays nothing.
        std::function<void(EditorHaptic)> haptics;
    };

    EditorAddPages(Services services, ChangeDocument changeDocument, QObject* parent = nullptr);
    ~EditorAddPages() override;

    bool showsAddPage() const { return m_showsAddPage; }
    void setShowsAddPage(bool shows);
    bool showsPhotoPicker() const { return m_showsPhotoPicker; }
    void setShowsPhotoPicker(bool shows);
    bool showsCamera() const { return m_showsCamera; }
    // Shown: a new visit of the add-pages camera; hidden: the visit goes.
    void setShowsCamera(bool shows);
    QObject* camera() const;
    // Visits that ended: kept (their shots let go) until the next visit or
    // the screen's end, never deleted inside their own call that ended them.
    std::size_t endedCameraVisits() const { return m_endedCameras.size(); }

    Q_INVOKABLE void addBlankPage();
    // Picked files, in order: every one that reads as a picture becomes a
    // page after the last; the others are skipped.
    Q_INVOKABLE void addPhotoPages(const QStringList& localFiles);
    Q_INVOKABLE void finishCameraPages(const QList<QByteArray>& images);
    void addCameraPages(std::vector<std::vector<std::uint8_t>> pages);

    // The pictures among `files` (each read up to `limit` bytes) as pages
    // after the last of `session`; read off the main thread.
    static concurrency::Task<void> addPhotoPagesTask(EditorSession& session, std::vector<std::filesystem::path> files,
                                                     std::uintmax_t limit);

signals:
    void showsAddPageChanged();
    void showsPhotoPickerChanged();
    void showsCameraChanged();

private:
    Services m_services;
    ChangeDocument m_changeDocument;
    bool m_showsAddPage = false;
    bool m_showsPhotoPicker = false;
    bool m_showsCamera = false;
    std::unique_ptr<navigation::AddPagesVisit> m_camera;
    std::vector<std::unique_ptr<navigation::AddPagesVisit>> m_endedCameras;
};

}  // namespace quillo::editor
