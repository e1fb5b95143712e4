#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace quillo::library {

class LibraryScreenModel;

// The "New Folder" prompt of one Files screen: whether it is up and the
// name typed so far. Confirming makes the folder in the screen's folder
// (a name of spaces alone makes none); either way the name is cleared.
// Made by its screen and ended with it. Main thread only.
class NewFolderDraft final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown WRITE setShown NOTIFY isShownChanged)
    Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY nameChanged)

public:
    explicit NewFolderDraft(LibraryScreenModel& screen);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    const std::string& name() const { return m_name; }
    void setName(std::string name);
    QString nameText() const { return QString::fromStdString(m_name); }
    void setNameText(const QString& name) { setName(name.toStdString()); }

    // The prompt comes up, with a tick.
    Q_INVOKABLE void request();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void isShownChanged();
    void nameChanged();

private:
    LibraryScreenModel& m_screen;
    bool m_shown = false;
    std::string m_name;
};

}  // namespace quillo::library
