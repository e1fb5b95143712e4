/*
 * Checks the choice of documents to share. A ShareSelection gets the listed paths first, picks are
 * then toggled by document or by folder, and sizes arrive later through measure(). Marks and
 * counts follow from the listing and the picks alone, while byte totals and the documents handed
 * back depend on what was measured. A pick that is not listed is kept but not counted.
 */
#include "quillo/share/ShareSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quillo::share {
namespace {

// For a path without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path becomes
// the name. A larger hoursOld means an older document.
storage::StoredDocument doc(const std::string& path, std::int64_t bytes, int hoursOld)
{
    storage::StoredDocument document;
    document.relativePath = path;
    document.name = path.substr(path.rfind('/') + 1);
    document.byteCount = bytes;
    document.pageCount = 1;
    document.modified = foundation::Date() - std::chrono::hours(hoursOld);
    return document;
}

// As the store measures them; listed by path, in name order.
std::vector<storage::StoredDocument> records()
{
    // Each size is double the next smaller one, so a total tells which documents are in it: 2400
    // can only be 800 + 1600. The ages all differ, which makes newest-first order unambiguous.
    return {doc("A.pdf", 100, 1), doc("Nested/Inner/D.pdf", 800, 4), doc("Work/B.pdf", 200, 2),
            doc("Work/Deep/C.pdf", 400, 3), doc("Workshop/E.pdf", 1600, 5)};
}

// Keeps the order of the documents, so the tests can compare order as well as content.
std::vector<std::string> paths(const std::vector<storage::StoredDocument>& documents)
{
    std::vector<std::string> out;
    for (const auto& document : documents)
        out.push_back(document.relativePath);
    return out;
}

// Listed, with every pick measured as the picker does after each change.
class Measuring {
public:
    Measuring() { selection.setDocuments(paths(records())); }
    void measurePicks()
    {
        // measure() gets both the paths asked for and the records found, which is how a document
        // that was asked for but is gone can be told from one not yet measured.
        const auto asked = selection.unmeasuredPicks();
        std::vector<storage::StoredDocument> found;
        for (const auto& record : records())
            if (std::find(asked.begin(), asked.end(), record.relativePath) != asked.end())
                found.push_back(record);
        selection.measure(asked, found);
    }
    ShareSelection selection;
};

TEST(ShareSelection, FolderCountsAndMarksFollowEveryToggle)
{
    using Mark = ShareSelection::Mark;
    Measuring measuring;
    ShareSelection& selection = measuring.selection;
    // The steps build on each other. Work holds B (200) and Deep/C (400): with only C chosen it is
    // marked some, so toggling it chooses both, 600 bytes, and toggling again clears both.
    // Workshop/E then adds 1600 without marking Work, Nested adds 800 for 2400, and the unlisted
    // path changes nothing.
    struct Step {
        const char* name;
        const char* folder;  // toggled when set
        const char* document;
        Mark work;
        Mark deep;
        std::size_t count;
        std::int64_t bytes;
    } steps[] = {
        {"deep_document_marks_its_parents_some", nullptr, "Work/Deep/C.pdf", Mark::some, Mark::all, 1, 400},
        {"some_chosen_folder_chooses_all", "Work", nullptr, Mark::all, Mark::all, 2, 600},
        {"all_chosen_folder_clears_all", "Work", nullptr, Mark::none, Mark::none, 0, 0},
        {"folder_name_prefix_is_not_a_parent", nullptr, "Workshop/E.pdf", Mark::none, Mark::none, 1, 1600},
        {"documents_only_deeper_down_count", "Nested", nullptr, Mark::none, Mark::none, 2, 2400},
        {"unlisted_path_counts_nowhere", nullptr, "Gone.pdf", Mark::none, Mark::none, 2, 2400},
    };
    for (const auto& step : steps) {
        // Each step sets either the folder or the document; the other is null.
        if (step.folder)
            selection.toggleFolder(step.folder);
        else
            selection.toggleDocument(step.document);
        EXPECT_EQ(selection.mark("Work"), step.work) << step.name;
        EXPECT_EQ(selection.mark("Work/Deep"), step.deep) << step.name;
        EXPECT_EQ(selection.pickedCount(), step.count) << step.name;
        // Marks and count are checked before measuring, because they must be right without sizes;
        // the byte total needs them.
        measuring.measurePicks();
        EXPECT_EQ(selection.pickedBytes(), step.bytes) << step.name;
    }
    // Counts at any depth: Work/B.pdf and Work/Deep/C.pdf make two, and Workshop/E.pdf is not
    // among them.
    EXPECT_EQ(selection.documentsUnder("Work"), 2u);
    EXPECT_EQ(selection.documentsUnder("Nested"), 1u);
    EXPECT_EQ(selection.documentsUnder("Empty"), 0u);
    EXPECT_EQ(selection.mark("Empty"), Mark::none) << "a folder with nothing under it is never all chosen";
    EXPECT_EQ(selection.mark("Nested"), Mark::all);
    EXPECT_TRUE(selection.isPicked("Gone.pdf")) << "kept in the set";
    EXPECT_EQ(paths(selection.pickedDocuments()), (std::vector<std::string>{"Nested/Inner/D.pdf", "Workshop/E.pdf"}));
}

TEST(ShareSelection, PickedDocumentsAreNewestFirstAndOnlyListedOnes)
{
    ShareSelection selection;
    // Picks may come before the listing. They are kept, and count once their paths are listed.
    selection.setPicked({"Work/Deep/C.pdf", "Locked/Secret.pdf", "A.pdf"});
    EXPECT_EQ(selection.pickedCount(), 0u) << "nothing is listed yet";
    selection.setDocuments(paths(records()));
    EXPECT_EQ(selection.pickedCount(), 2u);
    EXPECT_EQ(selection.pickedBytes(), 0) << "no size before the picks are measured";
    // The paths come in listing order, not in the order of the picks, and without the unlisted
    // one.
    EXPECT_EQ(selection.unmeasuredPicks(), (std::vector<std::string>{"A.pdf", "Work/Deep/C.pdf"}));
    // The record for the unlisted path must not count: the total below is 400 + 100 = 500, without
    // its 5 bytes.
    selection.measure({"A.pdf", "Work/Deep/C.pdf", "Locked/Secret.pdf"},
                      {records()[3], records()[0], doc("Locked/Secret.pdf", 5, 0)});
    EXPECT_TRUE(selection.unmeasuredPicks().empty());
    EXPECT_EQ(selection.pickedBytes(), 500);
    selection.toggleDocument("Work/B.pdf");
    // Only the new pick is asked for; the two measured before keep their sizes.
    EXPECT_EQ(selection.unmeasuredPicks(), std::vector<std::string>{"Work/B.pdf"});
    selection.measure({"Work/B.pdf"}, {records()[2]});
    EXPECT_EQ(paths(selection.pickedDocuments()), (std::vector<std::string>{"A.pdf", "Work/B.pdf", "Work/Deep/C.pdf"}))
        << "newest first whatever the order of choosing; the locked path drops out";
    // The unlisted path was still in the set, so this toggle takes it out, and the count of listed
    // picks stays at 3.
    selection.toggleDocument("Locked/Secret.pdf");
    EXPECT_EQ(selection.pickedCount(), 3u);
    EXPECT_FALSE(selection.isPicked("Locked/Secret.pdf"));
}

TEST(ShareSelection, DocumentGoneBeforeMeasuringCountsButIsNeverHandedBack)
{
    Measuring measuring;
    ShareSelection& selection = measuring.selection;
    selection.toggleFolder("Work");
    // Both paths were asked for and only C was found, so B is settled as gone: it still counts as
    // a pick but adds no bytes.
    selection.measure({"Work/B.pdf", "Work/Deep/C.pdf"}, {records()[3]});
    EXPECT_TRUE(selection.unmeasuredPicks().empty()) << "a gone document is not asked for again";
    EXPECT_EQ(selection.pickedCount(), 2u);
    EXPECT_EQ(selection.pickedBytes(), 400);
    EXPECT_EQ(paths(selection.pickedDocuments()), std::vector<std::string>{"Work/Deep/C.pdf"});
    // Both documents are still picked, the gone one included, so the folder counts as all chosen
    // and the toggle clears it.
    selection.toggleFolder("Work");
    EXPECT_EQ(selection.pickedBytes(), 0);
    // Setting a listing drops earlier measurements even when the paths are the same, so B can be
    // found again if it has come back.
    selection.setDocuments(paths(records()));
    selection.toggleDocument("Work/B.pdf");
    EXPECT_EQ(selection.unmeasuredPicks(), std::vector<std::string>{"Work/B.pdf"}) << "a new listing measures afresh";
}

TEST(ShareSelection, Texts)
{
    // The texts are made as the table is built. Zero reads differently in each place: "Nothing
    // chosen" for picks, "Empty" for a folder and "0 pages" for pages. The singular is for exactly
    // one.
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    } cases[] = {
        {"none_chosen", chosenCountText(0), "Nothing chosen"},
        {"one_chosen", chosenCountText(1), "1 document"},
        {"two_chosen", chosenCountText(2), "2 documents"},
        {"empty_folder", folderCountText(0), "Empty"},
        {"folder_of_one", folderCountText(1), "1 document"},
        {"one_page", sharePagesText(1), "1 page"},
        {"no_pages", sharePagesText(0), "0 pages"},
        {"pages", sharePagesText(12), "12 pages"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace quillo::share
