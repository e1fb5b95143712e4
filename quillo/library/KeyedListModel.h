#pragma once

#include <QAbstractListModel>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillo::library {

// A list model whose rows are known by unique keys and that follows a new
// list row by row: the rows whose keys stay in their order among themselves
// stay (and are told as changed when their content changed), every other row
// is removed where it was and inserted where it is now. Never a reset, never
// a move. The subclass holds the rows; this class only orders the steps.
class KeyedListModel : public QAbstractListModel {
protected:
    using QAbstractListModel::QAbstractListModel;

    struct RowSteps {
        // Erases the rows [first, end) of the rows shown.
        std::function<void(std::size_t first, std::size_t end)> take;
        // Inserts the wanted rows [first, end) at `first` of the rows shown.
        std::function<void(std::size_t first, std::size_t end)> put;
        // The row shown at `row` is the wanted one there: brings its content
        // up to date and says whether it changed.
        std::function<bool(std::size_t row)> update;
    };

    // Brings the rows known by `shown` to those known by `wanted`, in the
    // wanted order; a key listed twice is taken as two rows, the first one
    // the one that may stay.
    void followRows(const std::vector<std::string>& shown, const std::vector<std::string>& wanted,
                    const RowSteps& steps);
};

}  // namespace quillo::library
