/*
 * Holds the prompt's two values behind setters that signal only on a real change, and passes
 * confirming to the screen as a task.
 */
#include "quillo/library/NewFolderDraft.h"

#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"

namespace quillo::library {

NewFolderDraft::NewFolderDraft(LibraryScreenModel& screen) : QObject(&screen), m_screen(screen) {}

void NewFolderDraft::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit isShownChanged();
}

void NewFolderDraft::setName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit nameChanged();
}

void NewFolderDraft::request()
{
    setShown(true);
    m_screen.environment().play(Haptic::selection);
}

void NewFolderDraft::confirm()
{
    // Closes the prompt but leaves m_name as typed: createFolder() is given no name here.
    setShown(false);
    m_screen.start(m_screen.createFolder());
}

void NewFolderDraft::cancel()
{
    setName({});
    setShown(false);
}

}  // namespace quillo::library
