#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <set>
#include <string>

namespace quillo::library {

class LibraryScreenModel;

// The selection mode of one Files screen: whether it is on, the documents
// selected (by relative path) and the folder sheet a move asks for, with the
// verbs of the selection bar. Lock, move and delete are the screen's
// operations, run on what is selected, and each ends the selection. Made by
// its screen and ended with it. Main thread only.
class LibrarySelection final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSelecting READ isSelecting NOTIFY changed)
    Q_PROPERTY(QStringList paths READ pathList NOTIFY changed)
    // "3 selected".
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Selecting, with at least one document selected.
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY changed)
    // The folder sheet of "Move" is up.
    Q_PROPERTY(bool isMoving READ isMoving WRITE setMoving NOTIFY isMovingChanged)

public:
    explicit LibrarySelection(LibraryScreenModel& screen);

    bool isSelecting() const { return m_selecting; }
    const std::set<std::string>& paths() const { return m_paths; }
    bool contains(const std::string& relativePath) const { return m_paths.count(relativePath) > 0; }
    void setSelecting(bool selecting);
    void setPaths(std::set<std::string> paths);
    // Selecting ends with nothing selected.
    void end();
    bool isMoving() const { return m_moving; }
    void setMoving(bool moving);

    QStringList pathList() const;
    QString text() const;
    bool showsBar() const { return m_selecting && !m_paths.empty(); }

    // Selecting on or off (off drops what was selected), with a tick.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void lock();
    Q_INVOKABLE void moveTo(const QString& folder);
    // The merge flow, started with the library as it is.
    Q_INVOKABLE void combine();
    Q_INVOKABLE void remove();

signals:
    void changed();
    void isMovingChanged();

private:
    LibraryScreenModel& m_screen;
    bool m_selecting = false;
    std::set<std::string> m_paths;
    bool m_moving = false;
};

}  // namespace quillo::library
