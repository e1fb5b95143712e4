/*
 * Reads table cells again from the words recognised on the page's rendering, and recuts tables
 * whose columns are too many, too few or too narrow. Tables are first kept or split, then filled
 * cell by cell, then tested once more with looser limits. One matcher over the normalised text
 * layer serves the cells and afterwards the lines of the page, so the cells must be filled before
 * pageLines runs. Without enough Arabic letters or any recognised words, the tables come back as
 * they were.
 */
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Measures.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace quillo::convert::TableText {

namespace unicode = foundation::unicode;
using Word = VisionWords::Word;

namespace {

// Whether recognition read the very characters of a cell whose file text has
// no right-to-left letter (figures, percentages, Latin words): the file's
// own order of them is then kept, since a figure's digits are drawn, and
// stored, first to last even among Arabic text.
bool confirmsFileText(std::string_view file, std::string_view read)
{
    std::u32string a = unicode::decodeUtf8(file), b = unicode::decodeUtf8(read);
    std::erase_if(a, [](char32_t c) { return c == U' '; });
    std::erase_if(b, [](char32_t c) { return c == U' '; });
    // An empty file text confirms nothing, so an empty cell is open to the recognised text.
    if (a.empty() || std::any_of(a.begin(), a.end(), [](char32_t c) { return unicode::isInRightToLeftBlocks(c); }))
        return false;
    // Sorting compares the characters regardless of order: "12.5%" and "%12.5" match, and the
    // file's order is kept.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

Rect bandRect(double x, double width, const DetectedTable::Band& band)
{
    // Works whichever of the band's edges has the larger value.
    return {x, std::min(band.top, band.bottom), width, std::abs(band.top - band.bottom)};
}

std::vector<Word> wordsIn(std::span<const Word> words, const Rect& r)
{
    std::vector<Word> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [&](const Word& w) { return layout::holds(r, layout::centre(w.box)); });
    // The centre decides, and the right and top edges are outside, so a word across a border goes
    // to one of the two cells rather than both.
    return out;
}

bool fits(const DetectedTable& t, std::size_t mostColumns, double narrowest)
{
    if (t.rows.empty())
        return false;
    const std::size_t cells = t.rows.front().size();
    const auto widths = columnWidths(t);
    const double least = widths.empty() ? 0 : *std::min_element(widths.begin(), widths.end());
    // Columns are counted on the first row. Edges at 0, 100 and 125 give widths 100 and 25, which
    // fail a narrowest of 30 but pass one of 20.
    return cells >= 2 && cells <= mostColumns && least >= narrowest;
}

std::size_t arabicLetterCount(const ExtractedPage& page)
{
    return static_cast<std::size_t>(std::count_if(page.chars.begin(), page.chars.end(),
                                                  [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); }));
}

}  // namespace

std::vector<double> columnWidths(const DetectedTable& table)
{
    std::vector<double> out;
    for (std::size_t i = 0; i + 1 < table.columnEdges.size(); ++i)
        out.push_back(table.columnEdges[i + 1] - table.columnEdges[i]);
    return out;
}

// Finds new column edges for a group of rows by stepping across the table and looking for strips
// that are blank in most rows. With sides at 0 and 200 and a gap from 90 to 120 in every row,
// samples 92 to 120 are clear and 124 is not, so the edge falls at (92 + 124) / 2 = 108.
std::optional<DetectedTable> table(std::span<const RowInfo> group, const DetectedTable& parent)
{
    if (group.empty())
        return std::nullopt;
    const Rect box = parent.box.standardized();
    const double L = box.minX(), R = box.maxX();
    const double n = static_cast<double>(group.size());
    std::vector<double> edges{L};
    if (L + 20 < R - 20) {
        std::optional<double> start;
        for (double x = L + 20; x < R - 20; x += 4) {
            const auto clear = std::count_if(group.begin(), group.end(), [&](const RowInfo& row) {
                // A row without gaps counts as clear everywhere, so a single run of text across
                // the table does not block a column the other rows agree on.
                return row.gaps.empty()
                    || std::any_of(row.gaps.begin(), row.gaps.end(), [&](const RowInfo::Gap& g) { return g.lo <= x && x <= g.hi; });
            });
            if (static_cast<double>(clear) >= 0.7 * n) {
                if (!start)
                    start = x;
            } else if (start) {
                if (x - *start >= 14)
                    edges.push_back((*start + x) / 2);
                start.reset();
            }
        }
        // A strip still open when the scan ends is closed at the scan's right limit.
        if (start && (R - 20) - *start >= 14)
            edges.push_back((*start + R - 20) / 2);
    }
    edges.push_back(R);

    DetectedTable out;
    out.columnEdges = std::move(edges);
    for (const RowInfo& row : group) {
        // Cells start empty and are filled later by refillTables.
        out.rows.emplace_back(out.columnEdges.size() - 1, std::string());
        out.rowEdges.push_back(row.band.top);
        out.rowBands.push_back(row.band);
    }
    // The last bottom completes the edges, one more than there are rows.
    out.rowEdges.push_back(group.back().band.bottom);
    const double top = group.front().band.top, bottom = group.back().band.bottom;
    out.box = {L, std::min(top, bottom), box.width, std::abs(top - bottom)};
    return out;
}

