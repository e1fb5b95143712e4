/*
 * Finds a page's tables from its drawn rules, fills their cells with the page's words, and adds
 * tables found from how the remaining text aligns. Rules are split by direction, gathered into
 * clusters of neighbours, and each cluster's positions are averaged into grid edges whose cells
 * collect the words anchored in them. Page coordinates grow upward, so row edges run from high to
 * low while column edges ascend. Detection builds the page's lines once, uses them for the cells,
 * and finally removes those lying in a table, so the caller gets the tables and the text outside
 * them.
 */
#include "QuilloConvert/layout/Tables.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quillo::convert::Tables {

namespace {

using layout::grown;
using layout::holds;

// Both boxes of a test are grown by this, so rules standing further apart than 9 points can still
// meet.
constexpr double kClusterReach = 9;
// Shorter rules are dropped before clustering, so ticks and dashes neither add edges nor join
// clusters.
constexpr double kLeastHorizontal = 20;
constexpr double kLeastVertical = 12;
constexpr double kEdgeStep = 2.5;

std::string whole(double value)
{
    return std::to_string(clampedInteger(value));
}

}  // namespace

std::vector<double> edges(std::vector<double> positions)
{
    std::vector<double> out;
    if (positions.empty())
        return out;
    std::sort(positions.begin(), positions.end());
    double sum = positions.front(), last = positions.front();
    std::size_t count = 1;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        // Measured from the previous position, not from the group's mean, so groups can chain: 10,
        // 12, 14 and 30 give 12 and 30, although 10 and 14 are 4 apart. A step of exactly 2.5
        // still joins.
        if (positions[i] - last <= kEdgeStep) {
            sum += positions[i];
            ++count;
        } else {
            out.push_back(sum / static_cast<double>(count));
            sum = positions[i];
            count = 1;
        }
        last = positions[i];
    }
    // The last group is still open when the loop ends; the count is at least 1 here.
    out.push_back(sum / static_cast<double>(count));
    return out;
}

// A word is placed by a single anchor point and not by its box, so a long word running over a
// column edge goes whole into the cell where it begins.
std::string cellText(std::span<const TextLine> lines, const Rect& cell)
{
    std::string out;
    for (const TextLine& line : lines) {
        std::string contribution;
        for (const TextWord& word : line.words) {
            const Rect box = word.box();
            const bool arabic = std::any_of(word.chars.begin(), word.chars.end(),
                                            [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); });
            // The anchor lies where reading starts, at the right for a word with an Arabic letter
            // and at the left otherwise, moved 2 points inward. A Latin word from 99 to 150 thus
            // still falls in a cell that starts at 100.
            const Point anchor{arabic ? box.maxX() - 2 : box.minX() + 2, box.midY()};
            if (!holds(cell, anchor))
                continue;
            if (!contribution.empty())
                contribution += ' ';
            contribution += word.text();
        }
        if (contribution.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += contribution;
    }
    return layout::trimmedSpaces(out);
}

// Works in two passes: each rule joins the first cluster it meets or starts its own, then clusters
// that meet are merged until a full scan finds no pair. The rectangle tests of both passes count
// against one budget.
std::optional<std::vector<Cluster>> clusters(std::span<const RuleSegment> horizontal,
                                             std::span<const RuleSegment> vertical, std::size_t budget)
{
    std::vector<Cluster> found;
    // Indexed like the clusters, so each change to a cluster's box, and each insertion or removal,
    // must be made here as well.
    std::vector<Rect> reach;  // each cluster's box grown by the reach, kept beside it
    std::size_t tests = 0;
    auto meet = [&](const Rect& a, const Rect& b) {
        ++tests;
        return a.intersects(b);
    };
    auto place = [&](const RuleSegment& rule) {
        const Rect r = rule.rect.standardized();
        const Rect grownRule = grown(r, kClusterReach);
        // A rule as wide as it is high counts as horizontal, the same choice made when the page's
        // rules are first split.
        auto into = [&](Cluster& cluster) {
            (r.width >= r.height ? cluster.horizontal : cluster.vertical).push_back(rule);
        };
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (meet(reach[i], grownRule)) {
                into(found[i]);
                found[i].box = found[i].box.unionWith(r);
                reach[i] = grown(found[i].box, kClusterReach);
                // The rule may also meet a later cluster; the merging pass joins the two, since
                // both then reach it.
                return;
            }
        }
        Cluster fresh;
        fresh.box = r;
        into(fresh);
        found.push_back(std::move(fresh));
        reach.push_back(grownRule);
    };
    for (const auto& rule : horizontal) {
        place(rule);
        // Checked after the whole rule is placed, so the count can pass the budget by up to one
        // round of the clusters.
        if (tests > budget)
            return std::nullopt;
    }
    for (const auto& rule : vertical) {
        place(rule);
        if (tests > budget)
            return std::nullopt;
    }

    // Merge the first pair that meets, then look again from the start: a
    // grown cluster may now reach one before it.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < found.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < found.size(); ++j) {
                if (!meet(reach[i], reach[j])) {
                    // Checked on misses alone. A hit ends the scan and leaves one cluster fewer,
                    // so hits are bounded by the number of clusters.
                    if (tests > budget)
                        return std::nullopt;
                    continue;
                }
                Cluster& into = found[i];
                Cluster& from = found[j];
                into.horizontal.insert(into.horizontal.end(), from.horizontal.begin(), from.horizontal.end());
                into.vertical.insert(into.vertical.end(), from.vertical.begin(), from.vertical.end());
                into.box = into.box.unionWith(from.box);
                reach[i] = grown(into.box, kClusterReach);
                // Ends the life of `from`, so its rules and box are taken over first. `into` stays
                // valid because it stands before the erased element.
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(j));
                reach.erase(reach.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
    // One horizontal rule cannot bound a row. This waits until merging is done, as a small cluster
    // may have become part of a larger one.
    std::erase_if(found, [](const Cluster& c) { return c.horizontal.size() < 2; });
    return found;
}

