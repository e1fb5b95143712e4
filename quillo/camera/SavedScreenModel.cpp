/*
 * Picks one picture for the screen, posts its bytes on the shared image board and hands the views
 * its key. The constructor shows the caller's picture if there is one; appear() starts a task that
 * renders page one of a PDF only when the caller gave none, then goes through the same
 * showPicture(). The preview is one optional path that open(), openExtra() and closePreview() set
 * through setPreview(). The remaining actions go to the caller's callbacks, each checked before it
 * is called.
 */
#include "quillo/camera/SavedScreenModel.h"

#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/design/QtStrings.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/Executor.h"
#include "platform/imaging/Image.h"

#include <QVariantMap>

#include <algorithm>
#include <cctype>

namespace quillo::camera {

using design::toQString;

namespace {

// Judges by the extension alone and never opens the file: "Scan.PDF" gives ".PDF", which is
// lowered to ".pdf" and matches.
bool isPDF(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

}  // namespace

SavedScreenModel::SavedScreenModel(Inputs inputs, Services services, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    showPicture();
}

SavedScreenModel::~SavedScreenModel()
{
    // The load task works on this object's members, so it is cancelled before they go. The board
    // is shared, so pictures left under this object's prefix would stay posted.
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(CaptureImageBoard::ownerPrefix("saved", this));
}

QString SavedScreenModel::title() const { return toQString(m_inputs.title); }
QString SavedScreenModel::summary() const { return toQString(m_inputs.summary); }
QString SavedScreenModel::image() const { return toQString(m_shownKey); }
QString SavedScreenModel::suggestionsLabel() const { return toQString(m_inputs.suggestionsLabel); }

// An entry's position here is the index openExtra() takes, so the order must stay that of
// m_inputs.extraFiles.
QVariantList SavedScreenModel::extraFiles() const
{
    QVariantList list;
    for (const auto& file : m_inputs.extraFiles)
        list.append(QVariantMap{{"name", toQString(file.filename().string())}, {"path", toQString(file.string())}});
    return list;
}

QVariantList SavedScreenModel::suggestionList() const
{
    QVariantList list;
    for (const auto& suggestion : m_inputs.suggestions)
        list.append(QVariantMap{{"title", toQString(suggestion.title)}, {"symbol", toQString(suggestion.symbol)}});
    return list;
}

QString SavedScreenModel::previewURL() const
{
    return m_previewURL ? toQString(m_previewURL->string()) : QString();
}

// The caller's picture wins, even when it does not decode: the placeholder
// shows then, never the rendered page.
void SavedScreenModel::showPicture()
{
    const std::optional<Bytes>& bytes = m_inputs.thumbnail ? m_inputs.thumbnail : m_loaded;
    const std::string prefix = CaptureImageBoard::ownerPrefix("saved", this);
    // Removed before the new bytes are looked at, so an old picture cannot remain when the new
    // ones give none.
    CaptureImageBoard::shared().removeAll(prefix);
    std::string key;
    const auto info = bytes ? imaging::probe(*bytes) : std::nullopt;
    // A zero height would divide by zero below. Without a picture m_aspect keeps its last value,
    // 0.75 at the start.
    if (info && info->uprightHeight() > 0) {
        // The cast comes before the division: 3000 × 4000 gives 0.75, where integer division would
        // give 0.
        m_aspect = static_cast<double>(info->uprightWidth()) / info->uprightHeight();
        // A new number for each post makes the key differ from the shown one, so imageChanged goes
        // out even when a picture replaces another.
        key = prefix + "picture/" + std::to_string(++m_revision);
        CaptureImageBoard::shared().post(key, std::make_shared<const Bytes>(*bytes));
    }
    // Equal only when both are empty, as a posted key is always new: the placeholder stays and
    // nobody is notified.
    if (key == m_shownKey)
        return;
    m_shownKey = std::move(key);
    emit imageChanged();
}

void SavedScreenModel::appear()
{
    if (m_services.requestReviewIfDue)
        m_services.requestReviewIfDue();
    // Run on the main executor, so that after its await the task changes members and emits on the
    // main thread.
    m_tasks.spawn(loadThumbnail(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> SavedScreenModel::loadThumbnail()
{
    if (m_inputs.thumbnail || !m_inputs.fileURL || !isPDF(*m_inputs.fileURL))
        co_return;
    std::optional<Bytes> png;
    try {
        png = co_await m_services.engine.thumbnail(*m_inputs.fileURL, 0, std::nullopt, 700);
    } catch (const std::exception&) {
        png.reset();  // a file that does not render keeps the placeholder, silently
    }
    // A failed render also clears the one from an earlier appearance, and showPicture() then falls
    // back to the placeholder.
    m_loaded = std::move(png);
    showPicture();
}

void SavedScreenModel::setPreview(std::optional<std::filesystem::path> url)
{
    if (m_previewURL == url)
        return;
    m_previewURL = std::move(url);
    emit previewURLChanged();
}

void SavedScreenModel::open()
{
    if (!m_inputs.fileURL) {
        if (m_inputs.onOpen)
            m_inputs.onOpen();
        return;
    }
    setPreview(m_inputs.fileURL);
}

void SavedScreenModel::share()
{
    if (m_inputs.fileURL && m_services.showInFolder)
        m_services.showInFolder(*m_inputs.fileURL);
}

void SavedScreenModel::openExtra(int index)
{
    // The negative check must come before the cast, which would turn -1 into a huge index.
    if (index >= 0 && index < static_cast<int>(m_inputs.extraFiles.size()))
        setPreview(m_inputs.extraFiles[static_cast<std::size_t>(index)]);
}

void SavedScreenModel::runSuggestion(int index)
{
    if (index >= 0 && index < static_cast<int>(m_inputs.suggestions.size()))
        if (const auto& action = m_inputs.suggestions[static_cast<std::size_t>(index)].action)
            action();
}

void SavedScreenModel::done()
{
    if (m_inputs.onDone)
        m_inputs.onDone();
}

void SavedScreenModel::closePreview() { setPreview(std::nullopt); }

}  // namespace quillo::camera
