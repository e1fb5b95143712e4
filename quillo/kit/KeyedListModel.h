#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillo::kit {

// A list model whose rows are known by keys and that follows a new list row
// by row, the one way every screen's list models follow their lists: the
// rows whose keys stay in their order among themselves stay (and are told as
// changed when their content changed), every other row is removed where it
// was and inserted where it is now. Never a reset, never a move. The
// subclass holds the rows; this class only orders the steps.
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

    // The same for rows held as one vector of values that compare with `==`:
    // `rows` becomes `wanted`, each row known by `keyOf(row, index)` (a
    // std::string; rows known by their place ignore the row).
    template <class T, class KeyOf>
    void followRows(std::vector<T>& rows, std::vector<T> wanted, KeyOf keyOf);

private:
    static std::vector<std::size_t> longestIncreasing(const std::vector<std::size_t>& values);
};

// The indices of the longest strictly increasing run (not necessarily
// contiguous) of `values`, in order: the rows that can stay where they are
// while the others are taken out and put back in their new places.
inline std::vector<std::size_t> KeyedListModel::longestIncreasing(const std::vector<std::size_t>& values)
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

inline void KeyedListModel::followRows(const std::vector<std::string>& shown, const std::vector<std::string>& wanted,
                                       const RowSteps& steps)
{
    std::map<std::string, std::size_t> wantedAt;  // key → its first row in `wanted`
    for (std::size_t i = 0; i < wanted.size(); ++i)
        wantedAt.emplace(wanted[i], i);

    // The rows that stay: those still listed whose order among themselves is
    // kept; every other row goes, from the last up so the indices hold.
    std::vector<std::size_t> kept;     // rows of `shown`
    std::vector<std::size_t> targets;  // their rows in `wanted`
    std::vector<bool> claimed(wanted.size(), false);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (const auto found = wantedAt.find(shown[i]); found != wantedAt.end() && !claimed[found->second]) {
            claimed[found->second] = true;
            kept.push_back(i);
            targets.push_back(found->second);
        }
    std::vector<bool> stays(shown.size(), false);
    std::vector<bool> placed(wanted.size(), false);
    for (const std::size_t k : longestIncreasing(targets)) {
        stays[kept[k]] = true;
        placed[targets[k]] = true;
    }
    for (std::size_t end = shown.size(); end > 0;) {
        if (stays[end - 1]) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !stays[first - 1])
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end - 1));
        steps.take(first, end);
        endRemoveRows();
        end = first;
    }

    // The staying rows are in their new order now; the others go in where
    // they belong, in runs, from the top down.
    for (std::size_t i = 0; i < wanted.size();) {
        if (placed[i]) {
            if (steps.update(i)) {
                const QModelIndex at = index(static_cast<int>(i));
                emit dataChanged(at, at);
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < wanted.size() && !placed[end])
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        steps.put(i, end);
        endInsertRows();
        i = end;
    }
}

template <class T, class KeyOf>
void KeyedListModel::followRows(std::vector<T>& rows, std::vector<T> wanted, KeyOf keyOf)
{
    if (rows == wanted)
        return;
    std::vector<std::string> shownKeys, wantedKeys;
    shownKeys.reserve(rows.size());
    wantedKeys.reserve(wanted.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        shownKeys.push_back(keyOf(rows[i], i));
    for (std::size_t i = 0; i < wanted.size(); ++i)
        wantedKeys.push_back(keyOf(wanted[i], i));
    followRows(shownKeys, wantedKeys,
               {.take =
                    [&](std::size_t first, std::size_t end) {
                        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                   rows.begin() + static_cast<std::ptrdiff_t>(end));
                    },
                .put =
                    [&](std::size_t first, std::size_t end) {
                        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                    wanted.begin() + static_cast<std::ptrdiff_t>(first),
                                    wanted.begin() + static_cast<std::ptrdiff_t>(end));
                    },
                .update =
                    [&](std::size_t at) {
                        if (rows[at] == wanted[at])
                            return false;
                        rows[at] = wanted[at];
                        return true;
                    }});
}

}  // namespace quillo::kit
