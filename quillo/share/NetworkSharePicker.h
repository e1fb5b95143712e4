#pragma once

#include "quillo/share/ShareRows.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "quillo/share/ShareSelection.h"
#endif

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillo::storage {
class DocumentStore;
}

namespace quillo::share {

class PickerLevel;

// The sheet in which the user chooses the documents the share server offers:
// every library document outside locked folders, walked folder by folder in
// levels of its own, with the chosen count and size in its bar. The whole
// list holds paths only; a chosen document's size and date are read when it
// is chosen, so the bar's size follows a moment later. "Share" hands the
// chosen documents back, newest first, once they are all read; closing it
// any other way hands back nothing. It never closes itself. Main thread only.
class NetworkSharePicker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY selectionChanged)
    // The chosen documents' size, "" while none is chosen.
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY selectionChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY selectionChanged)

public:
    using Done = std::function<void(std::vector<storage::StoredDocument>)>;

    NetworkSharePicker(storage::DocumentStore& store, std::set<std::string> preselected, Done onDone,
                       QObject* parent = nullptr);
    ~NetworkSharePicker() override;

    const ShareSelection& selection() const { return m_selection; }
    storage::DocumentStore& store() const { return m_store; }
    QString title() const;
    QString countText() const;
    QString sizeText() const;
    bool canShare() const { return m_selection.pickedCount() > 0; }

    // The whole list once per appearance, then the preselected paths (a
    // choice made before it finished is replaced), then their records.
    concurrency::Task<void> load();
    // Reads the records of the chosen documents not read yet.
    concurrency::Task<void> measureChoices();
    Q_INVOKABLE void appear();
    // The level of the folder ("" is the library root), owned by the picker:
    // one per folder, shown again when the user comes back to it.
    Q_INVOKABLE QObject* makeLevel(const QString& folderPath);
    // Hands the chosen documents back once their records are read.
    Q_INVOKABLE void share();

    void toggleDocument(const std::string& relativePath);
    void toggleFolder(const std::string& folderPath);

signals:
    void selectionChanged();
    // The whole list was loaded.
    void documentsChanged();

private:
    concurrency::Task<void> shareWhenMeasured();

    storage::DocumentStore& m_store;
    std::set<std::string> m_preselected;
    Done m_onDone;
    ShareSelection m_selection;
    std::map<std::string, PickerLevel*> m_levels;
    concurrency::TaskScope m_tasks;
};

// One folder of the chooser: its unlocked sub-folders with their marks and
// counts, and the documents directly inside it, as the picker's selection
// has them now. A level that cannot be listed shows as empty.
class PickerLevel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString folderPath READ folderPath CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // path, name, countText, markSymbol, markOn, canToggle
    Q_PROPERTY(quillo::share::ShareRows* folders READ folders CONSTANT)
    // path, name, pagesText, chosen
    Q_PROPERTY(quillo::share::ShareRows* documents READ documents CONSTANT)
    Q_PROPERTY(bool hasFolders READ hasFolders NOTIFY contentsChanged)
    Q_PROPERTY(bool hasDocuments READ hasDocuments NOTIFY contentsChanged)

public:
    PickerLevel(NetworkSharePicker& picker, std::string folderPath, QObject* parent = nullptr);
    ~PickerLevel() override;

    QString folderPath() const;
    QString title() const;
    ShareRows* folders() { return &m_folderRows; }
    ShareRows* documents() { return &m_documentRows; }
    bool hasFolders() const { return !m_folders.empty(); }
    bool hasDocuments() const { return !m_documents.empty(); }

    concurrency::Task<void> load();
    Q_INVOKABLE void appear();
    Q_INVOKABLE void toggleDocument(const QString& relativePath);
    Q_INVOKABLE void toggleFolder(const QString& folderPath);

signals:
    void contentsChanged();

private:
    void refreshRows();

    NetworkSharePicker& m_picker;
    std::string m_folderPath;
    std::vector<storage::Folder> m_folders;
    std::vector<storage::StoredDocument> m_documents;
    ShareRows m_folderRows;
    ShareRows m_documentRows;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::share
