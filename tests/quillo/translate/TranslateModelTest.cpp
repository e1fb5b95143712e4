/*
 * Tests the model that reads a document's text into blocks, picks a language pair, translates in
 * batches, renders previews and saves the result. The text lines and the translation engine are
 * fakes, while the PDF engine and the library are real. The fixture closes the loop a screen
 * would: a change of the model's configuration goes to the translation task, which opens a session
 * and calls the model's translate with it. A gate in the fake engine can hold a batch, so a test
 * can edit, retarget or reload during a run. Phases, change counts and events are recorded for the
 * tests to compare.
 */
#include "quillo/translate/TranslateModel.h"

#include "quillo/translate/TranslateViews.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"
#include "platform/translation/TranslationTask.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/PageTextLines.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"
#include "quillo/record/RecordEvent.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/platform/translation/FakeTranslation.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::translate {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of TranslatePhase and not in the unnamed one below. With it, a failed comparison of phases
// prints readable values.
void PrintTo(const TranslatePhase& phase, std::ostream* out)
{
    *out << "phase " << int(phase.kind) << " " << phase.done << "/" << phase.total << " " << phase.message;
}

namespace {

using translation::PairStatus;
using Phase = TranslatePhase;
using Property = TranslateModel::Property;

// Lines a test sets per page; a page can be made to fail.
class FakeFinder final : public pdf::PageTextLines {
public:
    std::map<std::int64_t, std::vector<pdf::FoundTextLine>> pages;
    // While this is empty it equals no page number, so no page fails.
    std::optional<std::int64_t> failingPage;

    concurrency::Task<std::vector<pdf::FoundTextLine>> lines(std::filesystem::path, std::int64_t page,
                                                             std::optional<std::string>) override
    {
        // The function is a coroutine, so the exception goes to the task's promise and reaches the
        // code that awaits the lines, as a real read failure would.
        if (failingPage == page)
            throw pdf::PDFEngineFailure(pdf::PDFEngineError::cannotOpenDocument, "Doc.pdf");
        // The subscript creates an empty entry for a page nobody set, so such a page reads as
        // having no text.
        co_return pages[page];
    }

    // Lines far enough apart that each is a block of its own.
    void setTexts(std::int64_t page, const std::vector<std::string>& texts)
    {
        auto& lines = pages[page];
        lines.clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            pdf::FoundTextLine line;
            line.string = texts[i];
            // Lines start 0.01 apart and are 0.004 high, which leaves a gap of one and a half line
            // heights between them. With 95 lines the last runs from 0.94 to 0.944, still within a
            // range of 0 to 1.
            line.rect = {0.1, 0.01 * double(i), 0.5, 0.004};
            line.relativeSize = 0.004;
            lines.push_back(line);
        }
    }
};

std::vector<std::string> sentences(int count)
{
    std::vector<std::string> out;
    // The number makes each sentence different, so an answer that lands on the wrong block is
    // noticed.
    for (int i = 0; i < count; ++i)
        out.push_back("Sentence number " + std::to_string(i) + " of the page");
    return out;
}

