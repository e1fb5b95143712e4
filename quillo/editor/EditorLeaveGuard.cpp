/*
 * begin and end bracket one way out with a single flag, while saveUnsaved judges a save by asking
 * again whether unsaved changes remain.
 */
#include "quillo/editor/EditorLeaveGuard.h"

#include "quillo/editor/EditorSession.h"

namespace quillo::editor {

bool EditorLeaveGuard::begin()
{
    if (m_leaving || m_gone)
        return false;
    m_leaving = true;
    return true;
}

concurrency::Task<bool> EditorLeaveGuard::saveUnsaved()
{
    if (!m_session.hasUnsavedChanges())
        co_return true;
    co_await m_session.document().save();
    co_return !m_session.hasUnsavedChanges();
}

}  // namespace quillo::editor
