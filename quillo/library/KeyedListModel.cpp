#include "quillo/library/KeyedListModel.h"

#include <algorithm>
#include <map>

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

void KeyedListModel::followRows(const std::vector<std::string>& shown, const std::vector<std::string>& wanted,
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

}  // namespace quillo::library