class TranslateModelTest : public storage::test::LibraryTest {
protected:
    TranslateModelTest()
    {
        // Labels and file names below, such as "Doc — Spanish", contain language names in English,
        // so the locale is fixed before the model is made.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        fake.languages = {"en", "es", "fr", "ar"};
        // English and Spanish work both ways, French still needs its download, and Arabic is
        // listed without any pair that reaches it. Tests that need other conditions change these
        // values before they load.
        fake.statuses = {{{"en", "es"}, PairStatus::installed}, {{"es", "en"}, PairStatus::installed},
                         {{"en", "fr"}, PairStatus::supported}};
        // A real file of three pages gives the PDF engine something to count and render. The
        // blocks don't come from its text but from the lines given to the fake finder.
        quillo::test::pdf::writeTextPDF(documents() / "Doc.pdf",
                                        std::vector<std::string>{"One", "Two", "Three"});
    }
    ~TranslateModelTest() override
    {
        // The order matters: the task's callback uses the model, so the task stops first. The
        // executor then runs what is left while the fakes and the library, which that work may
        // still use, are alive, since members are destroyed after this body.
        task.stop();
        model.reset();
        main.runUntilIdle();
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // A model of the document at `relativePath`, served as the screen serves it.
    TranslateModel& makeModel(const std::string& relativePath = "Doc.pdf")
    {
        storage::StoredDocument document;
        document.relativePath = relativePath;
        document.name = std::filesystem::path(relativePath).stem().string();
        model = std::make_unique<TranslateModel>(
            document, TranslateModel::Services{engine, finder, store, catalogue, defaults,
                                               [this](const record::RecordEvent& e) { noted.push_back(e); }});
        // Attached once the model is constructed, so nothing set in the constructor is counted or
        // listed.
        model->onChange = [this](Property p) {
            if (p == Property::phase)
                phases.push_back(model->phase());
            // This is what starts a run: without passing the configuration on, the model would
            // prepare its languages and never receive a session.
            if (p == Property::configuration)
                task.setConfiguration(model->configuration());
            ++changes[p];
        };
        return *model;
    }
    void loadAll()
    {
        // The end of load is not the end of the translation, which goes on through the task, so
        // settle has to follow.
        concurrency::syncWait(model->load());
        settle();
    }
    // Until the run has ended, or waits in the gate.
    void settle()
    {
        // A closed gate with a batch waiting in it counts as quiet too, or a test that holds a run
        // would wait out the whole time limit. A phase that is already ready passes at once, and
        // the idle run afterwards lets queued work proceed.
        const auto quiet = [this] {
            const auto kind = model->phase().kind;
            return kind == Phase::Kind::ready || kind == Phase::Kind::failed
                   || (fake.gate && !fake.gate->isOpen && !fake.gate->waiting.empty());
        };
        ASSERT_TRUE(main.runUntil(quiet, std::chrono::seconds(60)));
        main.runUntilIdle();
    }
    void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(main.runUntil(done, std::chrono::seconds(60))); }
    std::vector<std::size_t> batchSizes() const
    {
        std::vector<std::size_t> out;
        for (const auto& b : fake.batches)
            out.push_back(b.size());
        return out;
    }

    concurrency::MainExecutor& main = concurrency::MainExecutor::shared();
    pdf::PDFEngine engine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    FakeFinder finder;
    translation::test::FakeTranslationEngine fake;
    // Declared after the fake it is built from, as members are initialised in order.
    TranslationCatalogue catalogue{fake};
    foundation::UserDefaults defaults{home() / "defaults.json"};
    std::unique_ptr<TranslateModel> model;
    // The model is still empty when this is built. The callback looks it up when a session
    // arrives, so makeModel has to come first in any test that starts a run.
    translation::TranslationTask task{fake, [this](std::shared_ptr<translation::TranslationSession> s) {
        return model->translate(std::move(s));
    }};
    std::vector<Phase> phases;
    std::map<Property, int> changes;
    std::vector<record::RecordEvent> noted;
};

TEST_F(TranslateModelTest, ninetyFiveBlocksGoInBatchesOfFortyAndLandOnTheirBlocks)
{
    // 95 blocks give two full batches of 40 and a last one of 15, with progress reported at 0, 40,
    // 80 and 95.
    finder.setTexts(0, sentences(95));
    auto& m = makeModel();
    loadAll();
    EXPECT_EQ(m.pageCount(), 3);
    EXPECT_EQ(m.detected(), TranslationLanguage{"en"});
    EXPECT_EQ(m.target(), TranslationLanguage{"es"});  // no pair reaches Arabic: the first installed target
    // A target the model picked by itself isn't stored, so it can still follow the next document's
    // language.
    EXPECT_FALSE(defaults.contains(TranslateModel::targetKey));
    const std::vector<Phase> expected{Phase::reading(), Phase::translating(0, 95), Phase::translating(40, 95),
                                      Phase::translating(80, 95), Phase::translating(95, 95), Phase::ready()};
    EXPECT_EQ(phases, expected);
    EXPECT_EQ(batchSizes(), (std::vector<std::size_t>{40, 40, 15}));
    ASSERT_EQ(m.blocks().size(), 95u);
    // The fake answers with the target code, a colon and the text it was given, so each block
    // proves that it got its own answer.
    for (const auto& b : m.blocks())
        EXPECT_EQ(b.translatedText, "es:" + b.sourceText);
    EXPECT_EQ(m.translatedCount(), 95);
    EXPECT_EQ(m.sources().size(), 1u);  // the first page's picture, before translating
    EXPECT_EQ(m.previews().size(), 2u);  // pages 0 and 1 around the visible page
}

