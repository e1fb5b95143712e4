#include "quillo/share/ShareSelection.h"

#include <gtest/gtest.h>

namespace quillo::share {
namespace {

storage::StoredDocument doc(const std::string& path, std::int64_t bytes, std::int64_t pages = 1)
{
    storage::StoredDocument document;
    document.relativePath = path;
    document.name = path.substr(path.rfind('/') + 1);
    document.byteCount = bytes;
    document.pageCount = pages;
    return document;
}

// Newest first, as the store lists them.
std::vector<storage::StoredDocument> library()
{
    return {doc("A.pdf", 100), doc("Work/B.pdf", 200), doc("Work/Deep/C.pdf", 400), doc("Nested/Inner/D.pdf", 800),
            doc("Workshop/E.pdf", 1600)};
}

std::vector<std::string> paths(const std::vector<storage::StoredDocument>& documents)
{
    std::vector<std::string> out;
    for (const auto& document : documents)
        out.push_back(document.relativePath);
    return out;
}

TEST(ShareSelection, FolderCountsAndMarksFollowEveryToggle)
{
    using Mark = ShareSelection::Mark;
    ShareSelection selection;
    selection.setDocuments(library());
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
        if (step.folder)
            selection.toggleFolder(step.folder);
        else
            selection.toggleDocument(step.document);
        EXPECT_EQ(selection.mark("Work"), step.work) << step.name;
        EXPECT_EQ(selection.mark("Work/Deep"), step.deep) << step.name;
        EXPECT_EQ(selection.pickedCount(), step.count) << step.name;
        EXPECT_EQ(selection.pickedBytes(), step.bytes) << step.name;
    }
    EXPECT_EQ(selection.documentsUnder("Work"), 2u);
    EXPECT_EQ(selection.documentsUnder("Nested"), 1u);
    EXPECT_EQ(selection.documentsUnder("Empty"), 0u);
    EXPECT_EQ(selection.mark("Empty"), Mark::none) << "a folder with nothing under it is never all chosen";
    EXPECT_EQ(selection.mark("Nested"), Mark::all);
    EXPECT_TRUE(selection.isPicked("Gone.pdf")) << "kept in the set";
    EXPECT_EQ(paths(selection.pickedDocuments()), (std::vector<std::string>{"Nested/Inner/D.pdf", "Workshop/E.pdf"}));
}

TEST(ShareSelection, PickedDocumentsKeepTheListOrderAndOnlyListedOnes)
{
    ShareSelection selection;
    selection.setPicked({"Work/Deep/C.pdf", "Locked/Secret.pdf", "A.pdf"});
    EXPECT_EQ(selection.pickedCount(), 0u) << "nothing is listed yet";
    selection.setDocuments(library());
    EXPECT_EQ(selection.pickedCount(), 2u);
    EXPECT_EQ(selection.pickedBytes(), 500);
    EXPECT_EQ(paths(selection.pickedDocuments()), (std::vector<std::string>{"A.pdf", "Work/Deep/C.pdf"}))
        << "newest first whatever the order of choosing; the locked path drops out";
    selection.toggleDocument("Locked/Secret.pdf");
    EXPECT_EQ(selection.pickedCount(), 2u);
    EXPECT_FALSE(selection.isPicked("Locked/Secret.pdf"));
}

TEST(ShareSelection, Texts)
{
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
