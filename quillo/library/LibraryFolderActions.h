#pragma once

#include "quillo/storage/StoredDocument.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>

namespace quillo::library {

class LibraryScreenModel;

// What a tap, a menu or a drop on one of a Files screen's folders does, and
// the unlock it may start: the folder being unlocked, the one just refused
// (its tab shakes), the folder to open once it is unlocked and why the vault
// could not be opened. Locking, deleting and dropping are the screen's
// operations. Made by its screen and ended with it. Main thread only.
class LibraryFolderActions final : public QObject {
    Q_OBJECT
    // The relative path of the folder being unlocked, "" for none.
    Q_PROPERTY(QString unlockingFolder READ unlockingFolderText NOTIFY unlockPhaseChanged)
    // The relative path of the folder just refused, "" for none.
    Q_PROPERTY(QString refusedFolder READ refusedFolderText NOTIFY unlockPhaseChanged)
    // The folder row (folderRow()) to open, an empty map for none.
    Q_PROPERTY(QVariantMap unlockedDestination READ unlockedDestinationRow NOTIFY unlockedDestinationChanged)
    // Why the vault could not be opened and how to mend it, "" for nothing to say.
    Q_PROPERTY(QString unlockProblem READ unlockProblem NOTIFY unlockProblemChanged)

public:
    // Where a folder stands in the unlock: its ring sweeps while unlocking,
    // its tab shakes once refused.
    enum Phase { Idle, Unlocking, Refused };
    Q_ENUM(Phase)

    explicit LibraryFolderActions(LibraryScreenModel& screen);

    const std::optional<std::string>& unlockingFolder() const { return m_unlockingFolder; }
    const std::optional<std::string>& refusedFolder() const { return m_refusedFolder; }
    const std::optional<storage::Folder>& unlockedDestination() const { return m_unlockedDestination; }
    const QString& unlockProblem() const { return m_unlockProblem; }
    void setUnlockingFolder(std::optional<std::string> path);
    void setRefusedFolder(std::optional<std::string> path);
    void setUnlockedDestination(std::optional<storage::Folder> folder);
    void setUnlockProblem(const QString& problem);

    QString unlockingFolderText() const;
    QString refusedFolderText() const;
    QVariantMap unlockedDestinationRow() const;

    // Opens the folder, through the app lock when it is locked.
    Q_INVOKABLE void tap(const QString& relativePath);
    // Locks or unlocks a folder other than the vault.
    Q_INVOKABLE void toggleLock(const QString& relativePath);
    // Deletes a folder other than the vault.
    Q_INVOKABLE void remove(const QString& relativePath);
    Q_INVOKABLE void drop(const QStringList& relativePaths, const QString& toFolder);
    Q_INVOKABLE void clearUnlockedDestination() { setUnlockedDestination(std::nullopt); }
    Q_INVOKABLE void dismissUnlockProblem() { setUnlockProblem(QString()); }
    // The folder's unlock phase; it changes with `unlockPhaseChanged`.
    Q_INVOKABLE Phase phase(const QString& relativePath) const;
    // Whether a tap on the folder asks the app lock first.
    Q_INVOKABLE bool needsUnlock(const QString& relativePath) const;

signals:
    void unlockPhaseChanged();
    void unlockedDestinationChanged();
    void unlockProblemChanged();

private:
    LibraryScreenModel& m_screen;
    std::optional<std::string> m_unlockingFolder;
    std::optional<std::string> m_refusedFolder;
    std::optional<storage::Folder> m_unlockedDestination;
    QString m_unlockProblem;
};

}  // namespace quillo::library