std::vector<DetectedTable> splitTable(const DetectedTable& parent, std::span<const Word> words,
                                      std::span<const ColourPanel> panels)
{
    const Rect box = parent.box.standardized();
    std::vector<RowInfo> infos;
    for (const DetectedTable::Band& band : parent.rowBands) {
        const Rect r = bandRect(box.minX(), box.width, band);
        std::vector<Word> inside = wordsIn(words, r);
        if (inside.empty())
            continue;
        std::stable_sort(inside.begin(), inside.end(), [](const Word& a, const Word& b) { return a.box.minX() < b.box.minX(); });
        RowInfo info{band, {}, false};
        double edge = inside.front().box.maxX();
        for (std::size_t i = 1; i < inside.size(); ++i) {
            if (inside[i].box.minX() - edge >= 16)
                info.gaps.push_back({edge, inside[i].box.minX()});
            // The furthest right reach so far, not the last word's: after words at 0 to 50 and 10
            // to 30, one at 70 leaves a gap of 20 from 50, not 40 from 30.
            edge = std::max(edge, inside[i].box.maxX());
        }
        info.isBanner = std::any_of(panels.begin(), panels.end(), [&](const ColourPanel& p) {
            return layout::holds(layout::grown(p.rect.standardized(), 2), layout::centre(r));
        });
        infos.push_back(std::move(info));
    }
    // An empty result tells the caller to keep the table whole.
    if (infos.size() < 2)
        return {};
    std::vector<std::vector<RowInfo>> groups;
    for (RowInfo& info : infos) {
        // A banner stands alone, and the row after it opens a new group: rows A, B, banner, C, D
        // give A B, banner, C D.
        if (info.isBanner || groups.empty() || groups.back().back().isBanner)
            groups.emplace_back();
        groups.back().push_back(std::move(info));
    }
    std::vector<DetectedTable> out;
    for (const auto& group : groups)
        if (auto t = table(group, parent))
            out.push_back(std::move(*t));
    return out;
}

Refilled refillTables(std::vector<DetectedTable> tables, const ExtractedPage& page, const PageImage& image)
{
    if (tables.empty() || page.chars.empty() || arabicLetterCount(page) <= 20)
        return {std::move(tables), {}};
    std::optional<std::vector<Word>> recognised;
    try {
        recognised = image.words();
    } catch (const std::exception&) {
        // Tables that cannot be read again keep the file's text.
    }
    if (!recognised || recognised->empty())
        return {std::move(tables), {}};
    const std::vector<Word>& words = *recognised;

    const ExtractedPage normalised = ArabicText::normalisePage(page);
    BilingualPage::FileTextMatcher matcher(TextGrouping::lines(normalised.chars));
    matcher.sideBound = true;

    std::vector<DetectedTable> kept;
    for (DetectedTable& t : tables) {
        if (fits(t, 8, 30)) {
            kept.push_back(std::move(t));
            continue;
        }
        // The table is only read here, so it is still whole if the split yields nothing and it has
        // to be kept.
        auto split = splitTable(t, words, page.colourPanels);
        if (split.empty())
            kept.push_back(std::move(t));
        else
            kept.insert(kept.end(), std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
    }

    for (DetectedTable& t : kept) {
        for (std::size_t r = 0; r < t.rows.size() && r < t.rowBands.size(); ++r) {
            for (std::size_t k = 0; k < t.rows[r].size() && k + 1 < t.columnEdges.size(); ++k) {
                const Rect cell = bandRect(t.columnEdges[k], t.columnEdges[k + 1] - t.columnEdges[k], t.rowBands[r]);
                const std::vector<Word> inside = wordsIn(words, cell);
                if (inside.empty())
                    continue;
                // Cleared for every cell, so that what one cell left there does not affect the
                // next.
                matcher.emitted.clear();
                std::string text;
                for (const auto& line : matcher.resolveLines(BilingualPage::rows(inside), {}))
                    text += (text.empty() ? "" : " ") + line.text;
                text = layout::trimmedSpaces(text);
                // Cells with no recognised text, and those whose characters recognition confirms,
                // keep the file's text.
                if (!text.empty() && !confirmsFileText(t.rows[r][k], text))
                    t.rows[r][k] = std::move(text);
            }
        }
    }

    std::vector<DetectedTable> remaining;
    std::vector<Rect> boxes;
    for (DetectedTable& t : kept) {
        // A table that fails here is missing from the boxes given to pageLines as well as from the
        // result.
        if (!fits(t, 12, 20))
            continue;
        boxes.push_back(t.box);
        remaining.push_back(std::move(t));
    }
    auto lines = pageLines(words, page, normalised, matcher, boxes, &image);
    return {std::move(remaining), std::move(lines)};
}

}  // namespace quillo::convert::TableText
