/*
 * Holds the selection state and emits a signal only when a setter really changes something, while
 * the verbs pass the work on to the screen given at construction. The mode and the path set share
 * the one changed signal, and the move sheet has its own.
 */
#include "quillo/library/LibrarySelection.h"

#include "quillo/library/LibraryScreenModel.h"

#include "platform/foundation/Localized.h"

namespace quillo::library {

LibrarySelection::LibrarySelection(LibraryScreenModel& screen) : QObject(&screen), m_screen(screen) {}

void LibrarySelection::setSelecting(bool selecting)
{
    if (m_selecting == selecting)
        return;
    m_selecting = selecting;
    emit changed();
}

void LibrarySelection::setPaths(std::set<std::string> paths)
{
    if (m_paths == paths)
        return;
    m_paths = std::move(paths);
    emit changed();
}

void LibrarySelection::end()
{
    // With the mode on and three paths selected, changed is emitted twice. Clearing the paths
    // first makes showsBar false by the first of them.
    setPaths({});
    setSelecting(false);
}

void LibrarySelection::setMoving(bool moving)
{
    if (m_moving == moving)
        return;
    m_moving = moving;
    emit isMovingChanged();
}

QStringList LibrarySelection::pathList() const
{
    QStringList list;
    for (const auto& path : m_paths)
        list << QString::fromStdString(path);
    return list;
}

QString LibrarySelection::text() const
{
    return QString::fromStdString(
        foundation::localizedFormat("%lld selected", "%lld selected", static_cast<std::int64_t>(m_paths.size())));
}

void LibrarySelection::toggle() { m_screen.toggleSelecting(); }

void LibrarySelection::lock() { m_screen.start(m_screen.lockSelected()); }

void LibrarySelection::moveTo(const QString& folder)
{
    // The sheet is put away before the move starts, so isMoving is already false while it runs.
    setMoving(false);
    m_screen.start(m_screen.moveSelected(folder.toStdString()));
}

void LibrarySelection::combine() { m_screen.combine(); }

void LibrarySelection::remove() { m_screen.start(m_screen.deleteSelected()); }

}  // namespace quillo::library
