/*
 * Turns what the user brings from the dialog, the photo picker or the camera into document
 * changes. Each entry point first hides its own cover through the matching setter, then hands
 * m_changeDocument a function that makes the task for the session. Photos take a longer path:
 * addPhotoPagesTask reads and checks them on a pool thread and returns to the starting executor
 * before it touches the session. The camera's pages arrive either through the callback given to
 * openCamera or through finishCameraPages, and both meet in addCameraPages.
 */
#include "quillo/editor/EditorAddPages.h"

#include "quillo/editor/EditorSession.h"

#include "platform/concurrency/Executor.h"
#include "platform/imaging/Image.h"

namespace quillo::editor {

EditorAddPages::EditorAddPages(Services services, ChangeDocument changeDocument, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_changeDocument(std::move(changeDocument))
{
}

EditorAddPages::~EditorAddPages() = default;

void EditorAddPages::setShowsAddPage(bool shows)
{
    if (m_showsAddPage == shows)
        return;
    m_showsAddPage = shows;
    emit showsAddPageChanged();
}

void EditorAddPages::setShowsPhotoPicker(bool shows)
{
    if (m_showsPhotoPicker == shows)
        return;
    m_showsPhotoPicker = shows;
    emit showsPhotoPickerChanged();
}

void EditorAddPages::setShowsCamera(bool shows)
{
    if (m_showsCamera == shows)
        return;
    m_showsCamera = shows;
    if (shows) {
        // Holds copies of the two services instead of this object. The setting is asked at each
        // shot's feedback, so a change during the visit counts.
        auto feedback = [hapticsEnabled = m_services.hapticsEnabled, haptics = m_services.haptics] {
            if (hapticsEnabled && !hapticsEnabled())
                return;
            if (haptics)
                haptics(EditorHaptic::impact);
        };
        auto visit = m_services.openCamera
                         ? m_services.openCamera(navigation::AddPagesRequest{
                               std::move(feedback),
                               [this](std::vector<navigation::AddPagesRequest::Bytes> images) {
                                   addCameraPages(std::move(images));
                               }})
                         : nullptr;
        // Earlier visits are freed only here, once the opener has returned the next one.
        m_endedCameras.clear();
        m_camera = std::move(visit);
    } else if (m_camera) {
        m_camera->disappear();
        m_camera->dropShots();
        // The move leaves m_camera null, so camera() already gives null when the signal below is
        // read.
        m_endedCameras.push_back(std::move(m_camera));
    }
    emit showsCameraChanged();
}

QObject* EditorAddPages::camera() const { return m_camera ? m_camera->model() : nullptr; }

void EditorAddPages::addBlankPage()
{
    setShowsAddPage(false);
    m_changeDocument([](EditorSession& s) { return s.document().insertBlankPage(); });
}

void EditorAddPages::addPhotoPages(const QStringList& localFiles)
{
    setShowsPhotoPicker(false);
    std::vector<std::filesystem::path> files;
    for (const QString& file : localFiles)
        files.emplace_back(file.toStdString());
    if (files.empty())
        return;
    // The task is a static coroutine that takes its files by value, so its frame owns them and
    // does not depend on this function object living on.
    m_changeDocument([files = std::move(files), limit = m_services.maxImageBytes](EditorSession& s) {
        return addPhotoPagesTask(s, files, limit);
    });
}

concurrency::Task<void> EditorAddPages::addPhotoPagesTask(EditorSession& session,
                                                          std::vector<std::filesystem::path> files,
                                                          std::uintmax_t limit)
{
    // Must be taken before the hop to the pool; afterwards the current executor would no longer be
    // the caller's.
    auto* main = concurrency::currentExecutor();
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::vector<std::vector<std::uint8_t>> images;
    const imaging::DecodeLimits limits;
    for (const auto& file : files) {
        auto bytes = imaging::readFile(file, limit);
        if (!bytes)
            continue;
        // A file that is no picture, or one too large to decode, is skipped.
        const auto info = imaging::probe(*bytes);
        // The sides are checked before the product, so no negative number reaches the cast. 64
        // bits are needed: 70000 x 70000 is 4.9 billion, more than 32 bits hold.
        if (!info || info->width < 1 || info->height < 1 || info->width > limits.maxSide ||
            info->height > limits.maxSide ||
            static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height) > limits.maxPixels)
            continue;
        images.push_back(std::move(*bytes));
    }
    // The session belongs to the main thread, so control goes back before the pages are added.
    co_await concurrency::on(*main);
    if (!images.empty())
        co_await session.document().addImagePages(std::move(images));
}

void EditorAddPages::finishCameraPages(const QList<QByteArray>& images)
{
    std::vector<std::vector<std::uint8_t>> pages;
    for (const QByteArray& image : images)
        pages.emplace_back(image.begin(), image.end());
    addCameraPages(std::move(pages));
}

void EditorAddPages::addCameraPages(std::vector<std::vector<std::uint8_t>> pages)
{
    setShowsCamera(false);
    if (pages.empty())
        return;
    m_changeDocument([pages = std::move(pages)](EditorSession& s) { return s.document().addImagePages(pages); });
}

}  // namespace quillo::editor
