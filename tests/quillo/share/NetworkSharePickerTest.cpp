/*
 * Runs NetworkSharePicker and its PickerLevel objects over real PDF files, without any view. A
 * test writes the library first, then makePicker builds and loads the picker, and level opens and
 * loads one folder of it. The levels of one picker share its choice, so a toggle in one shows in
 * the marks of another and in the picker's texts. What share() hands over arrives through a
 * callback that records the paths in handedBack_.
 */
#include "quillo/share/NetworkSharePicker.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Formatters.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/LibraryHomeTest.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quillo::share {
namespace {

namespace files = foundation::files;

class SharePickerTest : public test::LibraryHomeTest {
protected:

    // A one-page PDF (or a damaged file, counted as 0 pages), `age` hours old.
    void write(const std::string& path, int age, bool damaged = false)
    {
        const auto file = files_.documentsURL() / path;
        // Parent folders are made here, so a nested path such as "Work/Deep/C.pdf" needs no setup
        // of its own.
        std::filesystem::create_directories(file.parent_path());
        if (damaged)
            files::writeFileAtomically(file, std::string("%PDF-1.4 no objects"));
        else
            test::pdf::writeTextPDF(file, std::vector<std::string>{path});
        // The time is set after the write, because writing the file stamps it with the present. A
        // larger age means an older document: A.pdf at 1 hour comes before D.pdf at 6 hours when
        // the newest is first.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(age));
    }
    void lock(const std::string& folder)
    {
        // The folder is created here too, so lock also works on a path that no document was
        // written to. The marker itself is an empty file.
        std::filesystem::create_directories(files_.documentsURL() / folder);
        files::writeFileAtomically(files_.documentsURL() / folder / ".locked", std::string());
    }

    // The library of the chooser's edge cases: nested, empty and locked folders and the vault.
    void writeLibrary()
    {
        // The ages run from 1 to 8 hours without a repeat, so no two documents tie and an order by
        // date has exactly one right answer.
        write("A.pdf", 1);
        write("Zero.pdf", 2, true);
        write("Work/B.pdf", 3);
        write("Work/Deep/C.pdf", 4);
        write("Work/Private/S.pdf", 5);
        lock("Work/Private");
        write("Nested/Inner/D.pdf", 6);
        std::filesystem::create_directories(files_.documentsURL() / "Empty");
        write("Locked/V.pdf", 7);  // the vault, here without its marker
        write("Secret/X.pdf", 8);
        lock("Secret");
    }

    std::unique_ptr<NetworkSharePicker> makePicker(std::set<std::string> preselected = {})
    {
        auto picker = std::make_unique<NetworkSharePicker>(
            store_, std::move(preselected), [this](std::vector<storage::StoredDocument> chosen) {
                // Each call adds a new inner list before any path goes in. The size of handedBack_
                // therefore counts the calls, and a call with no documents would still be seen.
                handedBack_.push_back({});
                for (const auto& document : chosen)
                    handedBack_.back().push_back(document.relativePath);
            });
        // The load is finished before the picker is returned, so a test can read counts and marks
        // at once.
        concurrency::syncWait(picker->load());
        return picker;
    }
    PickerLevel& level(NetworkSharePicker& picker, const char* folder)
    {
        auto* level = qobject_cast<PickerLevel*>(picker.makeLevel(QString::fromUtf8(folder)));
        concurrency::syncWait(level->load());
        return *level;
    }
    static concurrency::MainExecutor& main() { return concurrency::MainExecutor::shared(); }
    static std::vector<QString> column(ShareRows* rows, const QByteArray& role)
    {
        // Values are collected from the top row down, so comparing the result checks the order and
        // the number of rows as well as their content.
        std::vector<QString> values;
        for (int i = 0; i < rows->rowCount(); ++i)
            values.push_back(rows->value(i, role).toString());
        return values;
    }
    // The folder row's value of `role`.
    static QVariant folder(PickerLevel& level, const char* path, const QByteArray& role)
    {
        // The row is looked up by its path, so the check does not depend on the sort order. A path
        // without a row gives an invalid QVariant.
        for (int i = 0; i < level.folders()->rowCount(); ++i)
            if (level.folders()->value(i, "path") == QString::fromUtf8(path))
                return level.folders()->value(i, role);
        return {};
    }