TEST_F(TranslateModelTest, aFailedBatchAppliesNothing)
{
    finder.setTexts(0, sentences(95));
    fake.batchError = std::make_exception_ptr(std::runtime_error("The engine stopped."));
    // Batches count from zero, so the second one fails. The third is never sent, and the 40
    // answers of the first are dropped rather than leaving the document half translated.
    fake.failingBatch = 1;
    auto& m = makeModel();
    loadAll();
    EXPECT_EQ(m.phase(), Phase::failed("The engine stopped."));
    EXPECT_EQ(fake.batches.size(), 2u);
    EXPECT_EQ(m.translatedCount(), 0);

    // "Try again" prepares the same languages: a new run, which now works.
    fake.batchError.reset();
    // The blocks were read before the failure, so only the languages are prepared again, and that
    // alone is enough to start a run.
    concurrency::syncWait(m.prepare());
    settle();
    EXPECT_EQ(m.phase(), Phase::ready());
    EXPECT_EQ(m.translatedCount(), 95);
}

TEST_F(TranslateModelTest, editsMadeDuringARunSurviveIt)
{
    finder.setTexts(0, sentences(5));
    fake.gate = std::make_shared<translation::test::Gate>();
    auto& m = makeModel();
    loadAll();
    ASSERT_EQ(fake.batches.size(), 1u);  // the run waits in its batch
    const auto own = m.blocks()[0].id, left = m.blocks()[1].id;
    // Both blocks are in the batch that is waiting, so the engine will still answer for them. The
    // typed text must not be overwritten, and the block left alone must not be filled in.
    m.setTranslation("Mi propia frase", own);
    m.leaveUntranslated(left);
    fake.gate->open();
    settle();
    EXPECT_EQ(m.phase(), Phase::ready());
    EXPECT_EQ(m.block(own)->translatedText, "Mi propia frase");
    EXPECT_EQ(m.block(left)->translatedText, "");
    EXPECT_EQ(m.blocks()[2].translatedText, "es:" + m.blocks()[2].sourceText);

    // A correction re-translates it with every unedited block; the run that
    // was out when the blocks were read again gives its answers to nobody.
    fake.gate = std::make_shared<translation::test::Gate>();
    const auto corrected = m.blocks()[3].id;
    m.correctSource("The corrected sentence", corrected);
    settle();
    EXPECT_EQ(m.block(corrected)->translatedText, "");
    // This reads the pages while the correction's run is still held. Once the gate opens, that
    // run's answers belong to blocks that are gone.
    loadAll();  // reads the pages again: new blocks, a new run
    fake.gate->open();
    settle();
    ASSERT_EQ(m.blocks().size(), 5u);
    for (const auto& b : m.blocks())
        EXPECT_EQ(b.translatedText, "es:" + b.sourceText);
    // Reading again gives the blocks new ids, so the earlier edits go with the old ones and an old
    // id finds nothing.
    EXPECT_EQ(m.block(own), nullptr);
}

