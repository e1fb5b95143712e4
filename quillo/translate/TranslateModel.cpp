/*
 * Reads a document's text blocks, gets them translated, keeps page pictures and previews, and
 * exports the result as a new document. load() fills the blocks, detects the language and ends in
 * prepare(), which publishes a configuration; translate() is then run with a session for it and
 * writes the answers into the blocks. A new source, target or corrected text goes through
 * prepare() again, and the new generation makes an older run give up. Because coroutines suspend
 * while the state can change, they take snapshots first and check them again after waiting.
 * Observers hear of changes through onChange.
 */
#include "quillo/translate/TranslateModel.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/PageTextLines.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/DocumentStore.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace quillo::translate {

namespace unicode = foundation::unicode;

namespace {

const foundation::Logger& translateModelLog()
{
    // Built on first use, so it doesn't depend on the order in which static objects are
    // initialised.
    static const foundation::Logger logger("TranslateModel");
    return logger;
}

// The engine's helpers, run on its executor so that they queue behind its
// other work; the awaiting task continues where it was.
concurrency::Task<std::vector<graphics::Size>> pageSizes(pdf::PDFEngine& engine, std::filesystem::path location)
{
    // Everything after this line runs on the engine's executor. The path is a parameter by value,
    // so the coroutine's frame keeps its own copy while it is suspended.
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pageSizes(location, std::nullopt);
}

concurrency::Task<std::vector<std::uint8_t>> pagePNG(pdf::PDFEngine& engine, std::filesystem::path location, int page)
{
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pagePNGData(location, page, std::nullopt, TranslateModel::sourceDPI);
}

// Accepts a string only if the whole of it is a decimal number that fits: "12" gives 12, while
// "12a", "-1", " 7", an empty string and an overflowing number give nothing. translate() uses it
// to turn a response's identifier back into a block index.
std::optional<std::size_t> decimalIndex(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops quietly at the first character that is no digit, so the end has to be
    // checked as well as the error.
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

bool isPicture(const std::vector<std::uint8_t>& data) { return !data.empty() && imaging::probe(data).has_value(); }

}  // namespace

TranslateModel::TranslateModel(storage::StoredDocument document, Services services)
    : m_document(std::move(document)), m_services(std::move(services))
{
    // Without a stored code the target keeps its initial value. load() may still replace a stored
    // one unless targetChosenKey is set too.
    if (m_services.defaults.contains(targetKey))
        m_target = TranslationLanguage{m_services.defaults.getString(targetKey, "en")};
}

TranslateModel::~TranslateModel()
{
    // Cleared before the tasks are cancelled, so that nothing they do on the way out reaches an
    // observer that may be going as well.
    onChange = nullptr;
    m_tasks.cancelAll();
}

std::filesystem::path TranslateModel::file() const
{
    return m_services.store.store().resolve(m_document.relativePath);
}

void TranslateModel::changed(Property property)
{
    if (onChange)
        onChange(property);
}

void TranslateModel::setPhase(TranslatePhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    changed(Property::phase);
}

void TranslateModel::setBlocks(std::vector<pdf::TranslationBlock> blocks)
{
    // Replaces the whole vector, so pointers obtained from findBlock() before this call are no
    // longer valid.
    m_blocks = std::move(blocks);
    changed(Property::blocks);
}

// The pointer leads into m_blocks and is null when no block has the id. Don't keep it across a
// co_await: the blocks may be replaced meanwhile, so look the id up again.
pdf::TranslationBlock* TranslateModel::findBlock(const foundation::Uuid& id)
{
    const auto found = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const auto& b) { return b.id == id; });
    return found == m_blocks.end() ? nullptr : &*found;
}

const pdf::TranslationBlock* TranslateModel::block(const foundation::Uuid& id) const
{
    // The cast only lets both versions share one search; findBlock() changes nothing and the
    // result is const again.
    return const_cast<TranslateModel*>(this)->findBlock(id);
}

std::vector<pdf::TranslationBlock> TranslateModel::translatableBlocks() const
{
    std::vector<pdf::TranslationBlock> out;
    std::copy_if(m_blocks.begin(), m_blocks.end(), std::back_inserter(out),
                 [](const auto& b) { return b.isTranslatable(); });
    return out;
}

