/*
 * Exercises SignatureStore on real files in a test home. A signature is a single PNG file: its
 * name carries the id and its modification date the time of last use, so listing needs nothing but
 * the folder. A virtual clock supplies the dates, which lets the tests set the order exactly. The
 * later tests put foreign files, unknown ids and a blocked folder in the store's way.
 */
#include "quillo/storage/SignatureStore.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SignatureStoreTest : public quillo::test::HomeTest {
protected:
    template <class T>
    T wait(concurrency::Task<T> task)
    {
        // A task is moved, not copied, and this blocks until it has finished.
        return concurrency::syncWait(std::move(task));
    }

    std::vector<foundation::Uuid> idsOf(const std::vector<StoredSignature>& signatures)
    {
        std::vector<foundation::Uuid> ids;
        for (const auto& signature : signatures)
            ids.push_back(signature.id);
        return ids;
    }

    // The order of these three matters: members are initialised from top to bottom, and the store
    // is built from the other two.
    FileStore files = FileStore::fromEnvironment();
    concurrency::VirtualClock clock;
    SignatureStore store{files, clock};
};

TEST_F(SignatureStoreTest, KeepsEachSignatureAsAUuidNamedPngInTheHiddenFolder)
{
    EXPECT_TRUE(wait(store.all()).empty());
    EXPECT_EQ(wait(store.count()), 0);
    EXPECT_FALSE(fs::exists(store.folderURL())) << "listing creates nothing";

    // The bytes only begin like a PNG, so saving must not depend on decoding them. The hex escape
    // ends at the P, which is no hex digit.
    const auto saved = wait(store.save(bytes("\x89PNG first")));
    EXPECT_EQ(store.folderURL(), files.documentsURL() / ".signatures");
    const fs::path file = store.folderURL() / (saved.id.text() + ".png");
    ASSERT_TRUE(files::isRegularFile(file));
    EXPECT_EQ(files::readFile(file), "\x89PNG first") << "the bytes are kept unchanged";
    EXPECT_EQ(saved.lastUsed, clock.now());
    // The date on disk is what a later listing reads back, so it has to match the returned value
    // exactly.
    EXPECT_EQ(*files::modificationDate(file), saved.lastUsed);
    EXPECT_EQ(saved.id.text(), foundation::Uuid::parse(saved.id.text())->text());

    const auto listed = wait(store.all());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front(), saved) << "what is listed is what was saved";
}

TEST_F(SignatureStoreTest, ListsTheMostRecentlyUsedFirst)
{
    const auto a = wait(store.save(bytes("A")));
    // Without this step both files would carry the same date and their order would not be
    // determined.
    clock.advance(1s);
    const auto b = wait(store.save(bytes("B")));
    EXPECT_EQ(idsOf(wait(store.all())), (std::vector<foundation::Uuid>{b.id, a.id}));

    clock.advance(1s);
    // Moves the older signature to the front by its date alone; the count below shows that no copy
    // was made.
    wait(store.markUsed(a.id));
    const auto listed = wait(store.all());
    EXPECT_EQ(idsOf(listed), (std::vector<foundation::Uuid>{a.id, b.id}));
    EXPECT_EQ(listed.front().lastUsed, clock.now());
    EXPECT_EQ(wait(store.count()), 2);

    wait(store.deleteSignature(a.id));
    EXPECT_EQ(idsOf(wait(store.all())), (std::vector<foundation::Uuid>{b.id}));
}

TEST_F(SignatureStoreTest, LeavesOutFilesThatAreNotUuidNamedPngs)
{
    const auto kept = wait(store.save(bytes("kept")));
    const auto id = foundation::Uuid::random();
    struct Case {
        std::string name;
        const char* why;
    };
    // Three of these carry a valid id, so what rules them out is the extension: it must be exactly
    // ".png", although the id itself may be in either case.
    const std::vector<Case> others = {
        {"notes.png", "not a UUID"},
        {id.text() + ".PNG", "upper-case extension"},
        {id.text() + ".png.tmp", "another extension"},
        {id.text(), "no extension"},
    };
    for (const auto& c : others)
        files::writeFileAtomically(store.folderURL() / c.name, "x");
    // The link has a valid name and leads to a real signature, so just its being a link can keep
    // it out.
    fs::create_symlink(store.folderURL() / (kept.id.text() + ".png"),
                       store.folderURL() / (foundation::Uuid::random().text() + ".png"));
    // A lower-case UUID is still a UUID.
    const auto lower = foundation::Uuid::random();
    std::string lowerName = lower.text();
    // The parameter is unsigned because std::tolower is undefined for negative char values.
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), [](unsigned char c) { return std::tolower(c); });
    files::writeFileAtomically(store.folderURL() / (lowerName + ".png"), "lower");

    const auto listed = wait(store.all());
    EXPECT_EQ(listed.size(), 2u) << "the saved one and the lower-case one; no link";
    for (const auto& c : others) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(fs::exists(store.folderURL() / c.name)) << "never removed by the store";
    }
    const auto ids = idsOf(listed);
    // Compares ids, not file names, so the lower-case name must parse to the same id.
    EXPECT_NE(std::find(ids.begin(), ids.end(), lower), ids.end());
}

TEST_F(SignatureStoreTest, MarkingOrDeletingAnUnknownSignatureChangesNothing)
{
    const auto unknown = foundation::Uuid::random();
    wait(store.markUsed(unknown));
    wait(store.deleteSignature(unknown));
    EXPECT_FALSE(fs::exists(store.folderURL())) << "the folder is not created";

    const auto saved = wait(store.save(bytes("one")));
    // Asked again now that the folder exists, where a careless markUsed could create a file or
    // touch the wrong one.
    wait(store.markUsed(unknown));
    wait(store.deleteSignature(unknown));
    const auto listed = wait(store.all());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front(), saved);
}

TEST_F(SignatureStoreTest, ASaveFailsWhenTheFolderCannotBeMade)
{
    fs::create_directories(files.documentsURL());
    // A plain file takes the folder's name, so the directory cannot be created.
    files::writeFileAtomically(store.folderURL(), "a file in the way");
    EXPECT_THROW(wait(store.save(bytes("x"))), files::FileError);
    // Listing is milder than saving: with no folder to read it gives an empty list and does not
    // throw.
    EXPECT_TRUE(wait(store.all()).empty());
}

}  // namespace
}  // namespace quillo::storage
