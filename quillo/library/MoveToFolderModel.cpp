/*
 * Loads the folders a document can be moved to and turns them into rows for the view. Calling
 * appear spawns the load, and optionsChanged tells the view to read the rows again.
 */
#include "quillo/library/MoveToFolderModel.h"

#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/storage/DocumentStore.h"

#include <exception>

namespace quillo::library {

MoveToFolderModel::MoveToFolderModel(LibraryEnvironment& environment, std::string currentFolder, QObject* parent)
    : QObject(parent), m_environment(environment), m_currentFolder(std::move(currentFolder))
{
}

MoveToFolderModel::~MoveToFolderModel() = default;

concurrency::Task<void> MoveToFolderModel::load()
{
    std::vector<storage::Folder> folders;
    try {
        folders = co_await m_environment.store().allFolders();
    } catch (const std::exception&) {
        // Only the root is offered then.
    }
    // An unchanged result emits nothing, while a failed load counts as an empty list and removes
    // options shown before.
    if (folders == m_options)
        co_return;
    m_options = std::move(folders);
    emit optionsChanged();
}

void MoveToFolderModel::appear() { m_tasks.spawn(load()); }

QVariantList MoveToFolderModel::optionRows() const
{
    QVariantList list;
    for (const auto& folder : m_options) {
        QVariantMap map = kit::folderRow(folder);
        // The current folder stays in the list but is marked as not enabled: from "Work", the
        // "Work" row is off and "Work/2023" is on.
        map.insert(QStringLiteral("enabled"), folder.relativePath != m_currentFolder);
        list.append(map);
    }
    return list;
}

}  // namespace quillo::library