// Returns copies in document order, so a coroutine can work on them while the originals are being
// edited.
std::vector<pdf::TranslationBlock> TranslateModel::blocks(int pageIndex) const
{
    std::vector<pdf::TranslationBlock> out;
    std::copy_if(m_blocks.begin(), m_blocks.end(), std::back_inserter(out),
                 [&](const auto& b) { return b.pageIndex == pageIndex; });
    return out;
}

// A fixed source takes precedence over a detected one, even if the two differ.
std::string TranslateModel::sourceLabel() const
{
    if (m_source.fixed)
        return m_source.fixed->label();
    if (m_detected)
        return m_detected->nativeName() + " · detected";
    return "Auto Detect";
}

std::vector<TranslateModel::ReadingPair> TranslateModel::readingPairs() const
{
    std::vector<ReadingPair> pairs;
    for (const auto& b : m_blocks)
        if (!b.translatedText.empty())
            pairs.push_back({b.sourceText, b.translatedText});
    return pairs;
}

// Counts texts typed by hand as well as those from a session; a block left untranslated has an
// empty text and doesn't count.
int TranslateModel::translatedCount() const
{
    return static_cast<int>(std::count_if(m_blocks.begin(), m_blocks.end(),
                                          [](const auto& b) { return !b.translatedText.empty(); }));
}

// --- reading ---

concurrency::Task<TranslationLanguage> TranslateModel::defaultTarget(TranslationCatalogue& catalogue,
                                                                     std::optional<TranslationLanguage> source)
{
    return catalogue.installedDefaultTarget(std::move(source));
}

namespace {

// The pages' count and sizes, told as soon as they are known, then every
// page's blocks in order. Kept apart from load()'s error handling: the
// compiler mishandles locals of a try block that suspends.
concurrency::Task<std::vector<pdf::TranslationBlock>> readPages(
    pdf::PDFEngine& engine, pdf::PageTextLines& finder, std::filesystem::path location,
    std::function<void(int count, const std::vector<graphics::Size>& sizes)> measured)
{
    const int count = co_await engine.pageCount(location, std::nullopt);
    const auto sizes = co_await pageSizes(engine, location);
    measured(count, sizes);
    std::vector<pdf::TranslationBlock> all;
    for (int page = 0; page < count; ++page) {
        // An exception from one page abandons the whole read. load() then keeps its earlier
        // blocks, although the page count and sizes may already have been reported.
        auto found = co_await engine.translationBlocks(finder, location, page, std::nullopt);
        std::move(found.begin(), found.end(), std::back_inserter(all));
    }
    co_return all;
}

}  // namespace

// Runs in a fixed order: the page count must be known before loadSource() accepts a page, the
// blocks before the language can be detected, and the language before a default target is picked.
// prepare() comes last because it needs both languages.
concurrency::Task<void> TranslateModel::load()
{
    setPhase(TranslatePhase::reading());
    auto measured = [this](int count, const std::vector<graphics::Size>& sizes) {
        if (m_pageCount != count) {
            m_pageCount = count;
            changed(Property::pageCount);
        }
        std::map<int, double> aspects;
        // Height divided by width, by page index: a page of 595 by 842 gives about 1.415. A page
        // without a positive width gets no entry, which also avoids dividing by zero.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].width > 0)
                aspects[static_cast<int>(i)] = sizes[i].height / sizes[i].width;
        if (aspects != m_pageAspects) {
            m_pageAspects = std::move(aspects);
            changed(Property::pageAspects);
        }
    };
    std::vector<pdf::TranslationBlock> all;
    std::optional<std::string> failure;
    try {
        all = co_await readPages(m_services.engine, m_services.finder, file(), measured);
    } catch (const std::exception& error) {
        failure = design::userMessage(error);
    }
    if (failure) {
        setPhase(TranslatePhase::failed(std::move(*failure)));
        co_return;
    }
    setBlocks(std::move(all));

    // Joins the first translatable blocks, up to detectionBlocks of them, with single spaces. For
    // example "Hallo", a block that isn't translatable and "Welt" give "Hallo Welt", with taken at
    // 2; the skipped block doesn't use up the allowance.
    std::string sample;
    std::size_t taken = 0;
    for (const auto& b : m_blocks) {
        if (taken == detectionBlocks)
            break;
        if (!b.isTranslatable())
            continue;
        if (taken++ > 0)
            sample += ' ';
        sample += b.sourceText;
    }
    std::optional<TranslationLanguage> detected;
    if (const auto code = TranslationCatalogue::detectLanguage(sample))
        detected = TranslationLanguage{*code};
    // An unrecognised sample clears the language detected by an earlier load.
    if (m_detected != detected) {
        m_detected = std::move(detected);
        changed(Property::detected);
    }

    // A target the user picked is left alone. The default is assigned directly instead of through
    // setTarget(), which would record it as the user's choice and start prepare() too early.
    if (!m_services.defaults.getBool(targetChosenKey, false)) {
        auto target = co_await defaultTarget(m_services.catalogue, m_detected);
        if (m_target != target) {
            m_target = std::move(target);
            changed(Property::target);
        }
    }

    // Done before the check for text, so that even a document without any can show its first page.
    co_await loadSource(0);

    if (translatableBlocks().empty()) {
        setPhase(TranslatePhase::failed(noTextMessage));
        co_return;
    }
    co_await prepare();
}

