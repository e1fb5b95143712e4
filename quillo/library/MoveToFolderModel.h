#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QVariantList>

#include <string>
#include <vector>

namespace quillo::library {

class LibraryEnvironment;

// The destinations the Move sheet offers: the library root, then every
// folder outside locked folders, parents before their children. The folder
// the documents already lie in is offered but disabled. Main thread only.
class MoveToFolderModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentFolder READ currentFolderText CONSTANT)
    Q_PROPERTY(bool rootEnabled READ rootEnabled CONSTANT)
    Q_PROPERTY(QVariantList options READ optionRows NOTIFY optionsChanged)

public:
    MoveToFolderModel(LibraryEnvironment& environment, std::string currentFolder, QObject* parent = nullptr);
    ~MoveToFolderModel() override;

    const std::vector<storage::Folder>& options() const { return m_options; }
    bool rootEnabled() const { return !m_currentFolder.empty(); }
    concurrency::Task<void> load();

    // The sheet came up: the folders are listed once.
    Q_INVOKABLE void appear();

    QString currentFolderText() const { return QString::fromStdString(m_currentFolder); }
    // Each row adds "enabled": false for the current folder.
    QVariantList optionRows() const;

signals:
    void optionsChanged();

private:
    LibraryEnvironment& m_environment;
    const std::string m_currentFolder;
    std::vector<storage::Folder> m_options;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
