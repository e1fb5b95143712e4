/*
 * Runs whole flows on the fixture's store, engine and router: a document is chosen through the
 * picker, the router or an import, the tool runs, and the outcome is read back from the flow, the
 * library and the workspace folder. Work is asynchronous, so a test either waits for a task or
 * runs the main executor until a condition holds, and asserts after that. The compress tests come
 * first, then the vault, router and import routes into a flow, the frame's rules with a hand-made
 * tool, and the scan detour.
 */
#include "quillo/flows/CompressFlow.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/flows/ToolFlow.h"
#include "quillo/kit/arrival/ArrivalScreen.h"

#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "tests/quillo/flows/FlowTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::flows {
namespace {

using test::FlowTest;

// Sorts the relative paths so that a comparison doesn't depend on the order in which the store
// lists its documents.
std::vector<std::string> libraryNames(storage::DocumentStore& store)
{
    std::vector<std::string> names;
    for (const auto& document : concurrency::syncWait(store.documents("")))
        names.push_back(document.relativePath);
    std::sort(names.begin(), names.end());
    return names;
}

// Adds a wait that suits successful measurements only. A measurement that fails leaves the
// estimates empty, so measure() would run into its 60 second limit; the failure test therefore has
// its own wait.
class CompressFlowTest : public FlowTest {
protected:
    // Shows the controls and waits for the measurement to end.
    void measure(CompressFlow& flow)
    {
        flow.controlsAppeared();
        // Both halves are needed: a flow that hasn't begun to measure isn't estimating either, and
        // only the filled estimates tell the two states apart. A failed ASSERT here leaves just
        // this helper, and the calling test goes on.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
            [&] { return !flow.isEstimating() && !flow.estimates().empty(); }, std::chrono::seconds(60)));
    }
};

