/*
 * Drives the translation flow from choosing a source to the saved copy, on a real library folder.
 * Each test builds a flow from the fixture's services, and the early tests stay with its document
 * step: the library list, the router's document and imports. The last one goes on through the
 * translation step with a real Apertium engine, then examines the saved PDF with outside tools and
 * tries the block editor. Work finishes on the main executor, so a test has to run that executor
 * through a wait before it looks at a result.
 */
#include "quillo/translate/TranslateFlow.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Canvas.h"
#include "platform/translation/ApertiumEngine.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/pdf/text/TranslationRenderer.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/translate/DocumentTranslation.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::translate {
namespace {

// Supplies the services of a flow and records what the flow reports back. The tests create their
// flows as locals, so the flows are gone before the members they point to.
class TranslateFlowTest : public flows::test::FlowTest {
protected:
    TranslateFlow::Services flowServices()
    {
        // The values are matched to the fields of Services by position, so their order has to
        // follow that struct. The two lambdas let a test count dismissals and read the recorded
        // events.
        return {listing, store,   lock,     engine,     &router,  nullptr, &clock,
                {},      {},      [this] { ++dismissals; }, &finder, &catalogue, &defaults,
                [this](const record::RecordEvent& e) { noted.push_back(e); }};
    }

    pdf::PageTextFinder finder{engine, nullptr};
    translation::ApertiumEngine apertium;
    // Members are initialised in the order they are declared, so the catalogue has to come after
    // the engine it is built from.
    TranslationCatalogue catalogue{apertium};
    foundation::UserDefaults defaults{home() / "defaults.json"};
    std::vector<record::RecordEvent> noted;
    std::vector<std::string> paths(const std::vector<storage::StoredDocument>& documents)
    {
        std::vector<std::string> out;
        for (const auto& d : documents)
            out.push_back(d.relativePath);
        return out;
    }
    void setModified(const std::string& relativePath, int secondsAgo)
    {
        // Files written in quick succession can carry nearly equal times, so a test about order
        // sets them explicitly.
        std::filesystem::last_write_time(documents() / relativePath,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
    void waitFor(const std::function<bool()>& done)
    {
        // A timeout ends this helper and marks the test as failed, but the calling test body still
        // goes on to its next line.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(done, std::chrono::seconds(60)));
    }
};

TEST_F(TranslateFlowTest, offersTheLibraryNewestFirstWithoutLockedFolders)
{
    addPdf("Old.pdf");
    addPdf("New.pdf");
    addPdf("Vault/Secret.pdf");
    // The .locked file is what marks Vault as a locked folder, so Secret.pdf must be absent from
    // the list below.
    storage::test::writeFile(documents() / "Vault" / ".locked", "");
    // Old.pdf is made 90 seconds older than New.pdf, so the expected order is the reverse of the
    // order in which they were added.
    setModified("Old.pdf", 100);
    setModified("New.pdf", 10);
    TranslateFlow flow(flowServices());
    wait(flow.document().loadLibrary());
    EXPECT_EQ(paths(flow.document().documents()), (std::vector<std::string>{"New.pdf", "Old.pdf"}));
    EXPECT_FALSE(flow.document().chosen());
    // The index counts from zero in the list as offered, newest first, so 1 is Old.pdf.
    flow.document().picker().chooseRecent(1);
    ASSERT_TRUE(flow.document().chosen());
    EXPECT_EQ(flow.document().chosen()->relativePath, "Old.pdf");
}

TEST_F(TranslateFlowTest, takesTheRoutersDocumentOnceWhileNothingIsChosen)
{
    const auto first = recordOf(addPdf("First.pdf").filename().string());
    const auto second = recordOf(addPdf("Second.pdf").filename().string());
    // The document is placed in the router before the flow exists. Once the library is loaded the
    // flow has chosen it and the router is empty, so the same document can't be taken twice.
    router.setFlowDocument(first);
    TranslateFlow flow(flowServices());
    wait(flow.document().loadLibrary());
    EXPECT_EQ(flow.document().chosen(), first);
    EXPECT_FALSE(router.flowDocument());

    // Back on screen with a document chosen: the list is reloaded, the choice
    // stays, and the router keeps what it holds.
    router.setFlowDocument(second);
    addPdf("Third.pdf");
    wait(flow.document().loadLibrary());
    EXPECT_EQ(flow.document().chosen(), first);
    EXPECT_EQ(router.flowDocument(), second);
    // The third document shows that the list really was read again, although the choice did not
    // move.
    EXPECT_EQ(flow.document().documents().size(), 3u);
}

TEST_F(TranslateFlowTest, importsOpenTheNewCopyAndFailuresShowTheirText)
{
    TranslateFlow flow(flowServices());
    wait(flow.document().loadLibrary());
    // The spy starts after the library is loaded, so its count covers the imports alone.
    QSignalSpy errors(&flow, &TranslateFlow::errorMessageChanged);

    flow.document().setImporting(true);
    flow.document().importFileUrls({});  // the chooser was cancelled
    EXPECT_FALSE(flow.document().isImporting());
    EXPECT_FALSE(flow.document().chosen());
    EXPECT_EQ(errors.count(), 0);

    // The file lies beside the library folder, not in it, so choosing it requires a copy to be
    // made.
    const auto outside = home() / "Picked Report.pdf";
    std::filesystem::copy_file(addPdf("Seed.pdf"), outside);
    const auto handle = flow.document().importFiles({outside});
    waitFor([&] { return handle.isFinished(); });
    ASSERT_TRUE(flow.document().chosen());
    EXPECT_EQ(flow.document().chosen()->name, "Picked Report");
    // The new copy is the newest document, so the reloaded list has to begin with it.
    EXPECT_EQ(flow.document().documents().front(), *flow.document().chosen());

    // This path names no file. The import has to end with a message for the user and leave the
    // earlier choice in place.
    const auto missing = flow.document().importFiles({home() / "gone.pdf"});
    waitFor([&] { return missing.isFinished(); });
    ASSERT_TRUE(flow.errorMessage());
    EXPECT_FALSE(flow.errorMessage()->empty());
    EXPECT_EQ(flow.document().chosen()->name, "Picked Report");  // unchanged
    flow.clearError();
    EXPECT_FALSE(flow.errorMessage());
}

TEST_F(TranslateFlowTest, anImportEndingAfterTheFlowIsGoneKeepsItsDocument)
{
    const auto outside = home() / "Late.pdf";
    std::filesystem::copy_file(addPdf("Seed.pdf"), outside);
    // Held by pointer so that the flow can be destroyed while the import's handle lives on.
    auto flow = std::make_unique<TranslateFlow>(flowServices());
    const auto handle = flow->document().importFiles({outside});
    // From here the import has to finish without its flow: the copy still reaches the store, and
    // its completion may not touch the destroyed object.
    flow.reset();
    waitFor([&] { return handle.isFinished(); });
    const auto all = wait(store.allDocuments());
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const auto& d) { return d.name == "Late"; }), all.end());
}

