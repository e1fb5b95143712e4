/*
 * Turns the folder paths sent by the views into operations of the Files screen, and holds the
 * unlock state those views show. Opening, locking and deleting look the path up in the screen's
 * listing first, while a drop passes its paths on; the screen's start() then runs the coroutine.
 * For an unlock, the screen's unlockAndOpen() writes its progress back through the setters here,
 * which signal only when a value really changes.
 */
#include "quillo/library/LibraryFolderActions.h"

#include "quillo/kit/AppLock.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"

#include <vector>

namespace quillo::library {

LibraryFolderActions::LibraryFolderActions(LibraryScreenModel& screen) : QObject(&screen), m_screen(screen) {}

void LibraryFolderActions::setUnlockingFolder(std::optional<std::string> path)
{
    // This path and the refused one share a signal because phase() is computed from both.
    if (m_unlockingFolder == path)
        return;
    m_unlockingFolder = std::move(path);
    emit unlockPhaseChanged();
}

void LibraryFolderActions::setRefusedFolder(std::optional<std::string> path)
{
    if (m_refusedFolder == path)
        return;
    m_refusedFolder = std::move(path);
    emit unlockPhaseChanged();
}

void LibraryFolderActions::setUnlockedDestination(std::optional<storage::Folder> folder)
{
    // Opening the same folder twice signals twice only if the destination was cleared in between.
    if (m_unlockedDestination == folder)
        return;
    m_unlockedDestination = std::move(folder);
    emit unlockedDestinationChanged();
}

void LibraryFolderActions::setUnlockProblem(const QString& problem)
{
    if (m_unlockProblem == problem)
        return;
    m_unlockProblem = problem;
    emit unlockProblemChanged();
}

QString LibraryFolderActions::unlockingFolderText() const
{
    return m_unlockingFolder ? QString::fromStdString(*m_unlockingFolder) : QString();
}

QString LibraryFolderActions::refusedFolderText() const
{
    return m_refusedFolder ? QString::fromStdString(*m_refusedFolder) : QString();
}

QVariantMap LibraryFolderActions::unlockedDestinationRow() const
{
    return m_unlockedDestination ? kit::folderRow(*m_unlockedDestination) : QVariantMap();
}

void LibraryFolderActions::tap(const QString& relativePath)
{
    // The path is looked up at the moment of the tap, so one that is no longer listed does
    // nothing.
    if (auto folder = m_screen.folderAt(relativePath))
        m_screen.start(m_screen.unlockAndOpen(*folder));
}

void LibraryFolderActions::toggleLock(const QString& relativePath)
{
    if (auto folder = m_screen.folderAt(relativePath); folder && !folder->isVault())
        m_screen.start(m_screen.toggleLock(*folder));
}

void LibraryFolderActions::remove(const QString& relativePath)
{
    if (auto folder = m_screen.folderAt(relativePath); folder && !folder->isVault())
        m_screen.start(m_screen.removeFolder(*folder));
}

void LibraryFolderActions::drop(const QStringList& relativePaths, const QString& toFolder)
{
    // The operation may still run after this call returns, so it gets strings of its own.
    std::vector<std::string> paths;
    for (const QString& path : relativePaths)
        paths.push_back(path.toStdString());
    m_screen.start(m_screen.moveDropped(std::move(paths), toFolder.toStdString()));
}

LibraryFolderActions::Phase LibraryFolderActions::phase(const QString& relativePath) const
{
    const std::string path = relativePath.toStdString();
    // An empty optional equals no string, not even "". Unlocking is tested first, so a folder
    // tapped again while its refusal still shows reads as Unlocking.
    if (m_unlockingFolder == path)
        return Unlocking;
    if (m_refusedFolder == path)
        return Refused;
    return Idle;
}

bool LibraryFolderActions::needsUnlock(const QString& relativePath) const
{
    const auto folder = m_screen.folderAt(relativePath);
    // An unlisted folder needs no unlock. The rest mirrors the test by which unlockAndOpen() opens
    // a folder without asking.
    return folder && folder->isLocked && !m_screen.environment().appLock().isUnlocked();
}

}  // namespace quillo::library
