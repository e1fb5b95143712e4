/*
 * Reads the text of captured pages into one editable string and writes it to a text file on
 * request. appear() starts recognize() once; that walks m_frames in order and passes the joined
 * lines to setText(), after which copy() and save() work from m_text with the user's edits in it.
 * A successful save() fills m_outputs, which open(), openExtra() and share() draw on, so these do
 * nothing before it.
 */
#include "quillo/camera/TextResultModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/RunOn.h"
#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

#include <QTextBoundaryFinder>
#include <QVariantMap>

namespace quillo::camera {

using design::toQString;

TextResultModel::TextResultModel(std::vector<Bytes> frames, std::function<void()> onDone, Services services,
                                 QObject* parent)
    : QObject(parent), m_frames(std::move(frames)), m_onDone(std::move(onDone)), m_services(std::move(services))
{
}

// The running coroutine works on the members, so it is cancelled before they are destroyed.
TextResultModel::~TextResultModel() { m_tasks.cancelAll(); }

std::string TextResultModel::joinedPages(const std::vector<std::vector<std::string>>& pages)
{
    std::string text;
    // The separator goes in front of every page but the first, so a page without lines still adds
    // one: {{"a","b"},{},{"c"}} gives "a\nb\n\n\n\nc".
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            text += "\n\n";
        for (std::size_t l = 0; l < pages[p].size(); ++l)
            text += (l ? "\n" : "") + pages[p][l];
    }
    return text;
}

long long TextResultModel::characterCount(const QString& text)
{
    // Counts grapheme clusters, not QChars: "e" followed by a combining accent has its next
    // boundary at 2 and then -1, which makes 1. Empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    long long count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void TextResultModel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

QString TextResultModel::characterCountText() const
{
    return toQString(foundation::localizedFormat("%lld characters", "%lld characters", characterCount(m_text)));
}

QStringList TextResultModel::outputList() const
{
    QStringList list;
    for (const auto& file : m_outputs)
        list.append(toQString(file.string()));
    return list;
}

QVariantList TextResultModel::extraOutputs() const
{
    QVariantList list;
    // Starts at 1 because item 0 is the main file. Entry i here is m_outputs[i + 1], the same
    // mapping openExtra() uses.
    for (std::size_t i = 1; i < m_outputs.size(); ++i)
        list.append(QVariantMap{{"name", toQString(m_outputs[i].filename().string())},
                                {"path", toQString(m_outputs[i].string())}});
    return list;
}

QString TextResultModel::saveErrorText() const { return m_saveError ? toQString(*m_saveError) : QString(); }

QString TextResultModel::previewURL() const
{
    return m_previewURL ? toQString(m_previewURL->string()) : QString();
}

void TextResultModel::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged();
}

void TextResultModel::appear()
{
    // Reading again would throw away what the user typed.
    if (m_started)
        return;
    m_started = true;
    m_tasks.spawn(recognize(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> TextResultModel::recognize()
{
    setWorking(true);
    std::vector<std::vector<std::string>> pages;
    for (const Bytes& frame : m_frames) {
        try {
            // The lambda refers to frame, which stays valid because m_frames does not change while
            // the coroutine waits.
            const auto blocks = co_await runOn(m_services.engine.executor(), [&] {
                return pdf::PDFEngine::recognizeText(frame, {"en-US"});
            });
            // The entry is added after recognition succeeds, so a failed page leaves no stray
            // blank lines in the text.
            auto& lines = pages.emplace_back();
            for (const auto& block : blocks)
                lines.push_back(block.string);
        } catch (const std::exception&) {
            // A page that does not decode or read is left out, silently.
        }
    }
    // The text is set before the working state ends, so a handler of isWorkingChanged already
    // finds it complete.
    setText(toQString(joinedPages(pages)));
    setWorking(false);
}

void TextResultModel::copy()
{
    CaptureFeedback::shared().copy(m_text.toStdString());
    CaptureFeedback::shared().play(Haptic::success);
}

void TextResultModel::save()
{
    std::filesystem::path location;
    try {
        location = m_services.files.temporaryURL("extracted", "txt");
    } catch (const std::exception&) {
        return;  // no place to write: nothing happens
    }
    // utf8 owns the buffer that bytes points into, so it has to live until the write is over.
    const QByteArray utf8 = m_text.toUtf8();
    try {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
        if (m_services.writeFile)
            m_services.writeFile(location, bytes);
        else
            CaptureServices::writeBytes(location, bytes);
    } catch (const std::exception& error) {
        // m_outputs keeps the file of an earlier save. The saveError property is notified through
        // outputsChanged, hence that signal on a failure too.
        m_saveError = design::userMessage(error);
        emit outputsChanged();
        return;
    }
    m_saveError.reset();
    m_outputs = {location};
    emit outputsChanged();
}

void TextResultModel::setPreview(std::optional<std::filesystem::path> url)
{
    if (m_previewURL == url)
        return;
    m_previewURL = std::move(url);
    emit previewURLChanged();
}

void TextResultModel::open()
{
    if (!m_outputs.empty())
        setPreview(m_outputs.front());
}

void TextResultModel::openExtra(int index)
{
    // The sign is tested first, as a negative index would wrap in the cast. With three outputs, 0
    // and 1 open m_outputs[1] and m_outputs[2]; 2 is refused because 3 < 3 is false.
    if (index >= 0 && static_cast<std::size_t>(index) + 1 < m_outputs.size())
        setPreview(m_outputs[static_cast<std::size_t>(index) + 1]);
}

void TextResultModel::share()
{
    if (!m_outputs.empty() && m_services.showInFolder)
        m_services.showInFolder(m_outputs.front());
}

void TextResultModel::done()
{
    if (m_onDone)
        m_onDone();
}

void TextResultModel::closePreview() { setPreview(std::nullopt); }

}  // namespace quillo::camera