// --- preparing and translating ---

concurrency::Task<void> TranslateModel::prepare()
{
    if (translatableBlocks().empty())
        co_return;
    auto& catalogue = m_services.catalogue;
    co_await catalogue.load();
    if (catalogue.languages().empty()) {
        setPhase(TranslatePhase::failed(TranslationCatalogue::unavailableMessage));
        co_return;
    }
    // Copied before the wait for the pair's status, so that the check, the failure message and the
    // configuration speak of the same target even if the user changes it meanwhile.
    const TranslationLanguage target = m_target;
    // Stays empty when nothing is fixed or detected. The pair is then not checked, and the
    // configuration goes out without a source.
    std::optional<TranslationLanguage> source = m_source.fixed ? m_source.fixed : m_detected;
    if (source) {
        const auto status = co_await catalogue.status(source->code, target.code);
        if (status == translation::PairStatus::unsupported) {
            setPhase(TranslatePhase::failed(source->name() + " to " + target.name()
                                            + " isn't a pair this device can translate."));
            co_return;
        }
        // No return here: the configuration is still published, and translate() asks the session
        // to prepare itself before the first batch.
        if (status == translation::PairStatus::supported)
            setPhase(TranslatePhase::needsDownload());
    }
    translation::TranslationConfiguration configuration{
        source ? std::optional<std::string>(source->code) : std::nullopt, target.code, 0};
    // Generations count every publication, so a run can tell its own
    // configuration from a later one with the same languages.
    if (m_configuration && *m_configuration == configuration) {
        // If the counter stands at 3, publishing the same languages again makes it 4. A run that
        // started with 3 then fails isCurrent() and stops, although its languages still match.
        m_configuration->generation = ++m_configurations;  // invalidated in place
    } else {
        configuration.generation = ++m_configurations;
        m_configuration = std::move(configuration);
    }
    changed(Property::configuration);
}

// The languages alone aren't enough, since the same pair can be published repeatedly; the
// generation tells those publications apart.
bool TranslateModel::isCurrent(const translation::TranslationConfiguration& configuration) const
{
    return m_configuration && *m_configuration == configuration
           && m_configuration->generation == configuration.generation;
}

std::string TranslateModel::failureText(const std::exception_ptr& error)
{
    // An exception_ptr can only be looked into by throwing it again. A null pointer, an exception
    // not derived from std::exception and an empty what() all leave the description empty and end
    // in the general sentence at the bottom.
    std::string description;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
    }
    // Matched on part of the word and without regard to case, so "Cancelled", "canceled" and
    // "cancellation" all count.
    if (unicode::contains(description, "cancel", unicode::TextOptions::caseInsensitive))
        return "The language download was cancelled. Tap Try again.";
    if (!description.empty())
        return description;
    return "The translation didn't finish.";
}

