#include "QuilloConvert/layout/Tables.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::Tables {

namespace {

// Words side by side on one visual row of the page, left to right, and the
// stretches of them that lie close together.
struct VisualRow {
    std::vector<Rect> words;
    std::vector<std::string> texts;
    double top = 0;     // y up
    double bottom = 0;
    double height = 0;  // the median word height
    struct Segment {
        double left = 0;
        double right = 0;
        std::size_t words = 0;
        bool numeric = false;
    };
    std::vector<Segment> segments;
};

// The gap that parts two cells of a row of text `height` high: 0.7 of the
// height (about an em, and at least 6 points), where a word space is a
// quarter of an em and even a justified one rarely reaches half.
double partingGap(double height)
{
    return std::max(0.7 * height, 6.0);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Whether a cell's text is a figure: digits (Latin or Arabic-Indic) with
// the signs, separators and marks amounts and percentages carry.
bool figure(std::string_view text)
{
    bool digit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            digit = true;
        } else if (c == 0xD9 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0xA9) {
            digit = true;
            ++i;
        } else if (std::string_view(".,%+-()$ ").find(static_cast<char>(c)) == std::string_view::npos && c < 0x80) {
            return false;
        } else if (c >= 0x80 && c != 0xE2 && c != 0xC2) {
            // Currency signs (€ £ ¥) and marks start with these bytes; any other letter is text.
            if (!(c >= 0x80 && c <= 0xBF))
                return false;
        }
    }
    return digit;
}

