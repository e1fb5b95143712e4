#pragma once

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"
#include "platform/translation/TranslationEngine.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/StoredDocument.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "quillo/translate/TranslationLanguage.h"
#include "quillo/pdf/text/TranslationRenderer.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::pdf {
class PDFEngine;
class PageTextLines;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::translate {

// Where a document translation stands.
struct TranslatePhase {
    enum class Kind { idle, reading, needsDownload, translating, ready, failed };
    Kind kind = Kind::idle;
    int done = 0;
    int total = 0;
    std::string message;  // failed only

    static TranslatePhase idle() { return {}; }
    static TranslatePhase reading() { return {Kind::reading, 0, 0, {}}; }
    static TranslatePhase needsDownload() { return {Kind::needsDownload, 0, 0, {}}; }
    static TranslatePhase translating(int done, int total) { return {Kind::translating, done, total, {}}; }
    static TranslatePhase ready() { return {Kind::ready, 0, 0, {}}; }
    static TranslatePhase failed(std::string message) { return {Kind::failed, 0, 0, std::move(message)}; }

    friend bool operator==(const TranslatePhase&, const TranslatePhase&) = default;
};

// One page picture as the engine encoded it (PNG originals, JPEG previews);
// `revision` is new for every picture the model stores, so a view can tell
// a replaced picture from the one it shows.
struct PageImage {
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::uint64_t revision = 0;
};

// The translation of one library document: reads every page into blocks,
// recognises the language, picks the target, checks the pair and publishes
// the configuration that the screen's translation task serves with a
// session; each run translates the unedited blocks in batches of 40. It also
// takes the user's corrections, renders page pictures and previews, and
// saves the translated document into the library.
//
// A run writes only while its configuration is the current one: a run whose
// configuration was replaced or invalidated ends without a trace. Its answers
// go to the blocks it read at its start, by their ids, and only to those the
// user has not edited or corrected since. Main thread only; every task it
// starts itself lives in its scope and ends with it.
class TranslateModel {
public:
    enum class Property {
        pageCount, phase, blocks, previews, sources, pageAspects, visiblePage, source, detected, target, layout,
        showsSource, editing, errorMessage, finished, isExporting, configuration
    };

    struct Services {
        pdf::PDFEngine& engine;
        pdf::PageTextLines& finder;
        storage::DocumentStore& store;
        TranslationCatalogue& catalogue;
        foundation::UserDefaults& defaults;
        // Told of the translated-document event of a save.
        std::function<void(const record::RecordEvent&)> noteUsage;
    };

    static constexpr std::size_t batchSize = 40;
    static constexpr std::size_t detectionBlocks = 24;
    static constexpr double sourceDPI = 150;
    static constexpr double exportDPI = 200;
    static constexpr double previewLongerSide = 1400;
    static constexpr const char* targetKey = "translate.target";
    static constexpr const char* targetChosenKey = "translate.targetChosen";
    static constexpr const char* noTextMessage = "There is no text on these pages to translate.";

    TranslateModel(storage::StoredDocument document, Services services);
    ~TranslateModel();
    TranslateModel(const TranslateModel&) = delete;
    TranslateModel& operator=(const TranslateModel&) = delete;

