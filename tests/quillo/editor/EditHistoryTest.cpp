/*
 * Checks the undo and redo stacks by themselves, with no document or session behind them. Undo and
 * redo each take a function that is handed the step being taken and returns its counterpart, which
 * then lands on the opposite stack. The tests give the counterpart a page count of its own, so
 * they can follow a state from one stack to the other. Empty stacks and a renumbering of pages
 * across both stacks are covered too.
 */
#include "quillo/editor/EditHistory.h"

#include <gtest/gtest.h>

namespace quillo::editor {
namespace {

// A step whose pages are told apart by the count of pages they hold.
UndoStep step(std::string label, int pages)
{
    // Keys run from 0 to pages - 1, so a count of 3 holds pages 0, 1 and 2; the remapping test
    // counts on these keys.
    EditorPages held;
    for (int page = 0; page < pages; ++page)
        held[page] = ItemList();
    return {std::move(label), std::move(held), std::nullopt};
}

std::vector<std::string> labelsOf(const std::vector<UndoStep>& steps)
{
    std::vector<std::string> out;
    for (const auto& s : steps)
        out.push_back(s.label);
    return out;
}

TEST(EditHistoryTest, StepsGoBackAndForthWithTheStateTheyLeave)
{
    EditHistory history;
    history.push(step("Text", 1));
    history.push(step("Shape", 2));
    EXPECT_EQ(history.labels(), (std::vector<std::string>{"Text", "Shape"}));

    // The counterpart is what the pages are now: three of them.
    const auto now = [](const UndoStep& taken) { return step(taken.label, 3); };
    const auto undone = history.undo(now);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->label, "Shape");
    EXPECT_EQ(undone->pages.size(), 2u) << "the pages before the change";
    EXPECT_EQ(history.labels(), (std::vector<std::string>{"Text"})) << "the labels follow the undo stack";
    ASSERT_EQ(history.redoStack().size(), 1u);
    EXPECT_EQ(history.redoStack().back().pages.size(), 3u) << "redo gives back the state the undo left";

    // The step handed in here is the three-page one that the undo put on the redo stack.
    const auto redone = history.redo([](const UndoStep& taken) { return step(taken.label, 2); });
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->pages.size(), 3u);
    EXPECT_EQ(labelsOf(history.undoStack()), (std::vector<std::string>{"Text", "Shape"}));
    EXPECT_EQ(history.labels(), labelsOf(history.undoStack()));
    EXPECT_TRUE(history.redoStack().empty());

    history.undo(now);
    history.push(step("Delete text", 1));
    EXPECT_EQ(history.redoStack().size(), 1u) << "a new step leaves redo to the caller";
    history.clearRedo();
    EXPECT_TRUE(history.redoStack().empty());
}

TEST(EditHistoryTest, NothingToTakeBackChangesNothing)
{
    EditHistory history;
    // The return type is spelled out because a bare {} gives the compiler nothing to deduce from.
    const auto never = [](const UndoStep&) -> UndoStep {
        ADD_FAILURE() << "no counterpart without a step";
        return {};
    };
    EXPECT_FALSE(history.undo(never));
    EXPECT_FALSE(history.redo(never));
    EXPECT_TRUE(history.labels().empty());
    EXPECT_TRUE(history.undoStack().empty());
    EXPECT_TRUE(history.redoStack().empty());
}

TEST(EditHistoryTest, RemappedPagesReachEveryStepOnBothStacks)
{
    EditHistory history;
    history.push(step("Text", 1));
    history.push(step("Shape", 2));
    history.undo([](const UndoStep& taken) { return step(taken.label, 3); });
    // The undo stack now holds page 0 and the redo stack pages 0 to 2, so adding 10 must give 10
    // as the first key there and 12 as the last here.
    history.remapPages([](const EditorPages& pages) {
        EditorPages moved;
        for (const auto& [page, items] : pages)
            moved[page + 10] = items;
        return moved;
    });
    EXPECT_EQ(history.undoStack().front().pages.begin()->first, 10);
    EXPECT_EQ(history.redoStack().front().pages.rbegin()->first, 12);
}

}  // namespace
}  // namespace quillo::editor