// The words of the lines, each cut where its characters stand apart by a
// cell's gap (a word a producer set without the space between two cells).
std::vector<VisualRow> visualRows(std::span<const TextLine> lines, std::span<const RuleSegment> partings)
{
    struct Placed {
        Rect box;
        std::string text;
    };
    std::vector<Placed> words;
    for (const TextLine& line : lines)
        for (const TextWord& word : line.words) {
            std::optional<Placed> piece;
            for (const ExtractedChar& c : word.chars) {
                const Rect box = c.box.standardized();
                // A space's box spans the gap it stands for.
                if (!(box.height > 0) || c.value.find_first_not_of(" \t\xC2\xA0") == std::string::npos)
                    continue;
                if (piece && box.minX() - piece->box.maxX() >= partingGap(box.height)) {
                    words.push_back(std::move(*piece));
                    piece.reset();
                }
                if (!piece)
                    piece = Placed{box, c.value};
                else {
                    piece->box = piece->box.unionWith(box);
                    piece->text += c.value;
                }
            }
            if (piece && piece->box.width > 0)
                words.push_back(std::move(*piece));
        }
    std::sort(words.begin(), words.end(), [](const Placed& a, const Placed& b) { return a.box.midY() > b.box.midY(); });
    std::vector<VisualRow> rows;
    std::vector<std::vector<Placed>> grouped;
    for (Placed& word : words) {
        if (!grouped.empty()) {
            const Rect& first = grouped.back().front().box;
            if (std::abs(first.midY() - word.box.midY()) < 0.4 * std::min(first.height, word.box.height)) {
                grouped.back().push_back(std::move(word));
                continue;
            }
        }
        grouped.push_back({std::move(word)});
    }
    for (auto& group : grouped) {
        std::sort(group.begin(), group.end(), [](const Placed& a, const Placed& b) { return a.box.minX() < b.box.minX(); });
        VisualRow row;
        std::vector<double> heights;
        row.top = group.front().box.maxY();
        row.bottom = group.front().box.minY();
        for (const Placed& w : group) {
            row.words.push_back(w.box);
            row.texts.push_back(w.text);
            heights.push_back(w.box.height);
            row.top = std::max(row.top, w.box.maxY());
            row.bottom = std::min(row.bottom, w.box.minY());
        }
        row.height = median(heights);
        const double parting = partingGap(row.height);
        const double middle = (row.top + row.bottom) / 2;
        auto ruleBetween = [&](double from, double to) {
            return std::any_of(partings.begin(), partings.end(), [&](const RuleSegment& rule) {
                const Rect& r = rule.rect;
                return !rule.isHorizontal() && r.midX() >= from && r.midX() <= to && r.minY() <= middle &&
                       r.maxY() >= middle;
            });
        };
        std::string cell;
        for (std::size_t i = 0; i < row.words.size(); ++i) {
            const Rect& box = row.words[i];
            if (row.segments.empty() || box.minX() - row.segments.back().right >= parting ||
                ruleBetween(row.segments.back().right, box.minX())) {
                if (!row.segments.empty())
                    row.segments.back().numeric = figure(cell);
                row.segments.push_back({box.minX(), box.maxX(), 0, false});
                cell.clear();
            }
            auto& segment = row.segments.back();
            segment.right = std::max(segment.right, box.maxX());
            ++segment.words;
            cell += row.texts[i];
        }
        if (!row.segments.empty())
            row.segments.back().numeric = figure(cell);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows with the lines a cell's text wraps onto joined to the row they
// continue: a row close below a row of two cells or more (its lines nearer
// than 0.3 of their height, where a table's rows stand further apart), with
// fewer cells, each of words, not figures, starting where one of the row's
// cells starts or ending where it ends, and reaching into no other.
std::vector<VisualRow> joinedWraps(std::vector<VisualRow> rows)
{
    std::vector<VisualRow> out;
    for (VisualRow& row : rows) {
        if (!out.empty()) {
            VisualRow& above = out.back();
            const double height = std::max(above.height, row.height);
            const double gap = above.bottom - row.top;
            std::vector<std::size_t> into;
            if (above.segments.size() >= 2 && row.segments.size() < above.segments.size() && gap < 0.3 * height &&
                gap > -0.3 * height)
                for (const auto& s : row.segments) {
                    if (s.numeric)
                        break;
                    for (std::size_t k = 0; k < above.segments.size(); ++k) {
                        const auto& a = above.segments[k];
                        const bool aligned = std::abs(s.left - a.left) <= 2 || std::abs(s.right - a.right) <= 2;
                        const bool inside = (k == 0 || s.left > above.segments[k - 1].right) &&
                                            (k + 1 == above.segments.size() || s.right < above.segments[k + 1].left);
                        if (aligned && inside && (into.empty() || k > into.back())) {
                            into.push_back(k);
                            break;
                        }
                    }
                    if (into.size() < static_cast<std::size_t>(&s - row.segments.data()) + 1)
                        break;
                }
            if (!row.segments.empty() && into.size() == row.segments.size()) {
                for (std::size_t k = 0; k < into.size(); ++k) {
                    auto& a = above.segments[into[k]];
                    a.left = std::min(a.left, row.segments[k].left);
                    a.right = std::max(a.right, row.segments[k].right);
                    a.words += row.segments[k].words;
                    a.numeric = false;
                }
                above.words.insert(above.words.end(), row.words.begin(), row.words.end());
                above.texts.insert(above.texts.end(), row.texts.begin(), row.texts.end());
                above.bottom = std::min(above.bottom, row.bottom);
                continue;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// The columns of a run of rows: the stretches of x that some segment
// covers, apart where no segment of any row reaches across.
std::vector<std::pair<double, double>> columnsOf(std::span<const VisualRow> rows)
{
    std::vector<std::pair<double, double>> spans;
    for (const VisualRow& row : rows)
        for (const auto& s : row.segments)
            spans.emplace_back(s.left, s.right);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> out;
    for (const auto& s : spans) {
        if (!out.empty() && s.first <= out.back().second + 2)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    return out;
}

// The columns widened to take the header row's cells, and the header cells
// that reach across more than one column (first column, count). A cell
// within or across one column's stretch, or in a gutter, falls to the first
// column that ends right of it; a cell over several neighbouring columns
// (a heading over a pair of figure columns) spans them, and so does one
// starting before its column's text over the columns after it that have no
// heading. Absent when two
// cells fall to one column, a cell reaches into a column it does not cover
// up to its gutter, or the header has a single cell.
struct HeaderSpan {
    std::size_t column = 0;
    std::size_t columns = 1;
    double left = 0;  // the heading's extent
    double right = 0;
};
struct Header {
    std::vector<std::pair<double, double>> columns;
    std::vector<HeaderSpan> spans;
};

std::optional<Header> withHeader(const VisualRow& header, std::vector<std::pair<double, double>> columns)
{
    if (header.segments.size() < 2)
        return std::nullopt;
    std::vector<bool> taken(columns.size(), false);
    std::vector<std::pair<std::size_t, const VisualRow::Segment*>> placed;
    std::vector<std::size_t> flushLeft;  // columns whose heading starts before their text
    Header out;
    for (const auto& s : header.segments) {
        std::optional<std::size_t> first, last;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (s.left < columns[c].second && s.right > columns[c].first) {
                if (!first)
                    first = c;
                last = c;
            }
        if (first && *last > *first) {
            // Across columns: a heading of a few words, the columns it
            // covers headed by it alone.
            if (s.words > 4)
                return std::nullopt;
            for (std::size_t c = *first; c <= *last; ++c) {
                if (taken[c])
                    return std::nullopt;
                taken[c] = true;
            }
            out.spans.push_back({*first, *last - *first + 1, s.left, s.right});
            continue;
        }
        std::optional<std::size_t> into = first;
        // In a gutter: the heading of the column it stands at the start of,
        // as a heading set flush left stands over figures set flush right.
        for (std::size_t c = 0; c < columns.size() && !into; ++c)
            if (columns[c].second >= s.right)
                into = c;
        if (!into || taken[*into])
            return std::nullopt;
        taken[*into] = true;
        placed.emplace_back(*into, &s);
        if (s.left < columns[*into].first)
            flushLeft.push_back(*into);
    }
    // A heading that starts before its column's text (set flush left over
    // figures set flush right), with columns after it that have no heading
    // of their own, heads them all.
    for (const std::size_t c : flushLeft) {
        std::size_t count = 1;
        while (c + count < columns.size() && !taken[c + count])
            taken[c + count++] = true;
        if (count > 1) {
            const auto* heading = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == c; })->second;
            out.spans.push_back({c, count, heading->left, heading->right});
        }
    }
    std::sort(out.spans.begin(), out.spans.end(),
              [](const HeaderSpan& a, const HeaderSpan& b) { return a.column < b.column; });
    for (const auto& [c, s] : placed) {
        columns[c].first = std::min(columns[c].first, s->left);
        columns[c].second = std::max(columns[c].second, s->right);
    }
    for (std::size_t c = 0; c + 1 < columns.size(); ++c)
        if (columns[c].second >= columns[c + 1].first)
            return std::nullopt;
    out.columns = std::move(columns);
    return out;
}

struct Block {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
    std::vector<std::pair<double, double>> columns;
    std::vector<HeaderSpan> headerSpans;  // of the first row
};

// Whether the rows make a table: `leastRows` or more, three columns or more, every row with
// cells in at least two of them and three in five in all but one, short cells,
// and a column of figures.
bool tableLike(std::span<const VisualRow> rows, const std::vector<std::pair<double, double>>& columns,
               std::size_t leastRows)
{
    if (rows.size() < leastRows || columns.size() < 3 || columns.size() > 12)
        return false;
    std::size_t full = 0;
    std::vector<std::size_t> figures(columns.size(), 0), filled(columns.size(), 0);
    std::vector<double> wordsPerCell;
    for (const VisualRow& row : rows) {
        std::vector<bool> used(columns.size(), false);
        for (const auto& s : row.segments)
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (s.left >= columns[c].first - 0.5 && s.right <= columns[c].second + 0.5) {
                    used[c] = true;
                    ++filled[c];
                    figures[c] += s.numeric;
                    wordsPerCell.push_back(static_cast<double>(s.words));
                }
        const auto count = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
        if (count < 2)
            return false;
        full += count + 1 >= columns.size();
    }
    if (full * 5 < rows.size() * 3)
        return false;
    if (median(wordsPerCell) > 4)
        return false;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (filled[c] >= 2 && figures[c] * 2 >= filled[c])
            return true;
    return false;
}

}  // namespace

std::vector<DetectedTable> alignedTables(std::span<const TextLine> lines, std::span<const RuleSegment> partings)
{
    const std::vector<VisualRow> rows = joinedWraps(visualRows(lines, partings));
    std::vector<DetectedTable> out;
    const bool debug = diagnostics::isSet("QUILLO_TABLE_DEBUG");
    std::size_t i = 0;
    while (i < rows.size()) {
        // A run of rows of two cells or more, each close below the one before.
        if (rows[i].segments.size() < 2) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].segments.size() >= 2 &&
               rows[j].bottom - rows[j + 1].top < 1.6 * std::max(rows[j].height, rows[j + 1].height))
            ++j;
        // The longest stretch of the run from its top that reads as a table,
        // its columns found from the rows below the first, which then heads
        // the table when its cells fall one to a column (a header's text is
        // often aligned apart from the figures under it).
        std::optional<Block> best;
        for (std::size_t last = j; last >= i + 2 && !best; --last) {
            const std::span<const VisualRow> body(rows.data() + i + 1, last - i);
            auto columns = columnsOf(body);
            if (!tableLike(body, columns, 2))
                continue;
            if (auto headed = withHeader(rows[i], columns))
                best = Block{i, last, std::move(headed->columns), std::move(headed->spans)};
            else if (body.size() >= 3)
                best = Block{i + 1, last, std::move(columns), {}};
        }
        if (!best) {
            ++i;
            continue;
        }
        DetectedTable table;
        table.ruled = false;
        std::vector<double> columnEdges{best->columns.front().first - 2};
        for (std::size_t c = 0; c + 1 < best->columns.size(); ++c)
            columnEdges.push_back((best->columns[c].second + best->columns[c + 1].first) / 2);
        columnEdges.push_back(best->columns.back().second + 2);
        std::vector<double> rowEdges{rows[best->first].top + 2};
        for (std::size_t r = best->first; r < best->last; ++r)
            rowEdges.push_back((rows[r].bottom + rows[r + 1].top) / 2);
        rowEdges.push_back(rows[best->last].bottom - 2);
        // Each row's words into the column they stand in.
        for (std::size_t r = 0; r + 1 < rowEdges.size(); ++r) {
            const VisualRow& row = rows[best->first + r];
            std::vector<std::string> cells(columnEdges.size() - 1);
            for (std::size_t w = 0; w < row.words.size(); ++w) {
                const double x = row.words[w].midX();
                const auto at = std::upper_bound(columnEdges.begin() + 1, columnEdges.end() - 1, x);
                auto column = static_cast<std::size_t>(at - (columnEdges.begin() + 1));
                // A spanning heading holds all its words in its first column.
                if (r == 0)
                    for (const HeaderSpan& span : best->headerSpans)
                        if (x >= span.left && x <= span.right)
                            column = span.column;
                std::string& cell = cells[column];
                cell += (cell.empty() ? "" : " ") + row.texts[w];
            }
            table.rows.push_back(std::move(cells));
            table.rowBands.push_back({rowEdges[r], rowEdges[r + 1]});
        }
        for (const HeaderSpan& span : best->headerSpans)
            table.spans.push_back({0, span.column, span.columns});
        table.box = {columnEdges.front(), rowEdges.back(), columnEdges.back() - columnEdges.front(),
                     rowEdges.front() - rowEdges.back()};
        table.columnEdges = std::move(columnEdges);
        table.rowEdges = std::move(rowEdges);
        if (debug)
            diagnostics::print("  [tables] aligned " + std::to_string(table.rows.size()) + "x" +
                               std::to_string(table.columnCount()) + "\n");
        out.push_back(std::move(table));
        i = best->last + 1;
    }
    return out;
}

std::vector<DetectedTable> alignedTables(std::span<const VisionWords::Word> words, const std::optional<PageInk>& ink)
{
    // Each word one character wide as far as the rows are concerned: its
    // text stays whole, and the rows gather the words by where they stand.
    // A ruled table's lines come back from recognition as bars ("|"),
    // which are no text.
    auto bar = [](std::string_view text) {
        return text.find_first_not_of("|!:[]") == std::string_view::npos || text == "\u2502" || text == "\u00A6";
    };
    std::vector<TextLine> lines;
    for (const VisionWords::Word& word : words)
        if (!word.text.empty() && !bar(word.text))
            lines.push_back(TextLine{{TextWord{{ExtractedChar{word.text, word.box.standardized()}}}}, std::nullopt});
    if (ink) {
        const InkFitted fitted = fittedToInk(std::move(lines), ink->raster, ink->bounds);
        return alignedTables(fitted.lines, fitted.rules);
    }
    return alignedTables(lines);
}

}  // namespace quillo::convert::Tables
