#pragma once

#include "quillo/kit/DocumentListModel.h"

#include <QAbstractItemModel>
#include <QSignalSpy>

#include <cstdint>
#include <string>
#include <vector>

namespace quillo::kit::test {

// An unmarked row of a document known by its path; `pages` stands for any
// change of its record.
inline ListedDocument listed(const std::string& path, std::int64_t pages = 1)
{
    ListedDocument row;
    row.document.relativePath = path + ".pdf";
    row.document.name = path;
    row.document.pageCount = pages;
    return row;
}

// The row signals a list model sends from its making on.
struct RowSignals {
    explicit RowSignals(QAbstractItemModel* model)
        : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          changed(model, &QAbstractItemModel::dataChanged), reset(model, &QAbstractItemModel::modelReset),
          moved(model, &QAbstractItemModel::rowsMoved)
    {
    }

    int insertedRows() const { return spanned(inserted); }
    int removedRows() const { return spanned(removed); }
    // The rows told as changed, in the order told.
    std::vector<int> changedRows() const
    {
        std::vector<int> out;
        for (const auto& args : changed) {
            for (int row = args.at(0).toModelIndex().row(); row <= args.at(1).toModelIndex().row(); ++row)
                out.push_back(row);
        }
        return out;
    }
    // Resets and moves, which no list here ever sends.
    int wholesale() const { return static_cast<int>(reset.count() + moved.count()); }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy moved;

private:
    static int spanned(const QSignalSpy& spy)
    {
        int total = 0;
        for (const auto& args : spy)
            total += args.at(2).toInt() - args.at(1).toInt() + 1;
        return total;
    }
};

}  // namespace quillo::kit::test
