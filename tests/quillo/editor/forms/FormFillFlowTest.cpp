/*
 * Drives the form-filling flow without its window, from choosing a document to the saved copy. A
 * chosen document puts the flow into a testing step, and the answer leads on to filling, to the
 * choices for a flat page, or back to the picker with an error. The tests wait for that answer on
 * the main executor, then look at the step, the screen object, the router and the count of
 * dismissals. The delay before the editor opens is measured on a clock the test moves by hand, so
 * its exact length can be checked.
 */
#include "quillo/editor/forms/FormFillFlow.h"

#include "quillo/editor/forms/FormFillScreen.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentPickerStep.h"

#include "tests/quillo/editor/forms/FormFillFixtures.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::flows {
namespace {

using test::FlowTest;

// Adds the crafted form to the library and bounds the waits. A failed ASSERT in a helper leaves
// that helper only, so the test goes on and its own checks report as well.
class FormFillFlowTest : public FlowTest {
protected:
    storage::StoredDocument addForm(const std::string& name)
    {
        storage::test::writeFile(documents() / (name + ".pdf"), forms::test::craftedFormBytes());
        return recordOf(name + ".pdf");
    }

    // Waits for the field test to answer.
    void waitForAnswer(FormFillFlow& flow)
    {
        // Returns as soon as the step is anything but Testing, so it has to be called after a
        // document was chosen; while the flow is still Picking it would return at once.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
            [&] { return flow.step() != FormFillFlow::Testing; }, std::chrono::seconds(60)));
    }
    void waitForImport(const concurrency::TaskHandle& import)
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return import.isFinished(); },
                                                                 std::chrono::seconds(60)));
    }
};

TEST_F(FormFillFlowTest, EachKindOfFileLeadsToItsStep)
{
    const auto form = addForm("Lease");
    const auto flat = addPhotoPdf("Scan.pdf");
    storage::test::writeFile(documents() / "Broken.pdf", "%PDF-1.7\nnothing here");
    forms::test::writeLocked(forms::test::craftedFormBytes(), documents() / "Locked.pdf");

    struct Case {
        const char* name;
        storage::StoredDocument document;
        FormFillFlow::Step step;
        bool alerts;
    };
    const Case cases[] = {
        {"a form", form, FormFillFlow::Filling, false},
        {"a scan", flat, FormFillFlow::Flat, false},
        // Neither passes for a flat page: the engine's reason is shown and
        // the picker comes back.
        {"a damaged file", recordOf("Broken.pdf"), FormFillFlow::Picking, true},
        {"a locked file", recordOf("Locked.pdf"), FormFillFlow::Picking, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormFillFlow flow(services());
        wait(flow.document().loadLibrary());
        flow.document().choose(c.document);
        // Testing is entered within choose() itself, before the executor runs again, which is what
        // lets waitForAnswer() be called next.
        EXPECT_EQ(flow.step(), FormFillFlow::Testing);
        waitForAnswer(flow);
        EXPECT_EQ(flow.step(), c.step);
        EXPECT_EQ(flow.hasError(), c.alerts) << flow.errorText().toStdString();
        // The screen exists in the Filling step alone; the three other outcomes must leave it
        // null.
        EXPECT_EQ(flow.screen() != nullptr, c.step == FormFillFlow::Filling);
    }
}

TEST_F(FormFillFlowTest, TakesTheRoutersDocumentOnceAndOnlyWhenNothingIsChosen)
{
    const auto form = addForm("Inbox form");
    addPhotoPdf("Other.pdf");
    router.setFlowDocument(form);
    FormFillFlow flow(services());
    wait(flow.document().loadLibrary());
    // Loading the library takes the document out of the router, so a second flow would not open it
    // again.
    EXPECT_EQ(router.flowDocument(), std::nullopt);
    EXPECT_EQ(flow.document().chosen(), form);
    waitForAnswer(flow);
    EXPECT_EQ(flow.step(), FormFillFlow::Filling);
    EXPECT_EQ(flow.document().documents().size(), 2u);

    // Appearing again takes nothing: a chosen document stays, and a
    // document set later waits for the next flow.
    const auto other = recordOf("Other.pdf");
    router.setFlowDocument(other);
    wait(flow.document().loadLibrary());
    EXPECT_EQ(router.flowDocument(), other);
    EXPECT_EQ(flow.document().chosen(), form);
}

TEST_F(FormFillFlowTest, AFlatPdfOpensTheEditorWithTheToolOnceTheFlowHasClosed)
{
    const auto flat = addPhotoPdf("Scan.pdf");
    for (const auto& [title, tool] : {std::pair{"Add fields to it", navigation::EditorTool::fields},
                                     std::pair{"Just write on it", navigation::EditorTool::forms}}) {
        SCOPED_TRACE(title);
        // The request of the first round would still be in the router and fail the checks that
        // nothing has been asked for yet.
        router.setEditorRequest(std::nullopt);
        auto flow = std::make_unique<FormFillFlow>(services());
        flow->document().choose(flat);
        waitForAnswer(*flow);
        ASSERT_EQ(flow->step(), FormFillFlow::Flat);
        // The counter runs on across both rounds, so the difference is compared and not the total.
        const int before = dismissals;
        if (tool == navigation::EditorTool::fields)
            flow->addFields();
        else
            flow->writeOnIt();
        EXPECT_EQ(dismissals, before + 1);
        flow.reset();  // the host drops the flow with its cover
        settle();
        EXPECT_EQ(router.editorRequest(), std::nullopt) << "not before the cover has gone";
        // 279 ms and then 1 ms more pin the delay to 280 ms from both sides. The request arrives
        // although the flow was destroyed before, so it must not depend on the flow object.
        clock.advance(std::chrono::milliseconds(279));
        settle();
        EXPECT_EQ(router.editorRequest(), std::nullopt);
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return router.editorRequest().has_value(); },
                                                                 std::chrono::seconds(10)));
        EXPECT_EQ(router.editorRequest(), (navigation::EditorRequest{tool, flat}));
    }
}

