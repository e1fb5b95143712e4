#include "platform/foundation/Companions.h"

#include "platform/foundation/Log.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quillo::foundation {
namespace {

namespace fs = std::filesystem;

using CompanionsTest = test::HomeTest;

void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Where a program finds a file that ships with it, for the places a program
// runs from: an install's bin, a build tree, a build tree nested in another
// tree's folder (the nearest build's top wins), and a program that cannot
// tell where it is.
TEST_F(CompanionsTest, LooksBesideTheProgramThenInTheInstallThenInItsOwnBuildTree)
{
    const fs::path root = home();
    touch(root / "build" / "CMakeCache.txt");
    touch(root / "outer" / "CMakeCache.txt");
    touch(root / "outer" / "inner" / "CMakeCache.txt");
    struct Case {
        const char* name;
        fs::path program;
        std::vector<fs::path> expected;
    };
    const Case cases[] = {
        {"installed", root / "usr" / "bin" / "quillo",
         {root / "usr" / "bin" / "lib.so", root / "usr" / "lib" / "quillo" / "lib.so"}},
        {"in a build tree", root / "build" / "quillo" / "app" / "quillo",
         {root / "build" / "quillo" / "app" / "lib.so", root / "build" / "quillo" / "lib" / "quillo" / "lib.so",
          root / "build" / "platform" / "vision" / "lib.so"}},
        {"at a build tree's top", root / "build" / "quillo",
         {root / "build" / "lib.so", root / "lib" / "quillo" / "lib.so", root / "build" / "platform" / "vision" / "lib.so"}},
        {"in a nested build tree", root / "outer" / "inner" / "tests" / "roads" / "road_tests",
         {root / "outer" / "inner" / "tests" / "roads" / "lib.so",
          root / "outer" / "inner" / "tests" / "lib" / "quillo" / "lib.so",
          root / "outer" / "inner" / "platform" / "vision" / "lib.so"}},
        {"unknown", fs::path(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companionCandidates(c.program, "lib.so", fs::path("lib") / "quillo", fs::path("platform") / "vision"),
                  c.expected);
    }
}

TEST(Companions, TheRunningProgramIsThisTest)
{
    EXPECT_EQ(runningProgram().filename(), "foundation_tests");
}


// A module none of whose candidates opens, or whose file is no module (a
// file of text), gives nothing, and the log names the files tried, so that a
// program missing a part of its install says so instead of drawing nothing.
TEST_F(CompanionsTest, AModuleThatCannotBeLoadedGivesNothingAndIsLogged)
{
    struct Interface {};
    const fs::path text = home() / "lib" / "quillo" / "notamodule.so";
    touch(text);
    const std::vector<fs::path> candidates{home() / "missing.so", text};
    std::vector<std::string> warnings;
    setLogSink([&](LogLevel level, std::string_view, std::string_view message) {
        if (level == LogLevel::warning)
            warnings.emplace_back(message);
    });
    fs::path from = "unchanged";
    const Interface* loaded = loadModule<Interface>(candidates, "quillo_no_such_entry", 1, &from);
    setLogSink({});
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(from, "unchanged");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("quillo_no_such_entry"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(text.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("missing.so"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace quillo::foundation
