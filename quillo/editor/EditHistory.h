#pragma once

#include "quillo/editor/EditorTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::editor {

// The steps undo can take back and redo can do again, newest last, and the
// labels of the steps undo can take back (the history sheet's), which
// follow the undo stack step for step. A step taken back goes to the other
// stack as the caller makes it of the state it leaves. Plain data: whoever
// holds it tells the change.
class EditHistory {
public:
    // What a step taken from one stack leaves on the other: the state the
    // change undid or redid, under the step's label.
    using Counterpart = std::function<UndoStep(const UndoStep& taken)>;

    const std::vector<UndoStep>& undoStack() const { return m_undo; }
    const std::vector<UndoStep>& redoStack() const { return m_redo; }
    const std::vector<std::string>& labels() const { return m_labels; }

    // A new step to take back, labelled in the history. The redo stack is
    // left alone: the caller empties it (clearRedo) once the change is made.
    void push(UndoStep step);
    // The newest step undo can take back; only when there is one.
    UndoStep& newest() { return m_undo.back(); }
    void clearRedo() { m_redo.clear(); }
    // Takes the newest step back, leaving its counterpart to redo; none when
    // there is nothing to take back.
    std::optional<UndoStep> undo(const Counterpart& counterpart);
    // Does the newest step taken back again, leaving its counterpart to undo.
    std::optional<UndoStep> redo(const Counterpart& counterpart);
    // Every step's pages through `map` (the pages moved in the document).
    void remapPages(const std::function<EditorPages(const EditorPages&)>& map);

private:
    std::vector<UndoStep> m_undo;
    std::vector<UndoStep> m_redo;
    std::vector<std::string> m_labels;
};

}  // namespace quillo::editor