TEST_F(CompressFlowTest, MeasuresEveryLevelThenSavesTheChosenOneUnderTheDefaultName)
{
    const auto photo = addPhotoPdf("Photo.pdf");
    CompressFlow compress(services());
    ToolFlow& flow = compress.flow();
    // The library must be loaded before chooseRecent(0), because the index refers to the recent
    // documents that the load brings in.
    wait(flow.document().loadLibrary());
    ASSERT_EQ(flow.document().picker().recentDocuments().size(), 1u);
    flow.document().picker().chooseRecent(0);
    ASSERT_EQ(flow.document().chosen(), photo);
    EXPECT_EQ(flow.name(), "Photo \u2014 Reduce File Size");
    EXPECT_FALSE(flow.showsNameField()) << "the compress flow names its result itself";
    EXPECT_EQ(compress.estimateSize(), QStringLiteral("measuring\u2026"));
    // With nothing measured yet the bar stands at full width; once sizes are known it must drop
    // below 1.0.
    EXPECT_EQ(compress.barFraction(), 1.0);

    measure(compress);
    ASSERT_EQ(compress.estimates().size(), 3u);
    for (const auto& [level, bytes] : compress.estimates()) {
        SCOPED_TRACE(std::string(pdf::rawValue(level)));
        EXPECT_GT(bytes, 0);
        EXPECT_LT(bytes, photo.byteCount);
    }
    EXPECT_TRUE(compress.saves());
    EXPECT_TRUE(compress.savingsLine().contains(QStringLiteral("% off"))) << compress.savingsLine().toStdString();
    EXPECT_LT(compress.barFraction(), 1.0);
    EXPECT_EQ(compress.noteTitle(), QStringLiteral("Text stays sharp"));
    const auto workspace = files.workspaceURL();
    // The existence check has to come first, since is_empty throws for a path that isn't there. A
    // workspace that is absent and one that is empty both count as cleaned up.
    EXPECT_TRUE(!std::filesystem::exists(workspace) || std::filesystem::is_empty(workspace))
        << "the trial files are gone";

    // Another level shows what was measured; it measures nothing new.
    QSignalSpy estimating(&compress, &CompressFlow::isEstimatingChanged);
    // The spy was attached after the first measurement, so a count of 0 means that this change of
    // level started no new one.
    compress.setLevelName(QStringLiteral("aggressive"));
    EXPECT_EQ(compress.level(), pdf::CompressionLevel::aggressive);
    EXPECT_EQ(estimating.count(), 0);

    // Drops the events noted so far, so that the single event expected below can only come from
    // the run.
    usage.clear();
    wait(flow.runTool());
    EXPECT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    ASSERT_TRUE(flow.saved());
    EXPECT_EQ(flow.saved()->name, "Photo \u2014 Reduce File Size");
    EXPECT_EQ(flow.saved()->byteCount, compress.estimates().at(pdf::CompressionLevel::aggressive));
    // Three levels measured make three passes. Had the run compressed the document again, the
    // count would be 4.
    EXPECT_EQ(engine.compressionPasses(), 3u) << "the chosen level's measured copy is the result";
    // The result sorts first: both names begin with "Photo", and the space that follows sorts
    // before the dot.
    EXPECT_EQ(libraryNames(store), (std::vector<std::string>{"Photo \u2014 Reduce File Size.pdf", "Photo.pdf"}));
    ASSERT_EQ(usageEvents().size(), 1u) << "the library notes the made document";
    ASSERT_TRUE(flow.arrival());
    EXPECT_EQ(flow.arrival()->document(), *flow.saved());
    EXPECT_FALSE(flow.isWorking());

    // Leaving the arrival screen leaves the flow.
    flow.arrival()->close();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(CompressFlowTest, ASecondTapWhileARunWorksMakesNoSecondDocument)
{
    addPhotoPdf("Photo.pdf");
    CompressFlow compress(services());
    ToolFlow& flow = compress.flow();
    wait(flow.document().loadLibrary());
    flow.document().picker().chooseRecent(0);
    QSignalSpy saved(&flow, &ToolFlow::savedChanged);
    // Neither call is waited for, so the second arrives before the executor has been run to the
    // end of the first. The controls never appeared here, so the run also has to do without
    // earlier estimates.
    flow.run();
    flow.run();
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return saved.count() > 0 && !flow.isWorking(); },
                                                             std::chrono::seconds(60)));
    // Gives a wrongly started second run the chance to finish and show itself before the signals
    // and documents are counted.
    settle();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(libraryNames(store).size(), 2u);
}

// Failures of the run reach the alert through userMessage and import nothing.
TEST_F(CompressFlowTest, FailuresShowTheirTextAndLeaveTheLibraryAlone)
{
    // The unprotected source is written outside the documents folder, and only its protected copy
    // is moved in, so the library never lists the readable one.
    const auto photo = test::writePhotoPdf(engine, home() / "source.pdf");
    pdf::ProtectionConfig protection;
    protection.userPassword = "secret";
    const auto locked = wait(engine.protect(photo, protection, "locked", std::nullopt));
    std::filesystem::rename(locked, documents() / "Locked doc.pdf");
    storage::test::writeFile(documents() / "Broken.pdf", "%PDF-1.4 not really");
    storage::test::writeFile(documents() / "Tiny.pdf", storage::test::minimalPdf(1));

    struct Case {
        const char* name;
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"a password-protected file: no password is passed", "Locked doc.pdf",
         "This PDF is password protected. Enter the password to continue."},
        {"a damaged file: the engine cannot open it", "Broken.pdf",
         "This PDF could not be opened. The file may be damaged, incomplete, or not actually a PDF."},
        {"nothing came out smaller: the engine kept the original", "Tiny.pdf",
         "This file is already about as small as it gets. Compressing it produced a larger file, so nothing was "
         "changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = libraryNames(store);
        CompressFlow compress(services());
        ToolFlow& flow = compress.flow();
        flow.document().choose(recordOf(c.file));
        compress.controlsAppeared();
        // Waits only for the measuring to stop, because estimates may rightly stay empty here.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !compress.isEstimating(); },
                                                                 std::chrono::seconds(60)));
        settle();
        // Tiny.pdf is left out because the engine can open it; the other two fail before any size
        // can be known.
        if (std::string(c.file) != "Tiny.pdf") {
            EXPECT_TRUE(compress.estimates().empty()) << "a measurement that fails shows no sizes";
            EXPECT_EQ(compress.levelRows().at(0).toMap().value("estimate").toString(), QStringLiteral("\u2014"));
        }
        // The task itself completes normally even when the tool fails; the failure is found in
        // errorMessage().
        wait(flow.runTool());
        ASSERT_TRUE(flow.errorMessage());
        EXPECT_EQ(*flow.errorMessage(), c.message);
        EXPECT_FALSE(flow.saved());
        EXPECT_FALSE(flow.isWorking());
        EXPECT_TRUE(flow.showsNameField() == false);
        EXPECT_EQ(libraryNames(store), before);
        const auto workspace = files.workspaceURL();
        EXPECT_TRUE(!std::filesystem::exists(workspace) || std::filesystem::is_empty(workspace));
        flow.clearError();
        EXPECT_FALSE(flow.hasError());
    }
}

