/*
 * Saves editor sessions to real files and checks them from outside with command line tools, so a
 * mistake shared by the session and its own reader cannot hide. The usual path is to make a
 * document, commit items to a page, run a save or page change with syncWait, and then compare
 * three things: the library file, the kept original, and the items a second session reads back.
 * The session counts pages from 0 and the tools from 1. Item positions are fractions of the page,
 * which the checks turn into points, mostly on pages of 612 by 792.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/Files.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/record/RecordEvent.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/ExecutorGate.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace quillo::editor::test {
namespace {

namespace files = foundation::files;
using pdf::test::toolPages;
using pdf::test::toolPageText;
using pdf::test::toolWords;
using quillo::test::runTool;
using Shape = pdf::FormFieldStyle::Shape;

// qpdf also exits with a code other than 0 when it has only warnings, so a file it can merely
// repair fails here as well.
void expectQpdfCheck(const std::filesystem::path& file)
{
    const auto result = runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Looks at the first page only and counts whole words, so a longer word containing the text does
// not count.
std::size_t wordCount(const std::filesystem::path& file, const std::string& word)
{
    const auto words = toolWords(file, 1);
    return static_cast<std::size_t>(
        std::count_if(words.begin(), words.end(), [&](const auto& w) { return w.text == word; }));
}

pdf::FormFieldStyle textField(const std::string& name)
{
    pdf::FormFieldStyle style(Shape::text, 1, false);
    style.name = name;
    return style;
}

using EditorSavingTest = EditorTest;

TEST_F(EditorSavingTest, ASaveBurnsItemsOnceWhereTheyLieAndKeepsThemEditable)
{
    const auto document = makeDocument("Letter", std::vector<std::string>{"Dear reader"});
    auto session = open(document);
    auto stamp = textItem("Stamped", {0.5, 0.5}, {0.4, 0.06});
    session->commit({stamp}, 0);
    syncWait(session->document().save());
    ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
    EXPECT_FALSE(session->hasUnsavedChanges());
    // The second save must start from the untouched original. Drawing onto the result of the first
    // would leave the word in the file twice.
    syncWait(session->document().save());

    const auto file = libraryFile(document);
    expectQpdfCheck(file);
    EXPECT_EQ(wordCount(file, "Stamped"), 1u) << "drawn once after two saves";
    const auto words = toolWords(file, 1);
    const auto found = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Stamped"; });
    ASSERT_NE(found, words.end());
    // The tolerances are half the item's size, 0.4 / 2 across and 0.06 / 2 down, so the word's
    // centre must lie inside the item's box: 306 ± 122.4 and 396 ± 23.8 points. Where the text
    // sits within the box is left open.
    EXPECT_NEAR(found->box.midX(), 0.5 * 612, 0.2 * 612);
    EXPECT_NEAR(found->box.midY(), 0.5 * 792, 0.03 * 792);
    EXPECT_EQ(usage.size(), 2u);
    EXPECT_EQ(haptics.back(), EditorHaptic::success);

    // A second session has only what is on disk, so equality here shows that the save stored the
    // item itself and not just its drawing.
    auto reopened = open(document);
    ASSERT_EQ(reopened->items(0).size(), 1u);
    EXPECT_EQ(reopened->items(0)[0], stamp) << "the items come back as they were saved";
    EXPECT_EQ(files::readFile(*reopened->originalURL()), files::readFile(*session->originalURL()));
}

TEST_F(EditorSavingTest, FieldsAreWrittenAsFormFieldsAboveTheBurntItems)
{
    const auto document = makeDocument("Form", std::vector<std::string>{"Name"});
    auto session = open(document);
    session->commit({fieldItem(textField("full_name"), {0.5, 0.3}), shapeItem({0.5, 0.7})}, 0);
    syncWait(session->document().save());
    ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
    const auto json = runTool({"qpdf", "--json", libraryFile(document).string()});
    EXPECT_NE(json.output.find("\"fullname\": \"full_name\""), std::string::npos) << json.output.substr(0, 2000);
    // A single save records two events here, the form first, because the page holds both a field
    // and a drawn item.
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(usage[0], record::RecordEvent::createdForm());
    EXPECT_EQ(usage[1], record::RecordEvent::edited());
}

TEST_F(EditorSavingTest, ADocumentWithoutItemsGetsItsOriginalBack)
{
    const auto document = makeDocument("Plain", std::vector<std::string>{"Keep me"});
    auto session = open(document);
    session->commit({shapeItem({0.5, 0.5})}, 0);
    syncWait(session->document().save());
    session->deleteItem(session->items(0)[0].id);
    // The first save has already recorded its event; without clearing, the empty check below would
    // fail for the wrong reason.
    usage.clear();
    syncWait(session->document().save());
    EXPECT_EQ(files::readFile(libraryFile(document)), files::readFile(*session->originalURL()));
    EXPECT_TRUE(usage.empty()) << "nothing to record for a document without items";
    EXPECT_FALSE(session->hasUnsavedChanges());
    // The deletion is undone after it was saved, so the item is back in the session but not in the
    // file, and the session must count as changed again.
    session->undo();
    EXPECT_TRUE(session->hasUnsavedChanges()) << "the history outlives the save";
}

TEST_F(EditorSavingTest, EditsMadeWhileASaveRunsStayUnsavedAndOutOfTheFile)
{
    const auto document = makeDocument("Busy", std::vector<std::string>{"Page"});
    auto session = open(document);
    session->commit({fieldItem(textField("early"), {0.5, 0.3})}, 0);

    bool finished = false;
    auto& main = concurrency::MainExecutor::shared();
    {
        // The save waits for the engine, so the late edit comes while it runs
        // however fast the engine is.
        quillo::test::ExecutorGate engineBusy(engine.executor());
        // The session and the flag come in as parameters, not captures: the lambda object is gone
        // after this statement, while the coroutine runs on and keeps its parameters in its own
        // frame. Both referenced objects must outlive it, which is why the test waits for the flag
        // below.
        concurrency::detach([](EditorSession& s, bool& done) -> concurrency::Task<void> {
            co_await s.document().save();
            done = true;
        }(*session, finished));
        // The late field may be committed only once the save is under way. Committed earlier, it
        // would belong to the save and the test would prove nothing.
        ASSERT_TRUE(main.runUntil([&] { return session->isWorking(); }));
        auto list = session->items(0);
        list.push_back(fieldItem(textField("late"), {0.5, 0.6}));
        session->commit(list, 0);
        EXPECT_FALSE(finished);
    }
    // The gate ended with the block above, so the engine is free again and the save can finish
    // while the main executor is being run.
    ASSERT_TRUE(main.runUntil([&] { return finished; }));

    ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
    EXPECT_TRUE(session->hasUnsavedChanges()) << "the late field is not saved";
    const auto json = runTool({"qpdf", "--json", libraryFile(document).string()}).output;
    EXPECT_NE(json.find("\"fullname\": \"early\""), std::string::npos);
    EXPECT_EQ(json.find("\"fullname\": \"late\""), std::string::npos) << "the file holds what the sidecar holds";
    auto reopened = open(document);
    EXPECT_EQ(reopened->items(0).size(), 1u);
}

// A page whose first line a blur hides: after the page turns or changes
// paper, the blur must still lie over that line and nothing else.
class BlurFollowsItsPageTest : public EditorTest {
protected:
    // Measures the word in the file before any edit and commits a blur over it, without saving.
    // The negative inset widens the box by 1 point on each side, so a word 40 points wide gets a
    // blur of 42; the result is divided by the page size to give fractions. This holds only for
    // upright pages of 612 by 792.
    std::unique_ptr<EditorSession> openBlurred(const storage::StoredDocument& document)
    {
        const auto words = toolWords(libraryFile(document), 1);
        const auto secret = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Secret"; });
        EXPECT_NE(secret, words.end());
        auto session = open(document);
        const auto box = secret->box.insetBy(-1, -1);
        session->commit({blurItem({box.midX() / 612, box.midY() / 792}, {box.width / 612, box.height / 792})}, 0);
        return session;
    }
};

TEST_F(BlurFollowsItsPageTest, AfterATurnOrANewPaperSizeTheBlurStillHidesItsWord)
{
    struct Case {
        const char* name;
        // Each change is expected to save by itself: no separate save follows, and the session
        // must have no unsaved changes afterwards.
        std::function<concurrency::Task<void>(EditorSession&)> change;
        graphics::Size page;
        int rotation;
    } cases[] = {
        {"no change", [](EditorSession& s) { return s.document().save(); }, {612, 792}, 0},
        {"a quarter turn of the page", [](EditorSession& s) { return s.document().rotatePage(0, 90); }, {612, 792}, 90},
        {"a quarter turn of every page", [](EditorSession& s) { return s.document().rotateAllPages(90); }, {612, 792},
         90},
        {"a half turn", [](EditorSession& s) { return s.document().rotatePage(0, 180); }, {612, 792}, 180},
        {"A4 paper",
         [](EditorSession& s) { return s.document().changePaperSize(pdf::PaperSize::a4, pdf::PaperFit::fit); },
         {595, 842}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = makeDocument(std::string("Blurred ") + c.name, std::vector<std::string>{"Secret Visible"});
        auto session = openBlurred(document);
        syncWait(c.change(*session));
        ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
        EXPECT_FALSE(session->hasUnsavedChanges());
        const auto file = libraryFile(document);
        expectQpdfCheck(file);
        const auto pages = toolPages(file);
        ASSERT_EQ(pages.size(), 1u);
        // Only an odd number of quarter turns swaps the sides: 90 makes the page 792 wide, while
        // 180 leaves it at 612.
        const bool sideways = c.rotation % 180 != 0;
        EXPECT_NEAR(pages[0].size.width, sideways ? c.page.height : c.page.width, 1);
        // The hidden word must be gone from the text that can be extracted, not just painted over.
        // Its neighbour on the same line shows whether the blur has slipped or grown.
        const std::string text = toolPageText(file, 1);
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        EXPECT_NE(text.find("Visible"), std::string::npos) << "the blur covers its word alone: " << text;
        // The one step is the commit of the blur; the page change adds none. Its snapshot dates
        // from before the blur and so must still hold no item.
        ASSERT_EQ(session->undoStack().size(), 1u);
        const auto& before = session->undoStack()[0].pages;
        EXPECT_TRUE(before.empty() || before.at(0).empty()) << "snapshots are moved along too";
    }
}

// Page numbers, a text and a signature's picture are drawn where the page
// shows them: at the bottom of a page turned a quarter as of an upright one.
TEST_F(EditorSavingTest, StampedItemsLieWhereTheShownPageHasThem)
{
    for (const int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const auto document = makePages("Turned " + std::to_string(rotation), {{"Body text", {612, 792}, rotation}});
        auto session = open(document);
        session->applyPageNumbers();
        auto note = textItem("Approved", {0.2, 0.1}, {0.3, 0.05});
        // The page number is already an item of this page, so the note is added to the current
        // list instead of being committed alone.
        auto items = session->items(0);
        items.push_back(note);
        session->commit(items, 0);
        syncWait(session->document().save());
        ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
        const auto file = libraryFile(document);
        expectQpdfCheck(file);
        const auto pages = toolPages(file);
        ASSERT_EQ(pages.size(), 1u);
        // pdftotext measures the page as shown: its media box turned by its rotation.
        const graphics::Size upright = pages[0].rotation % 180 != 0
                                           ? graphics::Size{pages[0].size.height, pages[0].size.width}
                                           : pages[0].size;
        EXPECT_NEAR(upright.width, rotation % 180 != 0 ? 792 : 612, 1);
        const auto words = toolWords(file, 1);
        // Takes the first word that matches exactly, so "1" can only be the page number, as the
        // body text has no such word.
        const auto wordNamed = [&](const std::string& text) {
            const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == text; });
            return found == words.end() ? std::optional<graphics::Rect>() : found->box;
        };
        const auto number = wordNamed("1");
        ASSERT_TRUE(number);
        // Measured from the top of the shown page: below 693 points on an upright page of 792,
        // below 535.5 on a turned one of 612.
        EXPECT_GT(number->minY(), upright.height * 7 / 8) << "the number in the bottom eighth of the page as shown";
        EXPECT_NEAR(number->midX(), upright.width / 2, upright.width / 10);
        const auto approved = wordNamed("Approved");
        ASSERT_TRUE(approved);
        EXPECT_NEAR(approved->midX(), upright.width * 0.2, upright.width * 0.1);
        EXPECT_NEAR(approved->midY(), upright.height * 0.1, upright.height * 0.05);
    }
}

TEST_F(EditorSavingTest, ABlankPageMovesTheItemsOfLaterPagesInEverySnapshot)
{
    const auto document = makeDocument("Three", std::vector<std::string>{"1", "2", "3"});
    auto session = open(document);
    // Both items have the same position, so only their page and content tell them apart after the
    // move.
    const auto first = textItem("one", {0.5, 0.5}), third = textItem("three", {0.5, 0.5});
    session->commit({first}, 0);
    session->commit({third}, 2);
    // The new page lands at index 1, behind the first page: the item on page 0 stays and the one
    // on page 2 moves to 3.
    syncWait(session->document().insertBlankPage());
    ASSERT_FALSE(session->errorMessage()) << *session->errorMessage();
    EXPECT_EQ(session->pageCount(), 4);
    EXPECT_EQ(session->items(0), std::vector<OverlayItem>{first});
    EXPECT_TRUE(session->items(1).empty());
    EXPECT_EQ(session->items(3), std::vector<OverlayItem>{third});
    // Undo takes back the commit of the third item but not the inserted page. It changes the
    // session only, so the file read below still has four pages and the burnt "three".
    session->undo();
    EXPECT_EQ(session->items(0), std::vector<OverlayItem>{first});
    EXPECT_TRUE(session->items(3).empty() && session->items(2).empty());
    const auto file = libraryFile(document);
    EXPECT_EQ(toolPageText(file, 2), "") << "the blank page";
    EXPECT_NE(toolPageText(file, 4).find("three"), std::string::npos) << "the item burnt with its page";

    const auto steps = session->history().size();
    // An empty list of pictures must leave no history step and must not leave the session marked
    // as working.
    syncWait(session->document().addImagePages({}));
    EXPECT_EQ(session->history().size(), steps);
    EXPECT_FALSE(session->isWorking());
}

TEST_F(EditorSavingTest, CompressionAndRenamingReportTheirOutcome)
{
    const auto document = makeDocument("Small", std::vector<std::string>{"Tiny"});
    // Occupies the name that the rename below asks for.
    makeDocument("Taken", std::vector<std::string>{"Other"});
    auto session = open(document);
    // Measured first, because a successful compression replaces the original.
    const auto before = *files::fileSize(*session->originalURL());
    syncWait(session->document().compress());
    ASSERT_TRUE(session->statusMessage());
    // Whether so small a file shrinks depends on the compression, so both outcomes are accepted. A
    // reported saving must match the whole pattern, such as "12 KB → 9 KB, 25% smaller.", and be
    // borne out by the files.
    if (*session->statusMessage() != "Already as small as it gets — nothing to save.") {
        EXPECT_TRUE(std::regex_match(*session->statusMessage(), std::regex(R"(.+ → .+, \d+% smaller\.)")))
            << *session->statusMessage();
        EXPECT_LT(*files::fileSize(*session->originalURL()), before) << "the smaller copy is the original now";
        EXPECT_EQ(files::readFile(libraryFile(document)), files::readFile(*session->originalURL()))
            << "and the library file was saved from it";
    }
    EXPECT_FALSE(session->hasUnsavedChanges());

    // A name in use is no error: the document gets the next free one, and the session's name, its
    // stored path and the file on disk must all agree on it.
    syncWait(session->document().rename("Taken"));
    EXPECT_FALSE(session->errorMessage());
    EXPECT_EQ(session->name(), "Taken 2");
    EXPECT_EQ(session->stored().relativePath, "Taken 2.pdf");
    EXPECT_TRUE(files::isRegularFile(documents() / "Taken 2.pdf"));
}

}  // namespace
}  // namespace quillo::editor::test