// `apertium -u eng-spa` on the text alone.
std::string reference(const std::filesystem::path& folder, const std::string& text)
{
    const auto in = folder / "apertium-in.txt";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the tool opens it.
    std::ofstream(in, std::ios::binary) << text;
    // The tool's scripts want a locale the machine has.
    const std::string locale = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    const auto result = test::runTool({"apertium", "-u", "eng-spa", in.string()});
    setenv("LC_ALL", locale.c_str(), 1);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

struct Paragraph {
    std::string text;
    graphics::Rect box;  // points, top-left origin
};

TEST_F(TranslateFlowTest, anEnglishDocumentIsTranslatedIntoSpanishAndSavedIntoTheLibrary)
{
    // Both are needed: the program can be installed without the data for the English to Spanish
    // pair.
    if (!std::filesystem::exists("/usr/share/apertium/modes/eng-spa.mode") || !test::haveTool("apertium"))
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // Pages one and two hold three sentences, which become the three translatable blocks. Page
    // three has digits alone, so it yields no block and should pass through with its text
    // unchanged.
    const std::vector<std::vector<Paragraph>> pages{
        {{"The contract begins on the first day of the month and ends after one year.", {72, 90, 450, 60}},
         {"The tenant pays the rent before the fifth day of every month.", {72, 400, 450, 60}}},
        {{"The house has three rooms, a small garden and a new kitchen.", {72, 200, 450, 60}}},
        {{"12 345 678", {72, 300, 300, 30}}},
    };
    {
        // The context lives in its own scope, so it is finished and destroyed before anything
        // reads Lease.pdf.
        graphics::PDFContext context(documents() / "Lease.pdf");
        for (const auto& page : pages) {
            auto& canvas = context.beginPage({612, 792});
            graphics::TextStyle style;
            style.font.size = 16;
            for (const auto& p : page)
                canvas.drawText(p.text, style, p.box);
        }
        ASSERT_TRUE(context.finish());
    }
    // Read from the source now, to be compared with page three of the saved file.
    const auto originalPage3 = pdf::test::toolPageText(documents() / "Lease.pdf", 3);

    TranslateFlow flow(flowServices());
    wait(flow.document().loadLibrary());
    flow.document().picker().chooseRecent(0);
    ASSERT_TRUE(flow.translation());
    auto& translation = *flow.translation();
    translation.appear();
    using Kind = TranslatePhase::Kind;
    const auto phase = [&] { return translation.model().phase().kind; };
    // Waiting for failure as well as success lets the next line print the reason, instead of
    // running into the time limit.
    waitFor([&] { return phase() == Kind::ready || phase() == Kind::failed; });
    ASSERT_EQ(phase(), Kind::ready) << translation.failureText().toStdString();
    const auto& model = translation.model();
    EXPECT_EQ(model.detected(), TranslationLanguage{"en"});
    EXPECT_EQ(model.target(), TranslationLanguage{"es"});
    EXPECT_EQ(translation.targetLabel(), "Español · Spanish");
    ASSERT_EQ(model.translatableBlocks().size(), 3u);
    for (const auto& b : model.translatableBlocks())
        EXPECT_EQ(b.translatedText, reference(home(), b.sourceText)) << b.sourceText;
    EXPECT_EQ(translation.translatedCount(), 3);
    EXPECT_TRUE(translation.canSave());

    translation.save();
    // As above, an error also ends the wait and its text is shown.
    waitFor([&] { return translation.arrival() != nullptr || translation.hasError(); });
    ASSERT_TRUE(translation.arrival()) << translation.errorMessage().toStdString();
    EXPECT_EQ(translation.arrival()->name(), "Lease — Spanish");
    const auto saved = documents() / "Lease — Spanish.pdf";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(noted, std::vector<record::RecordEvent>{record::RecordEvent::translatedDocument()});
    const auto made = usageEvents();
    ASSERT_EQ(made.size(), 1u);  // the store's made document

    const auto check = test::runTool({"qpdf", "--check", saved.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto sizes = pdf::test::toolPages(saved);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& page : sizes) {
        EXPECT_NEAR(page.size.width, 612, 0.5);
        EXPECT_NEAR(page.size.height, 792, 0.5);
    }
    // Words of the source that don't occur in the Spanish text. Finding one on a translated page
    // would mean that the original text is still there.
    const std::set<std::string> english{"The", "contract", "begins", "tenant", "pays", "rent", "house", "rooms"};
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const auto words = pdf::test::toolWords(saved, page);
        ASSERT_FALSE(words.empty());
        for (const auto& w : words) {
            EXPECT_FALSE(english.contains(w.text)) << w.text;
            // The tool counts pages from 1 and the blocks count them from 0, hence the page - 1
            // below.
            const bool inside = std::any_of(model.blocks().begin(), model.blocks().end(), [&](const auto& b) {
                if (b.pageIndex != page - 1)
                    return false;
                const auto box = pdf::TranslationRenderer::paintedBox(pdf::TranslationRenderer::pageBox(b, 612, 792));
                // Words may stray one point to the left, right or top. Below, one more box height
                // is allowed for text that runs long: a painted box from 90 to 150 accepts words
                // down to 210.
                return w.box.minX() >= box.minX() - 1 && w.box.maxX() <= box.maxX() + 1
                       && w.box.minY() >= box.minY() - 1 && w.box.maxY() <= box.maxY() + box.height;
            });
            EXPECT_TRUE(inside) << w.text;
        }
    }
    EXPECT_EQ(pdf::test::toolPageText(saved, 3), originalPage3);
    const auto images = pdf::test::toolImages(saved);
    // The translated pages carry pictures at 200 pixels per inch, 612 / 72 × 200 = 1700 wide,
    // while page three has none.
    ASSERT_EQ(images.size(), 2u);
    for (const auto& image : images) {
        EXPECT_LE(image.page, 2);
        EXPECT_NEAR(image.width, 612.0 / 72 * 200, 3);
    }

    // The block editor opens a block by its id only, and each way out leaves
    // the block as it says: a translation typed, the page text kept, nothing.
    auto& editor = *translation.blockEditor();
    QSignalSpy edits(&editor, &TranslationBlockEditor::editingChanged);
    editor.open(QStringLiteral("not a block"));
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.source(), "");
    // This is a copy, so it still holds the first translations after the editor has changed the
    // model, and the last check can compare against them.
    const auto blocks = model.translatableBlocks();
    const auto idOf = [&](std::size_t i) { return QString::fromStdString(blocks[i].id.text()); };
    editor.open(idOf(0));
    ASSERT_TRUE(editor.isEditing());
    EXPECT_GE(edits.count(), 1);
    EXPECT_EQ(editor.source().toStdString(), blocks[0].sourceText);
    EXPECT_EQ(editor.translation().toStdString(), blocks[0].translatedText);
    EXPECT_FALSE(editor.sourceIsRightToLeft());
    // The source is handed back as it was, so this changes the translation and corrects nothing.
    editor.finish(editor.source(), QStringLiteral("Mi propia frase"));
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(model.block(blocks[0].id)->translatedText, "Mi propia frase");
    editor.open(idOf(1));
    editor.leaveUntranslated();
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(model.block(blocks[1].id)->translatedText, "");
    editor.open(idOf(2));
    // Closing drops the edit: the block keeps the translation it had before the editor opened.
    editor.close();
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(model.block(blocks[2].id)->translatedText, blocks[2].translatedText);

    // Closing the arrival screen closes the tool.
    translation.arrival()->close();
    // The count is raised by the dismissal callback passed in flowServices.
    EXPECT_EQ(dismissals, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace
}  // namespace quillo::translate