TEST_F(FlowTest, AResultMadeFromTheVaultGoesIntoTheVault)
{
    addPhotoPdf("Open.pdf");
    storage::test::writeFile(documents() / "Locked/.locked", "");
    addPhotoPdf("Locked/Secret.pdf");
    CompressFlow compress(services());
    ToolFlow& flow = compress.flow();
    wait(flow.document().loadLibrary());
    auto& picker = flow.document().picker();
    // Loading before authentication makes the number of protected documents known, while the rows
    // stay empty and choosing by index has no effect.
    wait(picker.loadProtected());
    ASSERT_EQ(picker.protectedDocuments().size(), 1u);
    EXPECT_EQ(picker.protectedRows().count(), 0) << "nothing of the vault shows before authentication";
    picker.chooseProtected(0);
    EXPECT_FALSE(flow.document().chosen()) << "a locked vault hands out nothing";
    EXPECT_EQ(picker.protectedCountText(), QStringLiteral("1 document"));

    // The scripted answer is what the next unlock attempt gets, so it must be set before each
    // unlockProtected(). A cancelled attempt leaves everything hidden.
    owner.answer = auth::AuthenticationResult::cancelled;
    wait(picker.unlockProtected());
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_EQ(picker.protectedRows().count(), 0);

    owner.answer = auth::AuthenticationResult::success;
    wait(picker.unlockProtected());
    ASSERT_EQ(picker.protectedRows().count(), 1);
    picker.chooseProtected(0);
    ASSERT_TRUE(flow.document().chosen());
    EXPECT_EQ(flow.document().chosen()->relativePath, "Locked/Secret.pdf");

    wait(flow.runTool());
    ASSERT_TRUE(flow.saved()) << (flow.errorMessage() ? *flow.errorMessage() : "");
    // The result keeps the folder of its source, so "Locked/" stays in front of the new name.
    EXPECT_EQ(flow.saved()->relativePath, "Locked/Secret \u2014 Reduce File Size.pdf");
    EXPECT_FALSE(std::filesystem::exists(documents() / "Secret \u2014 Reduce File Size.pdf"));
    // Reloads first, so that the ordinary listing is checked as it stands after the run.
    wait(listing.reload());
    for (const auto& document : listing.documents())
        EXPECT_FALSE(document.relativePath.find("Secret") != std::string::npos) << document.relativePath;
}