TEST_F(TranslateModelTest, aReplacedConfigurationsRunWritesNothing)
{
    finder.setTexts(0, sentences(3));
    // With French installed it becomes the first target, which leaves Spanish free to be the
    // change made during the run.
    fake.statuses[{"en", "fr"}] = PairStatus::installed;
    fake.gate = std::make_shared<translation::test::Gate>();
    fake.batchError = std::make_exception_ptr(std::runtime_error("Cancelled by the change"));
    // Batch 0 belongs to the first run, the one about to be replaced, so its error is the one that
    // has to stay hidden.
    fake.failingBatch = 0;
    auto& m = makeModel();
    loadAll();
    ASSERT_EQ(m.target(), TranslationLanguage{"fr"});  // installed, and French sorts before Spanish
    m.setTarget({"es"});
    settle();
    // Two batches mean that both runs have reached the gate, so opening it lets the outdated one
    // fail while the current one answers.
    ASSERT_EQ(fake.batches.size(), 2u);
    fake.gate->open();
    settle();
    // The first run's failure is not shown; the second run's answers are.
    EXPECT_EQ(m.phase(), Phase::ready());
    for (const auto& b : m.blocks())
        EXPECT_EQ(b.translatedText, "es:" + b.sourceText);
    EXPECT_EQ(std::count_if(phases.begin(), phases.end(), [](const Phase& p) { return p.kind == Phase::Kind::failed; }),
              0);
}

TEST_F(TranslateModelTest, unchangedChoicesDoNothingAndPreparingAgainInvalidates)
{
    finder.setTexts(0, sentences(2));
    auto& m = makeModel();
    loadAll();
    ASSERT_EQ(task.runCount(), 1);
    // A copy, so that later generations can be compared with the first.
    const auto configuration = *m.configuration();
    EXPECT_EQ(configuration.source, std::optional<std::string>("en"));
    EXPECT_EQ(configuration.target, "es");

    // Both calls name what is already in effect. They start no run, report no change of source,
    // and don't store Spanish as the user's own choice.
    m.setSource(TranslationSource::automatic());
    m.setTarget({"es"});
    settle();
    EXPECT_EQ(task.runCount(), 1);
    EXPECT_FALSE(defaults.contains(TranslateModel::targetKey));
    EXPECT_EQ(changes[Property::source], 0);

    concurrency::syncWait(m.prepare());
    concurrency::syncWait(m.prepare());
    settle();
    // Equality of configurations leaves the generation out: the languages are equal while the
    // number has grown. The growth is what makes the task run again, once for each prepare, so the
    // count goes from 1 to 3.
    EXPECT_EQ(*m.configuration(), configuration);  // the same languages...
    EXPECT_GT(m.configuration()->generation, configuration.generation);  // ...invalidated
    EXPECT_EQ(task.runCount(), 3);

    // This is a real change, so it is stored together with the mark that the user chose it.
    // English to French is supported but not installed, so the phase passes through needsDownload.
    m.setTarget({"fr"});  // supported, not installed
    settle();
    EXPECT_EQ(defaults.getString(TranslateModel::targetKey, ""), "fr");
    EXPECT_TRUE(defaults.getBool(TranslateModel::targetChosenKey, false));
    EXPECT_NE(std::find(phases.begin(), phases.end(), Phase::needsDownload()), phases.end());
}

