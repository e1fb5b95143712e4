#pragma once

#include "platform/concurrency/Task.h"

namespace quillo::editor {

class EditorSession;

// The editor's ways out (back, a hand-off to another tool or to sharing, a
// delete): one at a time and none once the editor has gone, and the work
// kept safe on the way: a way out that saves first leaves only when nothing
// is left unsaved, so a failed save keeps the editor open with its error.
// Plain state on the main thread; the screen says when a way out ends (it
// may dismiss the editor right after, so nothing here waits for that).
class EditorLeaveGuard {
public:
    explicit EditorLeaveGuard(EditorSession& session) : m_session(session) { }

    // Starts a way out; false (and nothing started) while another runs or
    // once the editor has gone.
    bool begin();
    // The way out ended: it left, or it stays.
    void end() { m_leaving = false; }
    bool isLeaving() const { return m_leaving; }
    // The editor went: no way out starts again.
    void markGone() { m_gone = true; }
    bool isGone() const { return m_gone; }

    // Saves unsaved work; true when nothing is left unsaved (also when
    // nothing was), false when the save failed and its error shows.
    concurrency::Task<bool> saveUnsaved();

private:
    EditorSession& m_session;
    bool m_leaving = false;
    bool m_gone = false;
};

}  // namespace quillo::editor