TEST_F(FlowTest, TakesTheRouterDocumentOnceNamedAsWhenPicked)
{
    const auto photo = addPhotoPdf("Photo.pdf");
    router.setFlowDocument(photo);
    CompressFlow compress(services());
    wait(compress.flow().document().loadLibrary());
    EXPECT_EQ(compress.flow().document().chosen(), photo);
    EXPECT_EQ(compress.flow().name(), "Photo \u2014 Reduce File Size");
    // The router's document is handed over once: taking it clears it, so a later flow won't pick
    // it up again.
    EXPECT_FALSE(router.flowDocument());
}

TEST_F(FlowTest, ImportsEachPickedFileAndChoosesTheLastOneThatCameIn)
{
    const auto first = home() / "Downloads/First.pdf";
    const auto third = home() / "Downloads/Third.pdf";
    storage::test::writeFile(first, storage::test::minimalPdf(1));
    storage::test::writeFile(third, storage::test::minimalPdf(2));
    CompressFlow compress(services());
    ToolFlow& flow = compress.flow();
    // Missing.pdf is never written, so the middle import fails. The third must still come in, and
    // the error must still be reported.
    const auto imports = flow.document().importFiles({first, home() / "Downloads/Missing.pdf", third});
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return imports.isFinished(); },
                                                             std::chrono::seconds(60)));
    ASSERT_EQ(flow.document().documents().size(), 2u);
    // The newest import stands first: Third came in last, so it has index 0 and is also the chosen
    // one.
    EXPECT_EQ(flow.document().documents()[0].name, "Third");
    EXPECT_EQ(flow.document().documents()[1].name, "First");
    ASSERT_TRUE(flow.document().chosen());
    EXPECT_EQ(flow.document().chosen()->name, "Third");
    EXPECT_EQ(flow.name(), "Third \u2014 Reduce File Size");
    EXPECT_TRUE(flow.errorMessage());
}

// The frame's own rules, with a tool of the test's making.
TEST_F(FlowTest, AToolThatSavesNothingOrReturnsNoFileImportsNothing)
{
    struct Case {
        const char* name;
        bool savesResult;
        bool returnsFile;
    };
    for (const Case c : {Case{"saves, but returned no file", true, false}, Case{"does not save", false, true}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        ToolFlow::Configuration configuration;
        configuration.kind = navigation::ToolFlowKind::print;
        configuration.actionTitle = "Go";
        configuration.savesResult = c.savesResult;
        configuration.namesResult = true;
        // The lambda holds runs and c by reference; both live until the end of the loop pass,
        // after the wait for runTool().
        configuration.run = [&](storage::StoredDocument, std::string) -> concurrency::Task<std::vector<std::filesystem::path>> {
            ++runs;
            if (!c.returnsFile)
                co_return std::vector<std::filesystem::path>{};
            co_return std::vector<std::filesystem::path>{workspacePdf("out")};
        };
        ToolFlow flow(configuration, services());
        flow.document().choose(app::test::document("A.pdf"));
        EXPECT_EQ(flow.showsNameField(), c.savesResult);
        wait(flow.runTool());
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(flow.saved());
        EXPECT_FALSE(flow.errorMessage());
        EXPECT_FALSE(flow.isWorking());
        // In the first case this is true && !false, so the field stays, as no result has come. In
        // the second, savesResult is false and the field never shows.
        EXPECT_EQ(flow.showsNameField(), c.savesResult && !c.returnsFile) << "hidden once there is a result";
    }
}

TEST_F(FlowTest, AScanFromThePickerComesBackToItsFlow)
{
    CompressFlow compress(services());
    router.setFlow(navigation::ToolFlowKind::compress);
    compress.flow().document().picker().startScan();
    EXPECT_EQ(router.scanReturn(), navigation::ScanReturn::flow(navigation::ToolFlowKind::compress));
    EXPECT_FALSE(router.flowKind());
    EXPECT_FALSE(router.cameraMode());
    // Lets the pending work reach its delay before the clock moves. The camera opens only after
    // the 300 ms have passed and the second settle has run what became due.
    settle();
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(router.cameraMode(), capture::CaptureMode::scan);
}

}  // namespace
}  // namespace quillo::flows
