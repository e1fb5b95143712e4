/*
 * Drives the document picker against a library folder on disk under the test's home. The picker
 * works on the fixture's store and reports through a callback that collects each document it hands
 * over. The tests load the list, import files from outside or choose a row, then compare the
 * collected documents, the list and the files. Loading and importing are tasks, so wait() runs
 * them to their end before anything is checked.
 */
#include "quillo/app/EditorDocumentPicker.h"

#include "tests/quillo/storage/LibraryFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::app {
namespace {

using storage::test::writeFile;

class EditorDocumentPickerTest : public storage::test::LibraryTest {
protected:
    // Writes a file beside the library, not in it, so that only an import can bring it in.
    std::filesystem::path outside(const std::string& name, const std::string& bytes)
    {
        const auto path = home() / "Downloads" / name;
        writeFile(path, bytes);
        return path;
    }

    // Declared before the picker, whose callback writes to it: members are destroyed in reverse
    // order, so the vector outlives the picker.
    std::vector<storage::StoredDocument> picked;
    EditorDocumentPicker picker{navigation::EditorTool::signature, store,
                                [this](const storage::StoredDocument& document) { picked.push_back(document); }};
};

TEST_F(EditorDocumentPickerTest, ListsTheLibraryNewestFirstWithoutTheVault)
{
    addPdf("Old.pdf");
    addPdf("Locked/Secret.pdf");
    // The marker file is what makes this folder the vault; its PDF lies in the library folder like
    // the others but must stay out of the list.
    writeFile(documents() / "Locked/.locked", "");
    addPdf("Work/New.pdf");
    // Files written moments apart could carry nearly equal times, so one is set back five hours to
    // make the order certain.
    std::filesystem::last_write_time(documents() / "Old.pdf",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(5));
    wait(picker.loadDocuments());
    std::vector<std::string> paths;
    for (const auto& document : picker.documents())
        paths.push_back(document.relativePath);
    EXPECT_EQ(paths, (std::vector<std::string>{"Work/New.pdf", "Old.pdf"}));
    EXPECT_EQ(picker.title(), QStringLiteral("Signature"));
}

TEST_F(EditorDocumentPickerTest, ABatchImportsInOrderAndOpensOnlyTheLast)
{
    const auto first = outside("First.pdf", storage::test::minimalPdf(1));
    const auto second = outside("Second.pdf", storage::test::minimalPdf(2));
    const auto third = outside("Third.pdf", storage::test::minimalPdf(3));
    wait(picker.importPicked({first, second, third}));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].name, "Third");
    EXPECT_EQ(picker.documents().size(), 3u);
    EXPECT_FALSE(picker.errorMessage());
}

TEST_F(EditorDocumentPickerTest, TheFirstFailureStopsTheBatchAndShowsItsText)
{
    const auto first = outside("First.pdf", storage::test::minimalPdf(1));
    const auto missing = home() / "Downloads" / "Missing.pdf";
    const auto third = outside("Third.pdf", storage::test::minimalPdf(1));
    // Watches from before the import, so a message that was set twice or cleared on the way would
    // raise the count above one.
    QSignalSpy error(&picker, &EditorDocumentPicker::errorMessageChanged);
    wait(picker.importPicked({first, missing, third}));
    EXPECT_TRUE(picked.empty());
    ASSERT_TRUE(picker.errorMessage());
    EXPECT_FALSE(picker.errorMessage()->empty());
    EXPECT_EQ(error.count(), 1);
    EXPECT_TRUE(picker.documents().empty()) << "the list is not reloaded after a failure";
    // A failed batch is not undone: what came before the failure stays in the library, and what
    // came after it is not imported.
    EXPECT_TRUE(std::filesystem::exists(documents() / "First.pdf"));
    EXPECT_FALSE(std::filesystem::exists(documents() / "Third.pdf"));
    picker.clearError();
    EXPECT_FALSE(picker.hasError());
}

TEST_F(EditorDocumentPickerTest, ChoosingARowPicksItsDocument)
{
    addPdf("A.pdf");
    wait(picker.loadDocuments());
    // The list has one row, so 0 is the only valid index; a row past the end and a negative one
    // must both be ignored.
    picker.choose(5);
    picker.choose(-1);
    EXPECT_TRUE(picked.empty());
    picker.choose(0);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].relativePath, "A.pdf");
}

}  // namespace
}  // namespace quillo::app