TEST_F(TranslateModelTest, readingAndPreparingFailWithTheirTexts)
{
    // The text "missing" is a marker: for those cases the message comes from elsewhere, and the
    // test asks only that there is one.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string relativePath;
        std::string text;
    };
    const std::vector<Case> cases{
        {"numbers and short words only", [this] { finder.setTexts(0, {"12/04", "Tax", "A4 80g/m2"}); }, "Doc.pdf",
         TranslateModel::noTextMessage},
        {"no pair at all", [this] { finder.setTexts(0, sentences(2)); fake.languages.clear(); }, "Doc.pdf",
         TranslationCatalogue::unavailableMessage},
        {"an unsupported pair",
         [this] {
             // Stored as the user's choice, Arabic isn't replaced by an installed target, so the
             // model has to report that English can't be translated into it.
             finder.setTexts(0, sentences(2));
             defaults.set(TranslateModel::targetKey, "ar");
             defaults.set(TranslateModel::targetChosenKey, true);
         },
         "Doc.pdf", "English to Arabic isn't a pair this device can translate."},
        {"a page that cannot be read", [this] { finder.setTexts(0, sentences(2)); finder.failingPage = 1; },
         "Doc.pdf", "missing"},
        {"a file that is not there", [] {}, "Gone.pdf", "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture, so each one begins by undoing what the one before may have
        // set: lines, the failing page, languages and the stored target.
        finder = FakeFinder();
        fake.languages = {"en", "es", "ar"};
        defaults.remove(TranslateModel::targetKey);
        defaults.remove(TranslateModel::targetChosenKey);
        c.arrange();
        // Built after arrange, so that it starts from the languages of this case.
        TranslationCatalogue fresh{fake};
        storage::StoredDocument document;
        document.relativePath = c.relativePath;
        // This model has no change handler, so no session ever reaches it. The failures have to
        // come from load itself, before any configuration is set.
        TranslateModel m(document, {engine, finder, store, fresh, defaults, {}});
        concurrency::syncWait(m.load());
        ASSERT_EQ(m.phase().kind, Phase::Kind::failed);
        if (c.text != "missing")
            EXPECT_EQ(m.phase().message, c.text);
        else
            EXPECT_FALSE(m.phase().message.empty());
        EXPECT_FALSE(m.configuration());
    }
}

TEST_F(TranslateModelTest, theDefaultTargetFollowsTheInstalledPairsUntilTheUserChooses)
{
    struct Case {
        const char* name;
        std::optional<std::string> detected;
        std::vector<std::pair<std::string, std::string>> installed;
        std::string target;
    };
    // The rules in order: without a source, or from Arabic, the target is English. Otherwise
    // Arabic is taken if that pair is installed, then the first installed target, then Arabic
    // after all. "First" goes by name and not by the order given here: French with Spanish and
    // English installed gives English.
    const std::vector<Case> cases{
        {"nothing recognised", std::nullopt, {}, "en"},
        {"Arabic reads into English", "ar", {}, "en"},
        {"a regional Arabic too", "ar-SA", {}, "en"},
        {"French into Arabic where that pair is there", "fr", {{"fr", "ar"}, {"fr", "en"}}, "ar"},
        {"else the first installed target", "fr", {{"fr", "es"}, {"fr", "en"}}, "en"},
        {"English without Arabic", "en", {{"en", "es"}}, "es"},
        {"no pair at all keeps the usual one", "de", {}, "ar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.languages = {"en", "es", "fr", "ar", "de"};
        fake.statuses.clear();
        for (const auto& pair : c.installed)
            fake.statuses[pair] = PairStatus::installed;
        TranslationCatalogue fresh{fake};
        const auto source = c.detected ? std::optional<TranslationLanguage>(TranslationLanguage{*c.detected})
                                       : std::nullopt;
        // The choice needs just a catalogue and a source, so it is tested without a model.
        EXPECT_EQ(concurrency::syncWait(TranslateModel::defaultTarget(fresh, source)).code, c.target);
    }

    // A target the user chose stays, whatever is recognised.
    defaults.set(TranslateModel::targetKey, "fr");
    defaults.set(TranslateModel::targetChosenKey, true);
    finder.setTexts(0, sentences(2));
    fake.statuses = {{{"en", "fr"}, PairStatus::installed}};
    auto& m = makeModel();
    EXPECT_EQ(m.target(), TranslationLanguage{"fr"});
    loadAll();
    EXPECT_EQ(m.target(), TranslationLanguage{"fr"});
    EXPECT_EQ(m.blocks()[0].translatedText, "fr:" + m.blocks()[0].sourceText);
}

TEST_F(TranslateModelTest, runFailuresAreExplained)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string text;
    };
    // The word "cancelled" is recognised in any case and inside a longer message. An empty
    // message, or a thrown value that isn't a standard exception such as 42, falls back to a
    // general sentence.
    const std::vector<Case> cases{
        {"a cancelled download", std::make_exception_ptr(std::runtime_error("Download CANCELLED by the user")),
         "The language download was cancelled. Tap Try again."},
        {"the error's own text", std::make_exception_ptr(std::runtime_error("Translation took too long.")),
         "Translation took too long."},
        {"no text", std::make_exception_ptr(std::runtime_error("")), "The translation didn't finish."},
        {"not an exception", std::make_exception_ptr(42), "The translation didn't finish."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslateModel::failureText(c.error), c.text);
    }
}

