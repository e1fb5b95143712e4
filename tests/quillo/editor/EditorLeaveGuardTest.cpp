/*
 * Checks the guard that stands between an open editor and leaving it. One way out may run at a
 * time: begin claims it, end gives it back, and after markGone begin refuses for good. Saving on
 * the way out is a coroutine-like task that the tests wait for.
 */
#include "quillo/editor/EditorLeaveGuard.h"

#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using EditorLeaveGuardTest = EditorTest;

TEST_F(EditorLeaveGuardTest, OneWayOutAtATimeAndNoneOnceGone)
{
    auto session = open(makeDocument("Guarded", std::vector<std::string>{"A"}));
    EditorLeaveGuard guard(*session);
    EXPECT_TRUE(guard.begin());
    EXPECT_TRUE(guard.isLeaving());
    EXPECT_FALSE(guard.begin()) << "a second way out while the first runs";
    guard.end();
    EXPECT_FALSE(guard.isLeaving());
    EXPECT_TRUE(guard.begin()) << "a way out that stayed lets the next one start";
    guard.end();
    guard.markGone();
    EXPECT_TRUE(guard.isGone());
    EXPECT_FALSE(guard.begin()) << "the editor has gone";
    EXPECT_FALSE(guard.isLeaving());
}

TEST_F(EditorLeaveGuardTest, UnsavedWorkIsSavedOnTheWayOut)
{
    auto session = open(makeDocument("Guarded", std::vector<std::string>{"A"}));
    EditorLeaveGuard guard(*session);
    EXPECT_TRUE(syncWait(guard.saveUnsaved())) << "nothing to save";

    session->commit({textItem("kept", {0.5, 0.5})}, 0);
    ASSERT_TRUE(session->hasUnsavedChanges());
    EXPECT_TRUE(syncWait(guard.saveUnsaved()));
    EXPECT_FALSE(session->hasUnsavedChanges());
    // Reads the text of page 1 from the library's file itself, so a session that merely forgot its
    // unsaved state would not pass.
    EXPECT_NE(pdf::test::toolPageText(libraryFile(session->stored()), 1).find("kept"), std::string::npos)
        << "the library file carries the item";
}

}  // namespace
}  // namespace quillo::editor::test