// Sends the blocks that aren't edited to the session in batches and writes the answers back only
// when every batch has succeeded, so a failure halfway leaves the existing translations untouched.
// After each wait on the session the run checks that it is still current and otherwise leaves
// without touching the phase, which by then belongs to a later run.
concurrency::Task<void> TranslateModel::translate(std::shared_ptr<translation::TranslationSession> session)
{
    if (!m_configuration || !session)
        co_return;
    // A copy, because prepare() may change m_configuration in place while this run is suspended.
    const translation::TranslationConfiguration runs = *m_configuration;
    const auto cancellation = co_await concurrency::currentCancellation();
    const auto current = [&] { return !cancellation.isCancelled() && isCurrent(runs); };

    // What the run read at its start, by request: the block it belongs to
    // and the text it was asked to translate.
    struct Taken {
        foundation::Uuid id;
        std::string sourceText;
    };
    std::map<std::size_t, Taken> taken;
    std::vector<translation::TranslationRequest> requests;
    // The block's index serves as the request's identifier. With block 0 not translatable, block 1
    // edited and block 2 plain, one request goes out with the identifier "2". A text that is blank
    // after trimming counts in taken but is not sent.
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const auto& b = m_blocks[i];
        if (!b.isTranslatable() || b.isEdited)
            continue;
        taken.emplace(i, Taken{b.id, b.sourceText});
        std::string trimmed = unicode::trimmingWhitespaceAndNewlines(b.sourceText);
        if (!trimmed.empty())
            requests.push_back({std::move(trimmed), std::to_string(i)});
    }
    const int total = static_cast<int>(taken.size());
    if (taken.empty()) {
        setPhase(TranslatePhase::ready());
        co_return;
    }
    setPhase(TranslatePhase::translating(0, total));

    std::exception_ptr failure;
    try {
        co_await session->prepareTranslation();
    } catch (...) {
        // Only stored here, so that the check below comes first: an error caused by cancelling or
        // replacing the run isn't shown as a failure.
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        setPhase(TranslatePhase::failed(failureText(failure)));
        co_return;
    }
    if (requests.empty()) {
        setPhase(TranslatePhase::ready());
        co_return;
    }

    std::vector<translation::TranslationResponse> responses;
    // With 5 requests and a batchSize of 2, for instance, the ranges would be 0 to 2, 2 to 4 and 4
    // to 5; the std::min keeps the last one inside the vector.
    for (std::size_t start = 0; start < requests.size(); start += batchSize) {
        const std::size_t end = std::min(start + batchSize, requests.size());
        std::vector<translation::TranslationRequest> batch(requests.begin() + static_cast<std::ptrdiff_t>(start),
                                                           requests.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<translation::TranslationResponse> answered;
        try {
            answered = co_await session->translations(std::move(batch));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!current())
            co_return;
        if (failure) {
            setPhase(TranslatePhase::failed(failureText(failure)));
            co_return;
        }
        setPhase(TranslatePhase::translating(static_cast<int>(end), static_cast<int>(requests.size())));
        std::move(answered.begin(), answered.end(), std::back_inserter(responses));
    }

    bool wrote = false;
    for (auto& response : responses) {
        // Answers are matched by identifier, not by position, so their order doesn't matter. One
        // with a missing, malformed or unknown identifier is skipped.
        const auto index = decimalIndex(response.clientIdentifier);
        const auto found = index ? taken.find(*index) : taken.end();
        if (found == taken.end())
            continue;
        // Looked up by id rather than by index, since the blocks may have been replaced since the
        // run began.
        pdf::TranslationBlock* b = findBlock(found->second.id);
        if (!b || b->isEdited || b->sourceText != found->second.sourceText)
            continue;  // edited, corrected or gone while the run was out
        b->translatedText = std::move(response.targetText);
        wrote = true;
    }
    if (wrote)
        changed(Property::blocks);
    setPhase(TranslatePhase::translating(total, total));
    // The phase turns ready only after these previews, which keeps preparePage() from rendering
    // the same pages alongside. Rendering takes time, so the run is checked once more before it
    // reports ready.
    co_await refreshNearbyPreviews();
    if (current())
        setPhase(TranslatePhase::ready());
}

// --- the user's choices and corrections ---

