/*
 * Checks how the pictures folder is chosen and how files are moved into it. The first two tests
 * cover the choice, from parsing user-dirs text to the order in which the sources are tried. The
 * others pass files from a work folder to a PhotoLibrary, then look at both ends: the names given
 * at the destination, and whether the sources are gone or, after a failure, still there.
 */
#include "platform/photos/PhotoLibrary.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::photos {
namespace {

namespace fs = std::filesystem;

TEST(PicturesFolderTest, ReadsTheUserDirsFileAsPlainText)
{
    const fs::path home = "/home/ada";
    struct Case {
        const char* name;
        const char* text;
        std::optional<fs::path> want;
    };
    // A nullopt means no usable entry. The quoted value has to be absolute or start with $HOME as
    // a whole path component: "$HOMEWORK/x" shares those first letters but must not turn into
    // /home/adaWORK/x.
    const Case cases[] = {
        {"below the home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", fs::path("/home/ada/Bilder")},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/photos\"\n", fs::path("/srv/photos")},
        {"comments and other folders", "# ours\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_PICTURES_DIR=\"$HOME/P\"\n",
         fs::path("/home/ada/P")},
        {"escapes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", fs::path("/home/ada/My \"Pics\"")},
        {"no shell: a command stays text", "XDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", std::nullopt},
        {"relative values are ignored", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        {"unquoted values are ignored", "XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
        {"an unterminated quote", "XDG_PICTURES_DIR=\"$HOME/Pic\n", std::nullopt},
        {"the last entry wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", fs::path("/home/ada/B")},
        {"$HOMEWORK is not the home", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picturesDirFromUserDirs(c.text, home), c.want);
    }
}

TEST(PicturesFolderTest, QuilloHomeThenTheUserDirsThenPictures)
{
    const test::TestHome home;
    const fs::path h = home.path();
    EXPECT_EQ(picturesFolder({std::string("/q"), h.string(), std::nullopt}), fs::path("/q/Pictures"));
    EXPECT_EQ(picturesFolder({std::nullopt, h.string(), std::nullopt}), h / "Pictures");
    fs::create_directories(h / "cfg");
    // The temporary stream closes at the end of this statement, so the entry is on disk before
    // picturesFolder looks for it. The folder is made first because ofstream creates none.
    std::ofstream(h / "cfg/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    EXPECT_EQ(picturesFolder({std::nullopt, h.string(), (h / "cfg").string()}), h / "Fotos");
    // With the config folder still given, Fotos shows that a rejected first value falls through to
    // the next source, not straight to Pictures.
    EXPECT_EQ(picturesFolder({std::string("relative"), h.string(), (h / "cfg").string()}), h / "Fotos")
        << "a relative QUILLO_HOME is ignored";
}

class PhotoLibraryTest : public test::HomeTest {
protected:
    // Each file holds its own name as content. A name can be used again once its file has been
    // moved away, which the duplicate name check relies on.
    fs::path scratch(const std::string& name)
    {
        fs::create_directories(home() / "work");
        const auto file = home() / "work" / name;
        std::ofstream(file) << name;
        return file;
    }
};

TEST_F(PhotoLibraryTest, MovesFilesInUnderUniqueVisibleNames)
{
    const PhotoLibrary library(home() / "Pictures" / "Quillo", home());
    EXPECT_EQ(library.displayName(), "~/Pictures/Quillo");
    const auto first = library.add({scratch("Doc page 1.png"), scratch(".hidden.png")});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], library.folder() / "Doc page 1.png");
    EXPECT_EQ(first[1], library.folder() / "hidden.png");
    const auto second = library.add({scratch("Doc page 1.png")});
    // The name is taken by the first add, so a number goes before the extension: "Doc page 1"
    // becomes "Doc page 1 2", the 1 being part of the original name.
    EXPECT_EQ(second.at(0), library.folder() / "Doc page 1 2.png");
    EXPECT_TRUE(fs::is_empty(home() / "work")) << "moved, not copied";
    EXPECT_EQ(PhotoLibrary("/elsewhere/Quillo", home()).displayName(), "/elsewhere/Quillo");
}

TEST_F(PhotoLibraryTest, AFolderThatCannotBeMadeMovesNothing)
{
    // A regular file named Pictures makes creating Pictures/Quillo fail whatever the user's
    // permissions.
    std::ofstream(home() / "Pictures") << "a file in the way";
    const PhotoLibrary library(home() / "Pictures" / "Quillo", home());
    const auto file = scratch("page.png");
    EXPECT_THROW(library.add({file}), foundation::files::FileError);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(PhotoLibraryTest, AFailedMovePutsTheEarlierFilesBack)
{
    const PhotoLibrary library(home() / "Pictures" / "Quillo", home());
    const auto first = scratch("one.png");
    // Order matters: the good file comes first, so the missing one fails after there is a move to
    // undo.
    EXPECT_THROW(library.add({first, home() / "work" / "missing.png"}), foundation::files::FileError);
    EXPECT_TRUE(fs::exists(first));
    // is_empty throws on a path that doesn't exist, so this also expects the library folder to
    // remain after the failure.
    EXPECT_TRUE(fs::is_empty(library.folder()));
}

}  // namespace
}  // namespace quillo::photos
