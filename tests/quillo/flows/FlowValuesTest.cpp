/*
 * Checks the texts and numbers the flow screens show, for the most part by calling plain functions
 * on documents made in memory, so no library or PDF engine takes part. The tests walk tables of
 * cases in which an input stands beside its expected caption, rows or fraction, and name the
 * running case with SCOPED_TRACE. The sheet test goes one step further and drives a live list
 * model, where the row signals matter as much as the rows. The cases share no state, so their
 * order carries no meaning.
 */
#include "quillo/kit/AllDocumentsSheet.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/flows/CompressFlow.h"
#include "quillo/kit/FlowControls.h"
#include "quillo/kit/WorkOrder.h"

#include "tests/quillo/app/ShellFakes.h"


#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::flows {
namespace {

using navigation::ToolFlowKind;

TEST(WorkOrderTest, KindsGiveTheirCaptionsAndTheOfficeExtensionsStayAsTheyAre)
{
    // The input, output and page columns are written out by hand, while title and description are
    // compared with the navigation functions, so a reworded title needs no change in this table.
    struct Case {
        ToolFlowKind kind;
        const char* input;
        const char* output;
        kit::ResultPage::Kind page;
    };
    const Case cases[] = {
        {ToolFlowKind::compress, "PDF", "PDF \u00b7 smaller", kit::ResultPage::Kind::smaller},
        {ToolFlowKind::toExcel, "PDF \u00b7 scan", ".xlsx", kit::ResultPage::Kind::office},
        {ToolFlowKind::redact, "PDF \u00b7 scan", "PDF \u00b7 flattened", kit::ResultPage::Kind::bars},
        {ToolFlowKind::blankDocument, "blank page", "PDF", kit::ResultPage::Kind::generic},
        {ToolFlowKind::password, "PDF", "PDF \u00b7 locked", kit::ResultPage::Kind::locked},
        {ToolFlowKind::longImage, "PDF", "one tall image", kit::ResultPage::Kind::tall},
    };
    for (const auto& c : cases) {
        // Names the kind in a failure message, since the expectations below are the same lines for
        // all six kinds.
        SCOPED_TRACE(std::string(navigation::rawValue(c.kind)));
        const kit::WorkOrder order = kit::workOrder(c.kind);
        EXPECT_EQ(order.title, navigation::title(c.kind));
        EXPECT_EQ(order.description, navigation::subtitle(c.kind));
        EXPECT_EQ(order.input, c.input);
        EXPECT_EQ(order.output, c.output);
        EXPECT_EQ(kit::resultPage(c.kind).kind, c.page);
    }
    // The letter on the office result page tells the office formats apart, which the page kind
    // alone does not.
    EXPECT_EQ(kit::resultPage(ToolFlowKind::toPowerPoint).officeText, "P");
    EXPECT_EQ(kit::workOrder(ToolFlowKind::compress).title, "Reduce File Size");

    // An editor tool's order: the tool's texts, "PDF · scan" to "PDF · edited", whatever the tool.
    for (const auto tool : {navigation::EditorTool::signature, navigation::EditorTool::paperSize}) {
        // An editor tool goes through its own overload of workOrder, where input and output are
        // fixed and the title comes from the tool.
        const kit::WorkOrder order = kit::workOrder(tool);
        EXPECT_EQ(order.title, navigation::title(tool));
        EXPECT_EQ(order.input, "PDF \u00b7 scan");
        EXPECT_EQ(order.output, "PDF \u00b7 edited");
    }
}

TEST(ToolFlowKindTest, TitlesDescriptionsAndSymbolsFollowTheKind)
{
    EXPECT_EQ(navigation::title(ToolFlowKind::split), "Extract Pages");
    EXPECT_EQ(navigation::subtitle(ToolFlowKind::watermark), "Stamp text across the pages, and control how it looks.");
    EXPECT_EQ(navigation::symbol(ToolFlowKind::toPowerPoint), "rectangle.on.rectangle.angled");
    EXPECT_EQ(navigation::title(ToolFlowKind::blankDocument), "Create a PDF");
}

TEST(FlowControlsTest, TheMetaLineCountsPagesInTheRightForm)
{
    struct Case {
        std::int64_t pages;
        const char* start;
    };
    // One page and two pages are the two sides of the singular rule; both must be followed by the
    // separator.
    for (const Case c : {Case{1, "1 page \u00b7 "}, Case{2, "2 pages \u00b7 "}}) {
        auto document = app::test::document("A.pdf");
        document.pageCount = c.pages;
        document.byteCount = 2048;
        const std::string line = kit::documentMetaLine(document);
        // A position of 0 from rfind with start 0 means the line begins with this text. The size
        // wording after it is left open, and the next check asks just for something to be there.
        EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
        EXPECT_GT(line.size(), std::string(c.start).size()) << "the size follows";
    }
    // With a page count of 0 the line leaves the pages out altogether instead of saying "0 pages".
    auto uncounted = app::test::document("Locked with a password.pdf");
    uncounted.pageCount = 0;
    uncounted.byteCount = 2048;
    EXPECT_EQ(kit::documentMetaLine(uncounted).find("page"), std::string::npos) << kit::documentMetaLine(uncounted);
}

TEST(AllDocumentsSheetTest, NarrowsByNameOnlyIgnoringCaseAndTheSpacesAround)
{
    const std::vector<storage::StoredDocument> all{app::test::document("Tax Return.pdf"),
                                                   app::test::document("Work/receipt.pdf"),
                                                   app::test::document("Café menu.pdf"),
                                                   app::test::document("Return ticket.pdf")};
    struct Case {
        const char* name;
        const char* query;
        std::vector<std::string> want;
    };
    // The query "x r" matches across the gap in "Tax Return", so inner spaces are part of the
    // search, while "work" finds nothing because it occurs in a folder name and not in a
    // document's name.
    const Case cases[] = {
        {"spaces only: everything, in order", "   ", {"Tax Return.pdf", "Work/receipt.pdf", "Café menu.pdf",
                                                      "Return ticket.pdf"}},
        {"lower case finds capitals anywhere", "return", {"Tax Return.pdf", "Return ticket.pdf"}},
        {"spaces around are ignored", "  return\t", {"Tax Return.pdf", "Return ticket.pdf"}},
        {"spaces inside count", "x r", {"Tax Return.pdf"}},
        {"accents count", "cafe", {}},
        {"the accented letter finds it", "CAFÉ", {"Café menu.pdf"}},
        {"the folder is not searched", "work", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const auto& document : kit::documentsMatching(all, c.query))
            got.push_back(document.relativePath);
        EXPECT_EQ(got, c.want);
    }

    std::vector<std::string> chosen;
    kit::AllDocumentsSheet sheet([&](const storage::StoredDocument& d) { chosen.push_back(d.relativePath); });
    sheet.setDocuments(all);
    // Counts removals to tell a real narrowing from a list that was rebuilt to the same rows.
    QSignalSpy removed(&sheet.rows(), &QAbstractItemModel::rowsRemoved);
    sheet.setQuery(QStringLiteral("ticket"));
    const auto narrowed = removed.count();
    EXPECT_GT(narrowed, 0);
    // The added space is trimmed, so the result is the same single row and the model must stay
    // silent.
    sheet.setQuery(QStringLiteral("ticket "));
    EXPECT_EQ(removed.count(), narrowed) << "the same rows are no change";
    ASSERT_EQ(sheet.rows().count(), 1);
    EXPECT_EQ(sheet.rows().data(sheet.rows().index(0), kit::DocumentListModel::relativePathRole).toString(),
              QStringLiteral("Return ticket.pdf"));
    // One row is left, so row 1 is out of range and must report nothing; row 0 then reports the
    // document of the narrowed list, not the first of the full one.
    sheet.choose(1);
    sheet.choose(0);
    EXPECT_EQ(chosen, std::vector<std::string>{"Return ticket.pdf"});
    sheet.setDocuments({});
    EXPECT_EQ(sheet.rows().count(), 0);
}

TEST(CompressionSavingsTest, TheCardSaysWhatTheMeasureSaves)
{
    struct Case {
        const char* name;
        std::int64_t source;
        std::optional<std::int64_t> estimate;
        double bar;
        std::optional<std::string> lineEnd;
        bool saves;
    };
    // Saving 359999 of 1000000 bytes is 35.9999 %, shown as 35 because the fraction is cut, not
    // rounded. An estimate of 1 byte would give a bar of 0.000001, so the bar is held at 0.02, and
    // its 99.9999 % reads 99 and not 100. A source of 0 bytes has no percentage, hence no line.
    const Case cases[] = {
        {"not measured yet: full bar, no line", 1000, std::nullopt, 1, std::nullopt, false},
        {"cut toward zero: 35.9999 % reads 35", 1000000, 640001, 0.640001, " smaller \u00b7 35% off", true},
        {"the same size", 5000, 5000, 1, "Already as small as it gets.", false},
        {"larger than the source", 5000, 7000, 1, "Already as small as it gets.", false},
        {"a source of 0 bytes", 0, 10, 1, std::nullopt, false},
        {"the bar keeps a sliver", 1000000, 1, 0.02, " smaller \u00b7 99% off", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto savings = compressionSavings(c.source, c.estimate);
        EXPECT_DOUBLE_EQ(savings.barFraction, c.bar);
        EXPECT_EQ(savings.saves, c.saves);
        // Stops the case when one side has a line and the other has none, because both are
        // dereferenced below.
        ASSERT_EQ(savings.line.has_value(), c.lineEnd.has_value());
        if (c.lineEnd) {
            const std::string& line = *savings.line;
            // Guards the subtraction in the next line, which would wrap around for a line shorter
            // than its expected end.
            ASSERT_GE(line.size(), c.lineEnd->size());
            EXPECT_EQ(line.substr(line.size() - c.lineEnd->size()), *c.lineEnd) << line;
        }
    }
    EXPECT_EQ(levelTitle(pdf::CompressionLevel::aggressive), "Aggressive");
}

}  // namespace
}  // namespace quillo::flows