TEST_F(FormFillFlowTest, ImportsOneFileAndKeepsItFirstAfterChoosingAnother)
{
    addPhotoPdf("Scan.pdf");
    FormFillFlow flow(services());
    wait(flow.document().loadLibrary());
    QSignalSpy errors(&flow, &FormFillFlow::errorMessageChanged);

    // Leaving the importer without a file changes nothing.
    flow.document().setImporting(true);
    // An empty list stands for a closed file dialog: it has to end the importing state without
    // raising an error, or the signal count further down would be off.
    flow.document().importFileUrls({});
    EXPECT_FALSE(flow.document().isImporting());
    EXPECT_EQ(flow.step(), FormFillFlow::Picking);

    // A file that cannot be read: the store's text, the picker stays.
    waitForImport(flow.document().importFiles({documents() / "missing.pdf"}));
    EXPECT_TRUE(flow.hasError());
    EXPECT_EQ(flow.step(), FormFillFlow::Picking);
    flow.clearError();
    // One change when the error appeared and one when it was cleared; the cancelled import added
    // none.
    EXPECT_EQ(errors.count(), 2);

    const auto outside = files.temporaryURL("Outside form", "pdf");
    storage::test::writeFile(outside, forms::test::craftedFormBytes());
    waitForImport(flow.document().importFiles({outside}));
    waitForAnswer(flow);
    EXPECT_EQ(flow.step(), FormFillFlow::Filling);
    // The scan and the imported form; the file that could not be read left no entry behind.
    ASSERT_EQ(flow.document().documents().size(), 2u);
    EXPECT_EQ(flow.document().documents().front().name, "Outside form");
    flow.chooseDifferentFile();
    EXPECT_EQ(flow.step(), FormFillFlow::Picking);
    EXPECT_EQ(flow.screen(), nullptr);
    EXPECT_EQ(flow.document().picker().recentDocuments().front().name, "Outside form");
}

TEST_F(FormFillFlowTest, TheSavedCopyArrivesAndLeavingItClosesTheFlow)
{
    const auto form = addForm("Lease");
    FormFillFlow flow(services());
    flow.document().choose(form);
    waitForAnswer(flow);
    ASSERT_TRUE(flow.screen());
    // The model belongs to the screen and the screen to the flow, so this reference must not be
    // used after a different file is chosen.
    forms::FormFillModel& model = flow.screen()->model();
    // The list of fields is filled by the load, so taking its front before this would read from an
    // empty list.
    wait(model.load());
    model.setValue("Grace", model.fields().front());
    flow.screen()->save(true);
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return flow.arrivalObject() != nullptr; },
                                                             std::chrono::seconds(60)));
    EXPECT_EQ(flow.arrivalObject()->property("name").toString(), QStringLiteral("Lease \u2014 Filled"));
    const int before = dismissals;
    // Called by name through Qt's meta-object, so the test needs no type for the arrival. The
    // result is not looked at; a call that failed would show in the dismissals.
    QMetaObject::invokeMethod(flow.arrivalObject(), "close");
    EXPECT_EQ(dismissals, before + 1);
}

}  // namespace
}  // namespace quillo::flows