// Rebuilds the grid from where the rules stand and where they end, then reads each cell. Absent
// when there are fewer than two edges in a direction, when the grid is too small, or when no cell
// holds text.
std::optional<DetectedTable> build(std::span<const RuleSegment> horizontal, std::span<const RuleSegment> vertical,
                                   std::span<const TextLine> lines)
{
    std::vector<double> rowPositions, columnPositions;
    for (const auto& h : horizontal)
        rowPositions.push_back(h.rect.midY());
    // The ends of vertical rules count as row edges, so a table without a drawn top or bottom rule
    // still gets its outer rows.
    for (const auto& v : vertical) {
        rowPositions.push_back(v.rect.minY());
        rowPositions.push_back(v.rect.maxY());
    }
    std::vector<double> rowEdges = edges(std::move(rowPositions));
    std::reverse(rowEdges.begin(), rowEdges.end());
    if (rowEdges.size() < 2)
        return std::nullopt;
    for (const auto& v : vertical)
        columnPositions.push_back(v.rect.midX());
    // The ends of horizontal rules likewise give the outer columns: two rules from 50 to 300 with
    // one vertical at 150 yield the edges 50, 150 and 300, hence two columns.
    for (const auto& h : horizontal) {
        columnPositions.push_back(h.rect.minX());
        columnPositions.push_back(h.rect.maxX());
    }
    std::vector<double> columnEdges = edges(std::move(columnPositions));
    if (columnEdges.size() < 2)
        return std::nullopt;
    // The row edges are descending by now, so the last one is the bottom and the height comes out
    // positive.
    const Rect box{columnEdges.front(), rowEdges.back(), columnEdges.back() - columnEdges.front(),
                   rowEdges.front() - rowEdges.back()};
    if (!(box.width > 20 && box.height > 10))
        return std::nullopt;

    DetectedTable table;
    for (std::size_t i = 0; i + 1 < rowEdges.size(); ++i) {
        const double top = rowEdges[i], bottom = rowEdges[i + 1];
        std::vector<std::string> row;
        bool filled = false;
        for (std::size_t k = 0; k + 1 < columnEdges.size(); ++k) {
            const double left = columnEdges[k], right = columnEdges[k + 1];
            row.push_back(cellText(lines, {left, bottom, right - left, top - bottom}));
            filled = filled || !row.back().empty();
        }
        // A row without text is skipped together with its band, which keeps rows and bands matched
        // by index.
        if (!filled)
            continue;
        table.rows.push_back(std::move(row));
        table.rowBands.push_back({top, bottom});
    }
    if (table.rows.empty())
        return std::nullopt;
    table.box = box;
    // The edges are moved out only now, after the cells and the box have been read from them.
    table.columnEdges = std::move(columnEdges);
    table.rowEdges = std::move(rowEdges);
    return table;
}

