#include "quillo/library/DocumentListModel.h"

#include "quillo/library/DocumentRows.h"

#include <QVariantMap>

#include <algorithm>
#include <map>
#include <string>

namespace quillo::library {

namespace {

// The indices of the longest strictly increasing run (not necessarily
// contiguous) of `values`, in order: the rows that can stay where they are
// while the others are taken out and put back in their new places.
std::vector<std::size_t> longestIncreasing(const std::vector<std::size_t>& values)
{
    std::vector<std::size_t> tails;  // index into values of the smallest tail of each length
    std::vector<std::size_t> before(values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](std::size_t t, std::size_t v) { return values[t] < v; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<std::size_t> run;
    for (std::size_t i = tails.empty() ? values.size() : tails.back(); i < values.size(); i = before[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

}  // namespace

void DocumentListModel::setDocuments(const std::vector<storage::StoredDocument>& documents)
{
    const int countBefore = count();
    std::map<std::string, std::size_t> wanted;  // relative path → its row in `documents`
    for (std::size_t i = 0; i < documents.size(); ++i)
        wanted.emplace(documents[i].relativePath, i);

    // The rows that stay: those still listed whose order among themselves is
    // kept; every other row goes, from the last up so the indices hold.
    std::vector<std::size_t> kept;     // rows of m_documents
    std::vector<std::size_t> targets;  // their rows in `documents`
    for (std::size_t i = 0; i < m_documents.size(); ++i)
        if (const auto found = wanted.find(m_documents[i].relativePath); found != wanted.end()) {
            kept.push_back(i);
            targets.push_back(found->second);
        }
    std::vector<bool> stays(m_documents.size(), false);
    std::vector<bool> placed(documents.size(), false);
    for (const std::size_t k : longestIncreasing(targets)) {
        stays[kept[k]] = true;
        placed[targets[k]] = true;
    }
    for (std::size_t end = m_documents.size(); end > 0;) {
        if (stays[end - 1]) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !stays[first - 1])
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end - 1));
        m_documents.erase(m_documents.begin() + static_cast<std::ptrdiff_t>(first),
                          m_documents.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = first;
    }

    // The staying rows are in their new order now; the others go in where
    // they belong, in runs, from the top down.
    for (std::size_t i = 0; i < documents.size();) {
        if (placed[i]) {
            if (!(m_documents[i] == documents[i])) {
                m_documents[i] = documents[i];
                const QModelIndex at = index(static_cast<int>(i));
                emit dataChanged(at, at);
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < documents.size() && !placed[end])
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        m_documents.insert(m_documents.begin() + static_cast<std::ptrdiff_t>(i),
                           documents.begin() + static_cast<std::ptrdiff_t>(i),
                           documents.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        i = end;
    }
    if (count() != countBefore)
        emit countChanged();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const QVariantMap fields = row(m_documents[static_cast<std::size_t>(index.row())]);
    if (role == documentRole)
        return fields;
    const auto name = roleNames().value(role);
    return name.isEmpty() ? QVariant() : fields.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    return {
        {relativePathRole, "relativePath"}, {nameRole, "name"},
        {subtitleRole, "subtitle"},         {pageCountTextRole, "pageCountText"},
        {continueMetaRole, "continueMeta"}, {pageCountRole, "pageCount"},
        {byteCountRole, "byteCount"},       {modifiedRole, "modified"},
        {documentRole, "document"},
    };
}

}  // namespace quillo::library