TEST_F(TranslateModelTest, previewsFitFourteenHundredPointsAndAreEmptiedByALayoutChange)
{
    using quillo::test::pdf::FixturePage;
    // The second page is 842 × 595 turned by 90 degrees, so it is shown as 595 × 842 and must give
    // the same preview size as the first. The third is small, to test how far a page is enlarged.
    quillo::test::pdf::writeTextPDF(documents() / "Sizes.pdf",
                                    std::vector<FixturePage>{FixturePage("Portrait", {595, 842}),
                                                             FixturePage("Turned", {842, 595}, 90),
                                                             FixturePage("Small", {200, 100})});
    finder.setTexts(0, sentences(1));
    auto& m = makeModel("Sizes.pdf");
    loadAll();
    ASSERT_EQ(m.phase(), Phase::ready());
    waitFor([&] { return m.previews().size() == 2; });
    // Pages 0 and 1 were rendered around the first page; showing page 2 adds the third preview and
    // keeps the other two.
    concurrency::syncWait(m.showPage(2));  // page 2 comes on screen: its preview too
    ASSERT_EQ(m.previews().size(), 3u);
    struct Want {
        int page;
        int width, height;
    };
    // The longer side is brought to 1400, but a page grows at most threefold: 200 × 100 would need
    // a factor of 7 and stops at 600 × 300.
    for (const auto w : {Want{0, 989, 1400}, Want{1, 989, 1400}, Want{2, 600, 300}}) {
        SCOPED_TRACE(w.page);
        const auto info = imaging::probe(*m.previews().at(w.page).data);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->format, imaging::ImageFormat::jpeg);
        EXPECT_NEAR(info->width, w.width, 1);  // 595 × 1400 ÷ 842 = 989.3, rounded up
        EXPECT_EQ(info->height, w.height);
    }
    const auto source = imaging::probe(*m.sources().at(0).data);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->format, imaging::ImageFormat::png);
    // The picture of the source page is made at 150 pixels per inch: 595 / 72 × 150 is about 1240.
    EXPECT_NEAR(source->width, 595.0 / 72 * 150, 1);

    // A preview that exists is not rendered again by showing its page.
    const auto revision = m.previews().at(1).revision;
    concurrency::syncWait(m.showPage(1));
    EXPECT_EQ(m.previews().at(1).revision, revision);

    changes.clear();
    m.setLayout(pdf::TranslationRenderer::Layout::bilingual);
    // Checked without running the executor: the old previews have to go at once, so that no page
    // is shown in the former layout while new ones are rendered.
    EXPECT_TRUE(m.previews().empty());
    waitFor([&] { return m.previews().size() == 3; });  // 0, 1 and 2 around page 1  // 0, 1 and 2 around page 1
    m.setLayout(pdf::TranslationRenderer::Layout::bilingual);
    // The second call names the layout already set, so the count stays at 1.
    EXPECT_EQ(changes[Property::layout], 1);
}

