/*
 * Drives the screen that shows one document with its preview, facts and a grid of tool tiles.
 * appear() starts the preview load, and taps come in through activateTile() and activate(), which
 * either work on the screen itself (mail, text extraction) or leave it for a tool. Leaving goes
 * through closeThenRoute(): it closes the screen, waits, then hands a copy of the document to the
 * router. m_document is the shared state that the texts, file() and the routes read, and
 * commitRename() replaces it. Properties signal only when their value really changes.
 */
#include "quillo/kit/arrival/ArrivalScreen.h"

#include "quillo/design/QtStrings.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/kit/arrival/MailHandoff.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <QVariantMap>

#include <cmath>

namespace quillo::kit {

namespace {

struct TileInfo {
    std::string_view key;
    std::string_view english;
    std::string_view symbol;
};

// The rows must be in the order of ArrivalScreen::Tile, because symbol(), tiles() and
// activateTile() convert between row index and Tile by a cast. The assertion below checks the
// count, not the order.
constexpr TileInfo kTiles[] = {
    {"arrival.tile.word", "Word", "doc.richtext"},
    {"arrival.tile.jpg", "JPG", "photo.stack"},
    {"arrival.tile.protect", "Protect", "lock"},
    {"arrival.tile.compress", "Compress", "arrow.down.circle"},
    {"arrival.tile.translate", "Translate", "character.bubble"},
    {"arrival.tile.split", "Split", "scissors"},
    {"arrival.tile.sign", "Sign", "signature"},
    {"arrival.tile.email", "Email", "envelope"},
    {"arrival.tile.text", "Text", "doc.text.magnifyingglass"},
};

static_assert(std::size(kTiles) == ArrivalScreen::tileCount);


// The first page as PNG bytes, rendered on the engine's executor.
concurrency::Task<std::vector<std::uint8_t>> firstPagePNG(pdf::PDFEngine& engine, std::filesystem::path file)
{
    // The render call is synchronous, so the coroutine first moves to the engine's executor to
    // keep that work off the caller's. The path is a by-value parameter and lives in the coroutine
    // frame across the switch; the engine is a reference and must outlive the task.
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pagePNGData(file, 0, std::nullopt, 110);
}

concurrency::Task<std::vector<graphics::Size>> pageSizesOf(pdf::PDFEngine& engine, std::filesystem::path file)
{
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pageSizes(file, std::nullopt);
}

}  // namespace

// Names the paper from the page size in points, 72 to the inch, and falls back to the bare measure
// when no known size fits. A page of 595 by 842 points comes to 209.9 by 297.0 and is shown as 210
// × 297 MM.
std::optional<std::string> makePaperLabel(graphics::Size displayedPoints)
{
    const double wide = std::round(displayedPoints.width / 72.0 * 25.4);
    const double high = std::round(displayedPoints.height / 72.0 * 25.4);
    // Nothing sensible to say about a page that is not a finite size a
    // whole number can hold.
    if (!std::isfinite(wide) || !std::isfinite(high) || wide < 0 || high < 0 || wide > 1e9 || high > 1e9)
        return std::nullopt;
    // These casts must come after the range check, since converting NaN or a value too large for
    // the type is undefined.
    const auto w = static_cast<long long>(wide);
    const auto h = static_cast<long long>(high);
    const std::string measure = std::to_string(w) + " \u00d7 " + std::to_string(h) + " MM";
    for (const pdf::PaperSize size : pdf::pageSizes()) {
        const graphics::Size mm = pdf::millimetres(size);
        const double cw = std::round(mm.width);
        const double ch = std::round(mm.height);
        // Both sides are whole millimetres by now, so "below 3" allows a difference of up to 2 on
        // each. The second test swaps the sides to recognise the same paper lying on its side.
        const bool upright = std::abs(cw - wide) < 3 && std::abs(ch - high) < 3;
        const bool turned = std::abs(ch - wide) < 3 && std::abs(cw - high) < 3;
        // The first size in the list that fits wins. The label still gives the page's own measure,
        // not the nominal one of the paper, and the title goes through QString so that letters
        // beyond ASCII are capitalised too.
        if (upright || turned)
            return QString::fromUtf8(pdf::title(size).data(), static_cast<qsizetype>(pdf::title(size).size()))
                       .toUpper()
                       .toStdString() +
                   " \u00b7 " + measure;
    }
    return measure;
}

// Returns three corners of the rect, which joined up cover the half of it on one side of the
// diagonal from the minimum to the maximum corner.
std::array<graphics::Point, 3> cornerFoldPath(graphics::Rect rect)
{
    return {graphics::Point{rect.minX(), rect.minY()}, graphics::Point{rect.maxX(), rect.minY()},
            graphics::Point{rect.maxX(), rect.maxY()}};
}

// m_router is read from m_services because the parameter has already been moved from, which needs
// m_services to be declared before m_router. The router may be null, and the screen then offers no
// return.
ArrivalScreen::ArrivalScreen(storage::StoredDocument document, int liveItemCount, std::function<void()> onClose,
                             Services services, QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_liveItemCount(liveItemCount),
      m_onClose(std::move(onClose)), m_services(std::move(services)), m_router(m_services.router)
{
    if (m_router)
        connect(m_router.data(), &navigation::ToolRouter::scanReturnChanged, this, &ArrivalScreen::returnChanged);
}

ArrivalScreen::~ArrivalScreen() = default;

// Worked out on each call, so the path follows m_document after a rename.
std::filesystem::path ArrivalScreen::file() const
{
    return m_services.store.store().documentsURL() / m_document.relativePath;
}

// Loads the picture and the paper size in two separate attempts, so a page that fails to render
// can still get its size line. Cancellation is passed on instead, which ends the whole load.
concurrency::Task<void> ArrivalScreen::loadPreview()
{
    try {
        const auto png = co_await firstPagePNG(m_services.engine, file());
        const QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
        // The picture is kept as a data URL, text that can serve directly as an image source. No
        // bytes give an empty string, not a URL without content.
        const QString image = bytes.isEmpty() ? QString()
                                              : QStringLiteral("data:image/png;base64,") +
                                                    QString::fromLatin1(bytes.toBase64());
        if (image != m_pageImage) {
            m_pageImage = image;
            emit pageImageChanged();
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // The grey placeholder page stays.
    }
    try {
        const auto sizes = co_await pageSizesOf(m_services.engine, file());
        if (!sizes.empty()) {
            auto label = makePaperLabel(sizes.front());
            if (label && label != m_paperLabel) {
                m_paperLabel = std::move(label);
                emit paperLabelChanged();
            }
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // No size line.
    }
}

concurrency::Task<void> ArrivalScreen::runTextExtraction()
{
    // Tested and set before the first suspension: two taps run one extraction.
    if (m_extracting)
        co_return;
    m_extracting = true;
    emit extractingChanged();
    std::string text;
    std::vector<std::string> languages{"en-US"};
    try {
        // A failed extraction ends as empty text, which presentedText() shows as "No text was
        // found."; the flag is then cleared on the same path as after a success.
        text = co_await m_services.engine.extractText(file(), std::move(languages), std::nullopt);
    } catch (const std::exception&) {
        text.clear();
    }
    setPresented(std::move(text));
    m_extracting = false;
    emit extractingChanged();
}

concurrency::Task<void> ArrivalScreen::commitRename()
{
    // The typed text is copied before the suspension, so later edits of the field do not affect
    // this rename.
    const std::string typed = m_renameText.toStdString();
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string::npos)
        co_return;
    // Only spaces and tabs are trimmed. For two spaces, "Lease" and a tab, first is 2 and the last
    // kept character is at 6, so 6 - 2 + 1 = 5 characters remain.
    const std::string trimmed = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    if (trimmed == m_document.name)
        co_return;
    try {
        // What the store returns becomes the document, not the typed name, so file() and later
        // routes use the path the store gives.
        auto renamed = co_await m_services.store.rename(m_document, trimmed);
        if (renamed != m_document) {
            m_document = std::move(renamed);
            emit documentChanged();
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // The old name stays; nothing is reported.
    }
}

// No value means that no sheet is up, while an empty string is a sheet reporting that nothing was
// found. The two must stay distinct.
void ArrivalScreen::setPresented(std::optional<std::string> text)
{
    if (m_presented == text)
        return;
    m_presented = std::move(text);
    emit presentedChanged();
}

QString ArrivalScreen::name() const { return design::toQString(m_document.name); }

QString ArrivalScreen::factsLine() const
{
    const QString size = design::toQString(foundation::formatByteCount(m_document.byteCount)).toUpper();
    if (m_document.pageCount <= 0)
        return size;  // the pages could not be counted
    const std::string pages = m_document.pageCount == 1
                                  ? foundation::localized("arrival.onePage", "1 PAGE")
                                  : foundation::localizedFormat("arrival.pagesCount", "%lld PAGES",
                                                                m_document.pageCount);
    return design::toQString(pages) + QStringLiteral("  \u00b7  ") + size;
}

// One page gives 0 sheets, two give 1, three or more give 2. The lower bound catches an unknown
// count of 0, which would otherwise come out as -1.
int ArrivalScreen::sheetsBehind() const
{
    // Sheet n shows while n is below the page count.
    return static_cast<int>(std::clamp<std::int64_t>(m_document.pageCount - 1, 0, 2));
}

QString ArrivalScreen::paperLabelText() const { return m_paperLabel ? design::toQString(*m_paperLabel) : QString(); }

QString ArrivalScreen::liveCountText() const
{
    if (m_liveItemCount <= 0)
        return {};
    return design::toQString(m_liveItemCount == 1
                  ? foundation::localized("arrival.oneItemLive", "1 ITEM STILL LIVE")
                  : foundation::localizedFormat("arrival.itemsLiveCount", "%lld ITEMS STILL LIVE", m_liveItemCount));
}

// Callers must have this true before they dereference scanReturn(), as it covers both a missing
// router and an empty return.
bool ArrivalScreen::showsReturn() const { return m_router && m_router->scanReturn().has_value(); }

QString ArrivalScreen::returnTitle() const
{
    if (!showsReturn())
        return {};
    const navigation::ScanReturn& target = *m_router->scanReturn();
    std::string title;
    switch (target.kind) {
    case navigation::ScanReturn::Kind::flow: title = navigation::title(target.flowKind); break;
    case navigation::ScanReturn::Kind::editor: title = navigation::title(target.tool); break;
    case navigation::ScanReturn::Kind::merge: title = foundation::localized("tool.scanReturn.merge.title", "Merge Files"); break;
    }
    return design::toQString(foundation::localizedFormat("arrival.continueTo", "Continue to %@", title));
}

std::string_view ArrivalScreen::symbol(Tile tile) { return kTiles[static_cast<std::size_t>(tile)].symbol; }

QVariantList ArrivalScreen::tiles() const
{
    QVariantList rows;
    for (std::size_t i = 0; i < std::size(kTiles); ++i) {
        QVariantMap row;
        row.insert(QStringLiteral("title"), design::toQString(foundation::localized(kTiles[i].key, kTiles[i].english)));
        row.insert(QStringLiteral("symbol"), design::toQString(std::string(symbol(static_cast<Tile>(i)))));
        // Only the text tile can be busy, since extraction is the one tile action that runs on
        // while the screen stays up.
        row.insert(QStringLiteral("busy"), static_cast<Tile>(i) == Tile::text && m_extracting);
        rows.append(row);
    }
    return rows;
}

QString ArrivalScreen::presentedText() const
{
    if (!m_presented)
        return {};
    if (m_presented->empty())
        return design::toQString(foundation::localized("arrival.noTextFound", "No text was found."));
    return design::toQString(*m_presented);
}

void ArrivalScreen::setMailUnavailable(bool unavailable)
{
    if (m_mailUnavailable == unavailable)
        return;
    m_mailUnavailable = unavailable;
    emit mailUnavailableChanged();
}

void ArrivalScreen::setRenaming(bool renaming)
{
    if (m_renaming == renaming)
        return;
    m_renaming = renaming;
    emit renamingChanged();
}

// Writing the same text again emits nothing, so a bound field that echoes its value back starts no
// further round.
void ArrivalScreen::setRenameText(const QString& text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

// A second call loads the preview again, but loadPreview() signals only what differs from the last
// load.
void ArrivalScreen::appear()
{
    if (m_services.requestReviewIfDue)
        m_services.requestReviewIfDue();
    m_tasks.spawn(loadPreview());
}

void ArrivalScreen::close()
{
    if (m_onClose)
        m_onClose();
}

// Every route from this screen to a tool passes through here. The close callback must not destroy
// the screen at once, because m_services and m_router are still read after close() returns.
void ArrivalScreen::closeThenRoute(std::function<void(navigation::ToolRouter&)> step)
{
    close();
    // Not bound to the screen: it has gone by the time the step runs.
    concurrency::Clock& clock = m_services.clock ? *m_services.clock : concurrency::Clock::system();
    // Router and step are captured by value, so nothing here refers back to the screen. The clock
    // is captured by reference and must outlive the wait. If the wait is cancelled or there is no
    // router afterwards, the step is dropped.
    concurrency::detach(concurrency::taskFrom(
        [router = m_router, &clock, step = std::move(step)]() -> concurrency::Task<void> {
            try {
                co_await clock.sleep(std::chrono::milliseconds(300));
            } catch (const concurrency::CancellationError&) {
                co_return;
            }
            if (router)
                step(*router);
        }));
}

void ArrivalScreen::openFlow(navigation::ToolFlowKind kind)
{
    // The document is copied now, while the screen still exists, and is given to the router before
    // perform(), so that it is in place when the flow starts.
    closeThenRoute([kind, document = m_document](navigation::ToolRouter& router) {
        router.setFlowDocument(document);
        router.perform(navigation::ToolAction::flow(kind));
    });
}

void ArrivalScreen::openEditor(navigation::EditorTool tool)
{
    closeThenRoute([tool, document = m_document](navigation::ToolRouter& router) {
        router.setEditorRequest(navigation::EditorRequest{tool, document});
    });
}

void ArrivalScreen::activate(Tile tile)
{
    using K = navigation::ToolFlowKind;
    switch (tile) {
    case Tile::word: openFlow(K::toWord); break;
    case Tile::jpg: openFlow(K::exportImages); break;
    case Tile::protect: openFlow(K::password); break;
    case Tile::compress: openFlow(K::compress); break;
    case Tile::translate: openFlow(K::translate); break;
    case Tile::split: openFlow(K::split); break;
    case Tile::sign: openEditor(navigation::EditorTool::signature); break;
    // Email and text act here and leave the screen open; the other tiles close it first.
    case Tile::email: composeMail(); break;
    case Tile::text: m_tasks.spawn(runTextExtraction()); break;
    }
}

void ArrivalScreen::activateTile(int index)
{
    // The index becomes a Tile by a plain cast, so anything outside 0 to 8 is ignored here.
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kTiles))
        return;
    activate(static_cast<Tile>(index));
}

void ArrivalScreen::keepEditing() { openEditor(navigation::EditorTool::text); }

void ArrivalScreen::continueAfterScan()
{
    if (!showsReturn())
        return;
    // Taken as a copy because the next line clears the router's value. Clearing it before the wait
    // also means that a second tap finds no return and does nothing.
    const navigation::ScanReturn target = *m_router->scanReturn();
    m_router->setScanReturn(std::nullopt);
    closeThenRoute([target, document = m_document](navigation::ToolRouter& router) {
        router.resumeAfterScan(target, document);
    });
}

void ArrivalScreen::startRename()
{
    // The text is set before the rename state is switched on, so the field opens already holding
    // the current name.
    setRenameText(design::toQString(m_document.name));
    setRenaming(true);
}

void ArrivalScreen::saveRename()
{
    // Renaming ends at once, whatever comes of the save; a blank or unchanged name leaves the
    // document as it is.
    setRenaming(false);
    m_tasks.spawn(commitRename());
}

void ArrivalScreen::composeMail()
{
    // Without a way to send, the screen reports mail as unavailable and keeps the last
    // m_mailOutcome.
    if (!m_services.mail || !m_services.mail->canSendMail()) {
        setMailUnavailable(true);
        return;
    }
    const auto outcome = m_services.mail->compose(m_document.name, file());
    const QString text = outcome == MailHandoff::Outcome::attached       ? QStringLiteral("attached")
                         : outcome == MailHandoff::Outcome::folderOpened ? QStringLiteral("folderOpened")
                                                                         : QString();
    // A failed handoff is reported the same way as missing mail and clears the outcome text. Two
    // equal outcomes in a row emit mailOutcomeChanged() only once.
    if (outcome == MailHandoff::Outcome::failed)
        setMailUnavailable(true);
    if (text != m_mailOutcome) {
        m_mailOutcome = text;
        emit mailOutcomeChanged();
    }
}

void ArrivalScreen::share()
{
    if (m_services.showInFolder)
        m_services.showInFolder(file());
}

void ArrivalScreen::dismissSheet() { setPresented(std::nullopt); }

}  // namespace quillo::kit
