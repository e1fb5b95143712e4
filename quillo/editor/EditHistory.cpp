/*
 * Undo and redo mirror each other: each takes the step off the back of its stack and puts the
 * caller's counterpart on the other.
 */
#include "quillo/editor/EditHistory.h"

namespace quillo::editor {

void EditHistory::push(UndoStep step)
{
    // Copied before the move below, which may empty `step.label`.
    m_labels.push_back(step.label);
    m_undo.push_back(std::move(step));
}

std::optional<UndoStep> EditHistory::undo(const Counterpart& counterpart)
{
    if (m_undo.empty())
        return std::nullopt;
    UndoStep step = std::move(m_undo.back());
    m_undo.pop_back();
    // With A then B done, undo leaves A here to undo and B's counterpart to redo.
    m_redo.push_back(counterpart(step));
    if (!m_labels.empty())
        m_labels.pop_back();
    return step;
}

std::optional<UndoStep> EditHistory::redo(const Counterpart& counterpart)
{
    if (m_redo.empty())
        return std::nullopt;
    UndoStep step = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(counterpart(step));
    m_labels.push_back(step.label);
    return step;
}

void EditHistory::remapPages(const std::function<EditorPages(const EditorPages&)>& map)
{
    for (auto& step : m_undo)
        step.pages = map(step.pages);
    for (auto& step : m_redo)
        step.pages = map(step.pages);
}

}  // namespace quillo::editor