void TranslateModel::setSource(TranslationSource source)
{
    if (m_source == source)
        return;
    m_source = std::move(source);
    changed(Property::source);
    // The source is kept for this model only; unlike the target it isn't written to the defaults.
    m_tasks.spawn(prepare());
}

void TranslateModel::setTarget(TranslationLanguage target)
{
    if (m_target == target)
        return;
    m_target = std::move(target);
    m_services.defaults.set(targetKey, m_target.code);
    // Marks the stored code as a deliberate choice, which stops load() from replacing it with a
    // default.
    m_services.defaults.set(targetChosenKey, true);
    changed(Property::target);
    m_tasks.spawn(prepare());
}

void TranslateModel::setTranslation(std::string text, const foundation::Uuid& id)
{
    pdf::TranslationBlock* b = findBlock(id);
    if (!b)
        return;
    b->translatedText = std::move(text);
    // Keeps the text from being overwritten: later runs don't send an edited block, and a run
    // already under way drops its answer for it. Only the previews need refreshing, so no new
    // configuration is published.
    b->isEdited = true;
    changed(Property::blocks);
    m_tasks.spawn(refreshNearbyPreviews());
}

void TranslateModel::correctSource(std::string text, const foundation::Uuid& id)
{
    pdf::TranslationBlock* b = findBlock(id);
    if (!b)
        return;
    b->sourceText = std::move(text);
    // The old translation no longer fits the text, so even one typed by hand is given up. Clearing
    // the flag before prepare() lets the next run send the block again; that run also covers every
    // other translatable block that isn't edited.
    b->isEdited = false;
    b->translatedText.clear();
    changed(Property::blocks);
    m_tasks.spawn(prepare());
}

// The same block state as a translation cleared by hand.
void TranslateModel::leaveUntranslated(const foundation::Uuid& id) { setTranslation({}, id); }

// --- page pictures and previews ---

void TranslateModel::storeImage(std::map<int, PageImage>& images, int page, std::vector<std::uint8_t> data,
                                Property property)
{
    // The revision rises with every stored picture, source or preview, so a new picture for the
    // same page can be told from the old one. Readers that share the old bytes keep them intact.
    images[page] = PageImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(data)), ++m_imageRevisions};
    changed(property);
}

concurrency::Task<void> TranslateModel::loadSource(int page)
{
    // A page already loaded isn't fetched again. Before load() has set the page count, pages are
    // out of range.
    if (m_sources.contains(page) || page < 0 || page >= m_pageCount)
        co_return;
    std::vector<std::uint8_t> png;
    try {
        png = co_await pagePNG(m_services.engine, file(), page);
    } catch (const std::exception&) {
        png.clear();  // the page keeps its placeholder
    }
    // Made once: a second load of the same page that finished first wins.
    if (isPicture(png) && !m_sources.contains(page))
        storeImage(m_sources, page, std::move(png), Property::sources);
}

// The visible page and its neighbours, cut to the document: of 3 pages, page 0 gives 0 and 1, and
// page 2 gives 1 and 2.
std::vector<int> TranslateModel::nearbyPages() const
{
    std::vector<int> pages;
    for (const int page : {m_visiblePage - 1, m_visiblePage, m_visiblePage + 1})
        if (page >= 0 && page < m_pageCount)
            pages.push_back(page);
    return pages;
}

concurrency::Task<void> TranslateModel::renderPreview(int page)
{
    if (page < 0 || page >= m_pageCount)
        co_return;
    // A counter rather than the layout itself, so that switching away and back during the
    // rendering is noticed too.
    const auto layoutChanges = m_layoutChanges;
    std::vector<std::uint8_t> jpeg;
    try {
        jpeg = co_await m_services.engine.translatedPagePreview(file(), page, blocks(page), m_layout,
                                                                m_target.isRightToLeft(), previewLongerSide,
                                                                std::nullopt);
    } catch (const std::exception&) {
        // With no usable picture the page keeps the preview it had, if any.
        jpeg.clear();
    }
    // A preview of the layout the user has just left would stay on a page
    // that is not rendered again.
    if (layoutChanges == m_layoutChanges && isPicture(jpeg))
        storeImage(m_previews, page, std::move(jpeg), Property::previews);
}