TEST_F(TranslateModelTest, savingImportsTheTranslationOrLeavesTheLibraryAsItWas)
{
    finder.setTexts(0, sentences(2));
    auto& m = makeModel();
    loadAll();
    // The loop goes over a copy because leaveUntranslated changes the model's own blocks.
    for (const auto& b : std::vector<pdf::TranslationBlock>(m.blocks()))
        m.leaveUntranslated(b.id);
    settle();
    // With no translation left there is nothing to save. The export has to end with a message and
    // add or change no file, which comparing the library before and after shows.
    const auto before = snapshot();
    concurrency::syncWait(m.exportDocument());
    ASSERT_TRUE(m.errorMessage());
    EXPECT_FALSE(m.finished());
    EXPECT_FALSE(m.isExporting());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(usage.empty());

    m.setTranslation("Una frase", m.blocks()[0].id);
    // Cleared so that the later check for no message speaks about the second export.
    m.setErrorMessage(std::nullopt);
    concurrency::syncWait(m.exportDocument());
    ASSERT_TRUE(m.finished());
    EXPECT_EQ(m.finished()->name, "Doc — Spanish");
    EXPECT_TRUE(std::filesystem::exists(documents() / "Doc — Spanish.pdf"));
    EXPECT_TRUE(std::filesystem::exists(documents() / "Doc.pdf")) << "the person's own source stays";
    EXPECT_FALSE(m.errorMessage());
    // Two exports, each switching the flag on and off again. The failed one has to switch it off
    // too, or the screen would stay busy.
    EXPECT_EQ(changes[Property::isExporting], 4);
    // One event for two attempts: the failed export records nothing.
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0], record::RecordEvent::translatedDocument());
    ASSERT_EQ(usage.size(), 1u);  // the store's made document
}

// A source made only to be translated (a kept camera view) leaves the library
// once its translation is saved (any other source stays, as above).
TEST_F(TranslateModelTest, aSourceMadeForTheTranslationGoesOnceTheTranslationIsSaved)
{
    finder.setTexts(0, sentences(2));
    auto& m = makeModel();
    // The flag is off unless set, as the test above saves without it and keeps Doc.pdf.
    m.setRemovesSourceOnSave(true);
    loadAll();
    concurrency::syncWait(m.exportDocument());
    ASSERT_TRUE(m.finished());
    EXPECT_TRUE(std::filesystem::exists(documents() / "Doc — Spanish.pdf"));
    EXPECT_FALSE(std::filesystem::exists(documents() / "Doc.pdf"));
}

TEST_F(TranslateModelTest, theScreensControlsChangeTheModelOnlyWhenTheyChangeSomething)
{
    // A line without words gives no block and no detected language. With an automatic source there
    // is then nothing to swap with, so canSwap is false and swapLanguages has no effect.
    finder.setTexts(0, {"12/04"});  // nothing recognised
    auto& m = makeModel();
    loadAll();
    EXPECT_EQ(m.sourceLabel(), "Auto Detect");
    EXPECT_FALSE(canSwap(m));
    swapLanguages(m);
    chooseLanguage(m, false, TranslationSource::automatic());  // an automatic target changes nothing
    EXPECT_EQ(changes[Property::source] + changes[Property::target], 0);

    // Holding writes once however the finger moves.
    holdMoved(m);
    holdMoved(m);
    holdMoved(m);
    // Three moves give one change, as the first already shows the source. Letting go is the second
    // change.
    EXPECT_EQ(changes[Property::showsSource], 1);
    holdEnded(m);
    EXPECT_FALSE(m.showsSource());
    EXPECT_EQ(changes[Property::showsSource], 2);

    // Swapping a detected English page with a Spanish target.
    finder.setTexts(0, sentences(2));
    loadAll();
    ASSERT_EQ(m.sourceLabel(), "English · detected");
    ASSERT_TRUE(canSwap(m));
    swapLanguages(m);
    settle();
    // The old target becomes a fixed source and the detected language becomes the target. The
    // label then shows the language's names and no longer says "detected".
    EXPECT_EQ(m.source(), TranslationSource::fixedTo({"es"}));
    EXPECT_EQ(m.target(), TranslationLanguage{"en"});
    EXPECT_EQ(m.sourceLabel(), "Español · Spanish");
}

}  // namespace
}  // namespace quillo::translate