    const storage::StoredDocument& document() const { return m_document; }
    // The source exists only to be translated: once the translation is saved,
    // the source leaves the library (the translation keeps its pages).
    void setRemovesSourceOnSave(bool removes) { m_removesSourceOnSave = removes; }
    int pageCount() const { return m_pageCount; }
    const TranslatePhase& phase() const { return m_phase; }
    const std::vector<pdf::TranslationBlock>& blocks() const { return m_blocks; }
    const std::map<int, PageImage>& previews() const { return m_previews; }
    const std::map<int, PageImage>& sources() const { return m_sources; }
    const std::map<int, double>& pageAspects() const { return m_pageAspects; }
    int visiblePage() const { return m_visiblePage; }
    const TranslationSource& source() const { return m_source; }
    const std::optional<TranslationLanguage>& detected() const { return m_detected; }
    const TranslationLanguage& target() const { return m_target; }
    pdf::TranslationRenderer::Layout layout() const { return m_layout; }
    bool showsSource() const { return m_showsSource; }
    const std::optional<foundation::Uuid>& editing() const { return m_editing; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::optional<storage::StoredDocument>& finished() const { return m_finished; }
    bool isExporting() const { return m_isExporting; }
    const std::optional<translation::TranslationConfiguration>& configuration() const { return m_configuration; }

    // Reads every page into blocks, recognises the language, sets the
    // default target, loads the first page's picture, then prepares (or
    // fails). A second call reads everything again and replaces the blocks.
    concurrency::Task<void> load();
    // Checks the pair and publishes the configuration; the same languages
    // again invalidate the one held, so the translation task runs anew.
    concurrency::Task<void> prepare();
    // One run with the session the screen's translation task provides.
    concurrency::Task<void> translate(std::shared_ptr<translation::TranslationSession> session);

    std::vector<pdf::TranslationBlock> translatableBlocks() const;
    std::vector<pdf::TranslationBlock> blocks(int pageIndex) const;
    const pdf::TranslationBlock* block(const foundation::Uuid& id) const;
    // The fixed source's label; the detected language's own name and
    // " · detected"; or "Auto Detect".
    std::string sourceLabel() const;

    // The choices, each ignored when it changes nothing, else prepared anew.
    void setSource(TranslationSource source);
    void setTarget(TranslationLanguage target);
    // The user's own translation: kept from now on, also by later runs.
    void setTranslation(std::string text, const foundation::Uuid& id);
    // The page text as it should have been read: translated again.
    void correctSource(std::string text, const foundation::Uuid& id);
    // Out of every later run and of the saved document.
    void leaveUntranslated(const foundation::Uuid& id);

    struct ReadingPair {
        std::string source;
        std::string translation;
        friend bool operator==(const ReadingPair&, const ReadingPair&) = default;
    };
    std::vector<ReadingPair> readingPairs() const;
    int translatedCount() const;

    // --- page pictures, previews and saving ---

    // The page's original picture at 150 dpi, made once.
    concurrency::Task<void> loadSource(int page);
    // The visible page and its neighbours that exist.
    std::vector<int> nearbyPages() const;
    // The page drawn with its translations, its longer side 1400 points
    // (enlarged at most three times); failures keep what was there.
    concurrency::Task<void> renderPreview(int page);
    concurrency::Task<void> refreshNearbyPreviews();
    // A page came on screen: it becomes the visible page, and gets its
    // picture, and its preview once translated (preparePage).
    concurrency::Task<void> showPage(int page);
    // The page's picture when missing, and its preview when translated and
    // missing.
    concurrency::Task<void> preparePage(int page);
    // Empties the previews and renders the nearby ones again.
    void setLayout(pdf::TranslationRenderer::Layout layout);
    // Saves "<name> — <target's name>" into the library; a failure becomes
    // `errorMessage` and leaves the library as it was.
    concurrency::Task<void> exportDocument();
    // "<name> — <target's name>".
    std::string outputName() const;

    // --- screen state: plain writes ---
    void setShowsSource(bool shows);
    void setEditing(std::optional<foundation::Uuid> id);
    void setErrorMessage(std::optional<std::string> message);
    void setFinished(std::optional<storage::StoredDocument> document);
    void setVisiblePage(int page);

    // The text of a failed run: the download cancelled, else the error's own
    // description, else that the translation didn't finish.
    static std::string failureText(const std::exception_ptr& error);
    // The target when the user has chosen none: the usual default where its
    // pair from `source` is installed, else the first language (in the
    // catalogue's order) that `source` has an installed pair into.
    static concurrency::Task<TranslationLanguage> defaultTarget(TranslationCatalogue& catalogue,
                                                                std::optional<TranslationLanguage> source);

    // Told of every real change, after it happened.
    std::function<void(Property)> onChange;

private:
    std::filesystem::path file() const;
    void changed(Property property);
    void setPhase(TranslatePhase phase);
    void setBlocks(std::vector<pdf::TranslationBlock> blocks);
    pdf::TranslationBlock* findBlock(const foundation::Uuid& id);
    // Whether a run of `configuration` may still write.
    bool isCurrent(const translation::TranslationConfiguration& configuration) const;
    void storeImage(std::map<int, PageImage>& images, int page, std::vector<std::uint8_t> data, Property property);

    storage::StoredDocument m_document;
    bool m_removesSourceOnSave = false;
    Services m_services;
    int m_pageCount = 0;
    TranslatePhase m_phase;
    std::vector<pdf::TranslationBlock> m_blocks;
    std::map<int, PageImage> m_previews;
    std::map<int, PageImage> m_sources;
    std::map<int, double> m_pageAspects;
    int m_visiblePage = 0;
    TranslationSource m_source;
    std::optional<TranslationLanguage> m_detected;
    TranslationLanguage m_target = TranslationLanguage::english();
    pdf::TranslationRenderer::Layout m_layout = pdf::TranslationRenderer::Layout::replace;
    bool m_showsSource = false;
    std::optional<foundation::Uuid> m_editing;
    std::optional<std::string> m_errorMessage;
    std::optional<storage::StoredDocument> m_finished;
    bool m_isExporting = false;
    std::optional<translation::TranslationConfiguration> m_configuration;
    std::uint64_t m_configurations = 0;  // every configuration published so far
    std::uint64_t m_imageRevisions = 0;
    std::uint64_t m_layoutChanges = 0;
    concurrency::TaskScope m_tasks;  // last: its tasks end before the state they use
};

}  // namespace quillo::translate