    std::vector<std::vector<std::string>> handedBack_;
};

TEST_F(SharePickerTest, EmptyLibraryShowsNothingAndCannotShare)
{
    // Gone.pdf is preselected but was never written. A remembered path alone must not count as a
    // choice, so the bar stays empty and sharing stays off.
    auto picker = makePicker({"Gone.pdf"});
    PickerLevel& root = level(*picker, "");
    EXPECT_FALSE(root.hasFolders());
    EXPECT_FALSE(root.hasDocuments());
    EXPECT_EQ(root.title(), "Choose what to share");
    EXPECT_EQ(picker->countText(), "Nothing chosen");
    EXPECT_EQ(picker->sizeText(), "");
    EXPECT_FALSE(picker->canShare());
}

TEST_F(SharePickerTest, LevelsListOnlyUnlockedFoldersWithTheirCountsAndMarks)
{
    writeLibrary();
    auto picker = makePicker();
    PickerLevel& root = level(*picker, "");
    // Locked has no marker in this library and Secret has one, so the two missing rows check two
    // separate rules.
    EXPECT_EQ(column(root.folders(), "name"), (std::vector<QString>{"Empty", "Nested", "Work"}))
        << "the vault and a marked folder are never rows";
    EXPECT_EQ(column(root.documents(), "path"), (std::vector<QString>{"A.pdf", "Zero.pdf"}));
    EXPECT_EQ(column(root.documents(), "pagesText"), (std::vector<QString>{"1 page", "0 pages"}));

    // Work counts B.pdf and Deep/C.pdf, which makes 2; S.pdf is left out because Private is
    // locked. Nested has one document, two levels down. Empty has none, so it cannot be toggled.
    struct Row {
        const char* path;
        const char* count;
        const char* mark;
        bool canToggle;
    } rows[] = {{"Empty", "Empty", "circle", false}, {"Nested", "1 document", "circle", true},
                {"Work", "2 documents", "circle", true}};
    for (const auto& row : rows) {
        EXPECT_EQ(folder(root, row.path, "countText"), row.count) << row.path;
        EXPECT_EQ(folder(root, row.path, "markSymbol"), row.mark) << row.path;
        EXPECT_EQ(folder(root, row.path, "canToggle"), row.canToggle) << row.path;
    }

    PickerLevel& work = level(*picker, "Work");
    EXPECT_EQ(work.title(), "Work");
    EXPECT_EQ(column(work.folders(), "name"), (std::vector<QString>{"Deep"})) << "a locked folder deeper down too";

    // A choice inside a sub-level shows on the parent's mark and in the bar.
    QSignalSpy tiles(work.documents(), &QAbstractItemModel::dataChanged);
    work.toggleDocument("Work/B.pdf");
    EXPECT_EQ(tiles.count(), 1) << "one tile changed";
    // One of the two documents counted under Work is chosen, so the folder shows the partial mark.
    // markOn is already true for a partial choice.
    EXPECT_EQ(folder(root, "Work", "markSymbol"), "minus.circle.fill");
    EXPECT_EQ(folder(root, "Work", "markOn"), true);
    EXPECT_EQ(picker->countText(), "1 document");
    // The size follows once the chosen document is read.
    const auto b = std::filesystem::file_size(files_.documentsURL() / "Work/B.pdf");
    const QString size = QString::fromStdString(foundation::formatByteCount(static_cast<std::int64_t>(b)));
    EXPECT_TRUE(main().runUntil([&] { return picker->sizeText() == size; }, std::chrono::seconds(60)))
        << picker->sizeText().toStdString();

    // Toggling a partly chosen folder completes it, here from 1 of 2 to 2 of 2. Toggling it again,
    // now that it is full, clears it.
    root.toggleFolder("Work");
    EXPECT_EQ(folder(root, "Work", "markSymbol"), "checkmark.circle.fill");
    EXPECT_EQ(picker->countText(), "2 documents");
    root.toggleFolder("Work");
    EXPECT_EQ(folder(root, "Work", "markSymbol"), "circle");
    EXPECT_EQ(picker->countText(), "Nothing chosen");

    // The toggle is called although canToggle is false for this row, so the model itself has to
    // cope with it.
    root.toggleFolder("Empty");
    EXPECT_EQ(picker->countText(), "Nothing chosen") << "a folder with nothing under it chooses nothing";
    root.toggleFolder("Nested");
    EXPECT_EQ(folder(root, "Nested", "markSymbol"), "checkmark.circle.fill") << "only deeper documents count";
    root.toggleFolder("Nested");
    EXPECT_EQ(picker->countText(), "Nothing chosen");
}

TEST_F(SharePickerTest, ShareHandsBackListedChoicesNewestFirst)
{
    writeLibrary();
    // The file is removed before the picker loads. Of the three preselected paths one is then gone
    // and one is in the vault, which leaves only C.pdf to count.
    std::filesystem::remove(files_.documentsURL() / "Work/B.pdf");
    auto picker = makePicker({"Work/B.pdf", "Locked/V.pdf", "Work/Deep/C.pdf"});
    EXPECT_EQ(picker->countText(), "1 document") << "the deleted and the vault's documents are not counted";
    // D.pdf is chosen before A.pdf, yet the expected order is A (1 hour), C (4 hours), D (6
    // hours), so the order of choosing cannot pass for the order by date.
    picker->toggleDocument("Nested/Inner/D.pdf");
    picker->toggleDocument("A.pdf");
    picker->share();
    ASSERT_TRUE(main().runUntil([&] { return !handedBack_.empty(); }, std::chrono::seconds(60)));
    // Work still queued after the first hand-back is run as well, so a second call would show up
    // in the size check below.
    main().runUntilIdle();
    ASSERT_EQ(handedBack_.size(), 1u) << "once per tap";
    EXPECT_EQ(handedBack_[0], (std::vector<std::string>{"A.pdf", "Work/Deep/C.pdf", "Nested/Inner/D.pdf"}));
}

TEST_F(SharePickerTest, UnreadableLevelShowsEmpty)
{
    writeLibrary();
    auto picker = makePicker();
    // Loading a folder that does not exist still finishes, and leaves a level without rows.
    PickerLevel& missing = level(*picker, "No such folder");
    EXPECT_FALSE(missing.hasFolders());
    EXPECT_FALSE(missing.hasDocuments());
    PickerLevel& escape = level(*picker, "../..");
    EXPECT_FALSE(escape.hasDocuments()) << "a path that leaves the library lists nothing";
}

}  // namespace
}  // namespace quillo::share
