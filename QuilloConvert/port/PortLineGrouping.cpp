/*
 * Sorts lines into groups by how far their boxes overlap on one axis. The three public grouping
 * calls differ only in the JoinRule they pass to group, which joins pairs of lines in a
 * disjoint-set forest, then joins whole sets by their outlines until nothing changes. Sorting is a
 * separate step, by the smallest left or top edge in a group.
 */
#include "QuilloConvert/port/PortLayout.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace quillo::convert {

namespace {

struct Extent {
    double lo;
    double hi;
    double length() const { return hi - lo; }
};

// Negative when the extents lie apart; its size is then the gap between them.
double overlap(Extent a, Extent b) { return std::min(a.hi, b.hi) - std::max(a.lo, b.lo); }

// The rule by which two extents join, and the axis it reads.
struct JoinRule {
    enum class Axis { x, y } axis;
    enum class Kind { tolerance, halfSmaller } kind;
    double tolerance = 0;

    Extent extent(const PortBBox& b) const { return axis == Axis::x ? Extent{b.x0, b.x1} : Extent{b.y0, b.y1}; }
    bool joins(const PortBBox& a, const PortBBox& b) const
    {
        const Extent ea = extent(a), eb = extent(b);
        const double o = overlap(ea, eb);
        if (kind == Kind::halfSmaller)
            return o > 0.5 * std::min(ea.length(), eb.length());
        // Measured against the longer extent, so a much narrower line may never join. With
        // tolerance 0.5, widths 10 and 40 need an overlap above 20, yet can share 10 at most.
        return o > 0 && o > tolerance * std::max(ea.length(), eb.length());
    }
};

class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t find(std::size_t i)
    {
        std::size_t root = i;
        while (parent_[root] != root)
            root = parent_[root];
        // Points every node on the path straight at the root, which shortens later searches. The
        // exchange stores the root and steps on to the old parent.
        while (parent_[i] != root)
            i = std::exchange(parent_[i], root);
        return root;
    }
    // The root of a's set goes under the root of b's set; false when they were one set.
    bool attach(std::size_t a, std::size_t b)
    {
        const std::size_t ra = find(a), rb = find(b);
        if (ra == rb)
            return false;
        parent_[ra] = rb;
        return true;
    }

private:
    std::vector<std::size_t> parent_;
};

std::vector<PortLine::Group> group(std::span<const PortLine> lines, const JoinRule& rule)
{
    const std::size_t n = lines.size();
    if (n == 0)
        return {};
    DisjointSets sets(n);
    // Compares each pair once, so the work grows with the square of the line count.
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = j + 1; k < n; ++k)
            if (rule.joins(lines[j].bbox, lines[k].bbox))
                sets.attach(j, k);

    // Sets whose outlines join are joined too, until a pass joins nothing.
    for (bool united = true; united;) {
        // An outline can join what its lines could not. At tolerance 0.5, extents 3–13 and 7–17
        // join; 0–21 shares only 10 with each, short of 10.5, but shares 14 with their outline
        // 3–17. Outlines are not updated within a pass, hence the repeat. Each repeat follows at
        // least one union, so the loop ends.
        united = false;
        std::vector<std::size_t> roots;
        std::vector<PortBBox> outlines(n);
        std::vector<bool> seen(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = sets.find(i);
            if (!seen[r]) {
                seen[r] = true;
                roots.push_back(r);
                outlines[r] = lines[i].bbox;
            } else {
                outlines[r] = outlines[r].unionWith(lines[i].bbox);
            }
        }
        std::sort(roots.begin(), roots.end());
        for (std::size_t k = 1; k < roots.size(); ++k)
            for (std::size_t i = k; i < roots.size(); ++i)
                if (rule.joins(outlines[roots[k - 1]], outlines[roots[i]]) && sets.attach(roots[k - 1], roots[i]))
                    united = true;
    }

    std::vector<PortLine::Group> groups;
    // The largest value marks a root that has no group yet. Groups are numbered as their first
    // line is met, so their order does not depend on which line became the root.
    std::vector<std::size_t> groupOfRoot(n, std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t& g = groupOfRoot[sets.find(i)];
        if (g == std::numeric_limits<std::size_t>::max()) {
            g = groups.size();
            groups.emplace_back();
        }
        groups[g].push_back(lines[i]);
    }
    return groups;
}

template <class Key>
void sortGroups(std::vector<PortLine::Group>& groups, Key key)
{
    auto smallest = [&](const PortLine::Group& g) {
        if (g.empty())
            return 0.0;
        double m = key(g.front());
        for (const PortLine& line : g)
            m = std::min(m, key(line));
        return m;
    };
    std::vector<std::pair<double, PortLine::Group>> keyed;
    keyed.reserve(groups.size());
    for (PortLine::Group& g : groups)
        keyed.emplace_back(smallest(g), std::move(g));
    // Groups with equal keys keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = std::move(keyed[i].second);
}

}  // namespace

std::vector<PortLine::Group> PortLine::groupColumns(std::span<const PortLine> lines, double tolerance)
{
    return group(lines, {JoinRule::Axis::x, JoinRule::Kind::tolerance, tolerance});
}

std::vector<PortLine::Group> PortLine::groupRows(std::span<const PortLine> lines, double tolerance)
{
    return group(lines, {JoinRule::Axis::y, JoinRule::Kind::tolerance, tolerance});
}

std::vector<PortLine::Group> PortLine::groupTextRows(std::span<const PortLine> lines)
{
    // The tolerance of 0 is not read under the halfSmaller rule.
    return group(lines, {JoinRule::Axis::y, JoinRule::Kind::halfSmaller, 0});
}

void PortLine::sortGroupsByLeft(std::vector<Group>& groups)
{
    sortGroups(groups, [](const PortLine& l) { return l.bbox.x0; });
}

void PortLine::sortGroupsByTop(std::vector<Group>& groups)
{
    sortGroups(groups, [](const PortLine& l) { return l.bbox.y0; });
}

}  // namespace quillo::convert