concurrency::Task<void> TranslateModel::refreshNearbyPreviews()
{
    // The list is made once and worked through one page at a time; moving to another page
    // meanwhile doesn't change it.
    for (const int page : nearbyPages())
        co_await renderPreview(page);
}

concurrency::Task<void> TranslateModel::showPage(int page)
{
    setVisiblePage(page);
    co_await preparePage(page);
}

concurrency::Task<void> TranslateModel::preparePage(int page)
{
    co_await loadSource(page);
    // Before the phase is ready no preview is made here, because translate() renders the nearby
    // ones itself when it finishes.
    if (!m_previews.contains(page) && m_phase.kind == TranslatePhase::Kind::ready)
        co_await renderPreview(page);
}

void TranslateModel::setLayout(pdf::TranslationRenderer::Layout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    // Raised before the new previews are started, so they carry the new number while those still
    // being rendered for the old layout are dropped.
    ++m_layoutChanges;
    changed(Property::layout);
    if (!m_previews.empty()) {
        // All pages are cleared, but only the nearby ones are rendered now; the others follow when
        // preparePage() is called for them.
        m_previews.clear();
        changed(Property::previews);
    }
    m_tasks.spawn(refreshNearbyPreviews());
}

std::string TranslateModel::outputName() const { return m_document.name + " — " + m_target.name(); }

// Renders the translation to a file, imports that file into the store and, if asked to, deletes
// the source. Each step depends on the one before, so the source is never deleted unless the
// translation has been saved.
concurrency::Task<void> TranslateModel::exportDocument()
{
    if (!m_isExporting) {
        m_isExporting = true;
        changed(Property::isExporting);
    }
    // Fixed before the first wait, so the rendered file and the stored document get the same name
    // even if the target changes in between.
    const std::string name = outputName();
    std::optional<std::string> failure;
    std::filesystem::path written;
    try {
        written = co_await m_services.engine.renderTranslation(file(), m_blocks, m_layout, m_target.isRightToLeft(),
                                                               exportDPI, name, std::nullopt);
    } catch (const std::exception& error) {
        failure = design::userMessage(error);
    }
    std::optional<storage::StoredDocument> saved;
    if (!failure) {
        try {
            saved = co_await m_services.store.importFile(written, name, true);
        } catch (const std::exception& error) {
            failure = design::userMessage(error);
        }
        if (failure) {
            // A file that couldn't be imported is removed again. The error_code form doesn't
            // throw, so the import's failure remains the one reported.
            std::error_code ignored;
            std::filesystem::remove(written, ignored);
        }
    }
    if (saved && m_removesSourceOnSave) {
        try {
            co_await m_services.store.deleteDocument(m_document);
        } catch (const std::exception& error) {
            // The translation is saved; the source simply stays beside it.
            translateModelLog().warning(std::string("the translated source stays: ") + error.what());
        }
    }
    if (saved) {
        setFinished(std::move(saved));
        if (m_services.noteUsage)
            m_services.noteUsage(record::RecordEvent::translatedDocument());
    }
    if (failure)
        setErrorMessage(std::move(failure));
    // Lowered last, so an observer that reacts to the end of the export already finds the finished
    // document or the error message.
    m_isExporting = false;
    changed(Property::isExporting);
}

// --- screen state ---

void TranslateModel::setShowsSource(bool shows)
{
    if (m_showsSource == shows)
        return;
    m_showsSource = shows;
    changed(Property::showsSource);
}

void TranslateModel::setEditing(std::optional<foundation::Uuid> id)
{
    if (m_editing == id)
        return;
    m_editing = id;
    changed(Property::editing);
}

void TranslateModel::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    changed(Property::errorMessage);
}

void TranslateModel::setFinished(std::optional<storage::StoredDocument> document)
{
    if (m_finished == document)
        return;
    m_finished = std::move(document);
    changed(Property::finished);
}

void TranslateModel::setVisiblePage(int page)
{
    // The number isn't checked against the page count here; nearbyPages(), loadSource() and
    // renderPreview() drop pages out of range.
    if (m_visiblePage == page)
        return;
    m_visiblePage = page;
    changed(Property::visiblePage);
}

}  // namespace quillo::translate