namespace {

// Returns nothing when the page has no rules or no lines, when fewer than two horizontal rules are
// long enough, or when clustering runs out of its budget.
std::vector<DetectedTable> tablesFrom(const ExtractedPage& page, std::span<const TextLine> lines)
{
    if (page.rules.empty() || lines.empty())
        return {};
    std::vector<RuleSegment> horizontal, vertical;
    for (const auto& rule : page.rules) {
        const Rect r = rule.rect.standardized();
        if (r.width >= r.height) {
            if (r.width >= kLeastHorizontal)
                horizontal.push_back(rule);
        } else if (r.height >= kLeastVertical) {
            vertical.push_back(rule);
        }
    }
    // Each cluster needs two horizontal rules to be kept, so with fewer on the page the clustering
    // would be wasted.
    if (horizontal.size() < 2)
        return {};
    const bool debug = diagnostics::isSet("QUILLO_TABLE_DEBUG");
    const auto found = clusters(horizontal, vertical);
    if (!found)
        return {};
    std::vector<DetectedTable> out;
    for (const Cluster& cluster : *found) {
        if (debug)
            diagnostics::print("  [tables] cluster y " + whole(cluster.box.minY()) + "-" + whole(cluster.box.maxY())
                               + " h" + std::to_string(cluster.horizontal.size()) + " v"
                               + std::to_string(cluster.vertical.size()) + "\n");
        auto table = build(cluster.horizontal, cluster.vertical, lines);
        if (!table) {
            if (debug)
                diagnostics::print("  [tables]   -> build nil\n");
            continue;
        }
        if (debug)
            diagnostics::print("  [tables]   -> " + std::to_string(table->rows.size()) + "x"
                               + std::to_string(table->columnCount()) + " y " + whole(table->box.minY()) + "-"
                               + whole(table->box.maxY()) + "\n");
        // A grid with a single filled row is not reported as a table, so in detection its text
        // stays among the lines.
        if (table->rows.size() >= 2)
            out.push_back(std::move(*table));
    }
    return out;
}

}  // namespace

std::vector<DetectedTable> ruledTables(const ExtractedPage& page)
{
    // Spares building the page's lines when there is nothing to enclose a cell.
    if (page.rules.empty())
        return {};
    return tablesFrom(page, Columns::lines(page, true));
}

std::pair<std::vector<DetectedTable>, std::vector<TextLine>> detect(const ExtractedPage& page,
                                                                    const std::optional<PageInk>& ink)
{
    // The page's lines are built once and serve both the cells and the rest.
    std::vector<TextLine> lines = Columns::lines(page, true);
    std::vector<DetectedTable> tables = tablesFrom(page, lines);
    // Takes the lines by value: the earlier calls pass a copy because the full list is needed
    // again, and the last one moves it in. A line belongs to a table when its centre lies in the
    // box grown by 2 points.
    auto outside = [](std::vector<TextLine> from, std::span<const DetectedTable> found) {
        std::erase_if(from, [&](const TextLine& line) {
            const Point c = layout::centre(line.box());
            return std::any_of(found.begin(), found.end(),
                               [&](const DetectedTable& t) { return holds(grown(t.box, 2), c); });
        });
        return from;
    };
    // Rules with no column between them (rows underlined, a band above a
    // header) leave their rows to the alignment of their text, which
    // replaces them where it finds a table.
    std::vector<DetectedTable> grids;
    for (const DetectedTable& t : tables)
        if (t.columnCount() >= 2)
            grids.push_back(t);
    std::vector<DetectedTable> aligned;
    if (ink) {
        // The fitted lines serve the alignment search alone; the lines returned to the caller keep
        // the boxes they had in the text layer.
        const InkFitted fitted = fittedToInk(outside(lines, grids), ink->raster, ink->bounds);
        aligned = alignedTables(fitted.lines, fitted.rules);
    } else {
        aligned = alignedTables(outside(lines, grids));
    }
    // A ruled table of one column gives way only where an aligned table meets its box, and stays
    // otherwise. This must run before the aligned tables are appended, or an aligned one would be
    // tested against itself.
    std::erase_if(tables, [&](const DetectedTable& t) {
        return t.columnCount() < 2 && std::any_of(aligned.begin(), aligned.end(), [&](const DetectedTable& a) {
                   return a.box.intersects(t.box);
               });
    });
    for (DetectedTable& table : aligned)
        tables.push_back(std::move(table));
    // Filtered again from the full list, now against the final tables: lines of a one-column table
    // that was kept are removed too, and those of a replaced one remain unless another table holds
    // them.
    lines = outside(std::move(lines), tables);
    // Ruled and aligned tables were collected one kind after the other, so they are put in order
    // of their top edges here.
    std::sort(tables.begin(), tables.end(),
              [](const DetectedTable& a, const DetectedTable& b) { return a.box.maxY() > b.box.maxY(); });
    return {std::move(tables), std::move(lines)};
}

}  // namespace quillo::convert::Tables
