// The app killed at each step of an editor save: the next session finds the
// old document with its items or the new one with its items, and either way
// the untouched original the items lie on.

#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/FaultPoint.h"
#include "platform/foundation/Files.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace quillo::editor::test {
namespace {

namespace files = foundation::files;

bool shows(const std::filesystem::path& file, const std::string& word)
{
    const auto words = pdf::test::toolWords(file, 1);
    return std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.text == word; });
}

using SaveCrashTest = EditorTest;

TEST_F(SaveCrashTest, AKillAtAnyStepOfASaveKeepsTheOriginalAndItsItems)
{
    for (const char* step : {"editor.written", "editor.recorded", "editor.replaced"}) {
        SCOPED_TRACE(step);
        const auto document = makeDocument(std::string("Letter ") + step, std::vector<std::string>{"Dear reader"});
        {
            auto first = open(document);
            first->commit({textItem("Draft", {0.5, 0.3})}, 0);
            syncWait(first->document().save());
            ASSERT_FALSE(first->errorMessage()) << *first->errorMessage();
        }
        auto before = open(document);
        const std::string original = files::readFile(*before->originalURL());
        const std::string oldFile = files::readFile(libraryFile(document));
        before.reset();

        ::setenv("QUILLO_FAULT_POINT", step, 1);
        const auto killed = quillo::test::runTool({EDITOR_SAVE_TOOL, document.relativePath});
        ::unsetenv("QUILLO_FAULT_POINT");
        ASSERT_EQ(killed.exitCode, foundation::kFaultPointExitCode) << killed.output;

        auto after = open(document);
        ASSERT_TRUE(after->originalURL());
        EXPECT_EQ(files::readFile(*after->originalURL()), original) << "the untouched original is kept";
        const auto file = libraryFile(document);
        EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", file.string()}).exitCode, 0);
        const bool replaced = files::readFile(file) != oldFile;
        EXPECT_EQ(replaced, std::string(step) == "editor.replaced");
        // The items are those the file holds: the old one alone, or both.
        ASSERT_EQ(after->items(0).size(), replaced ? 2u : 1u);
        EXPECT_TRUE(shows(file, "Draft"));
        EXPECT_EQ(shows(file, "Approved"), replaced);

        // And the next save from there draws each item once, on the original.
        syncWait(after->document().save());
        ASSERT_FALSE(after->errorMessage()) << *after->errorMessage();
        EXPECT_EQ(pdf::test::toolWords(file, 1).size(), pdf::test::toolWords(*after->originalURL(), 1).size()
                                                              + (replaced ? 2u : 1u));
    }
}

}  // namespace
}  // namespace quillo::editor::test
