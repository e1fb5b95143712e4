#include "QuilloConvert/extraction/PDFExtractor.h"

#include "QuilloConvert/extraction/GraphicsCollector.h"
#include "QuilloConvert/layout/Measures.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/VisualOrder.h"
#include "platform/pdf/ContentStream.h"

#include <charconv>
#include <functional>
#include <unordered_map>

namespace quillo::convert {

namespace unicode = foundation::unicode;

ExtractionError::ExtractionError(Code code, std::filesystem::path url) : m_code(code), m_url(std::move(url))
{
    m_description = "Could not open " + m_url.filename().string()
        + (code == Code::locked ? " \u2014 it is protected by a password. Remove the password first, then convert."
                                : " \u2014 it may be encrypted or damaged.");
}

namespace {

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

char32_t firstOf(const ExtractedChar& c) { return unicode::firstCodePoint(c.value).value_or(0); }

bool isArabicLetter(char32_t v) { return unicode::isArabicLetterOrPresentationForm(v); }

bool sameLine(const ExtractedChar& a, const ExtractedChar& b)
{
    const Rect ra = a.box.standardized(), rb = b.box.standardized();
    return std::abs(ra.midY() - rb.midY()) < 0.8 * std::max(ra.height, rb.height);
}

bool inside(const Rect& r, Point p)
{
    const Rect s = r.standardized();
    return p.x >= s.minX() && p.x < s.maxX() && p.y >= s.minY() && p.y < s.maxY();
}

// The texts of the glyphs `keep` takes whose middle lies in the box of
// chars[first, end) grown by a quarter of its height across (a glyph's
// advance need not match the text layer's box), ordered by that middle,
// from the left or from the right.
std::vector<std::string_view> drawnIn(std::span<const ExtractedChar> chars, std::size_t first, std::size_t end,
                                      std::span<const ExtractedGlyph> glyphs, bool fromTheRight,
                                      const std::function<bool(const ExtractedGlyph&)>& keep)
{
    Rect area = chars[first].box.standardized();
    for (std::size_t i = first; i < end; ++i)
        area = area.unionWith(chars[i].box);
    std::vector<std::pair<double, std::string_view>> drawn;
    const double slack = 0.25 * area.height;
    for (const ExtractedGlyph& g : glyphs) {
        if (!g.text || g.text->empty() || !keep(g))
            continue;
        const double x = (g.origin.x + g.end.x) / 2;
        if (x >= area.minX() - slack && x < area.maxX() + slack && g.origin.y >= area.minY() - 1
            && g.origin.y < area.maxY() + 1)
            drawn.emplace_back(x, *g.text);
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [&](const auto& l, const auto& r) { return fromTheRight ? l.first > r.first : l.first < r.first; });
    std::vector<std::string_view> out;
    for (const auto& d : drawn)
        out.push_back(d.second);
    return out;
}

// The end of the run of characters `in` takes that starts at `first`, on one line.
std::size_t runEnd(std::span<const ExtractedChar> chars, std::size_t first, const std::function<bool(const ExtractedChar&)>& in)
{
    std::size_t end = first + 1;
    while (end < chars.size() && in(chars[end]) && sameLine(chars[end - 1], chars[end]))
        ++end;
    return end;
}

}  // namespace

namespace PDFExtractor {

std::vector<ExtractedChar> pageCharacters(std::string_view text, std::span<const Rect> boxes)
{
    std::vector<ExtractedChar> out;
    if (text.empty())
        return out;
    out.reserve(boxes.size());
    std::size_t i = 0;
    for (const std::string_view ch : unicode::graphemes(text)) {
        if (isLineBreak(unicode::firstCodePoint(ch).value_or(0)))
            continue;
        if (i >= boxes.size())
            break;
        Rect box = boxes[i++];
        if (!(box.width > 0) && !(box.height > 0)) {
            if (out.empty())
                continue;
            const Rect& previous = out.back().box;
            box = {previous.maxX(), previous.minY(), previous.width, previous.height};
        }
        out.push_back({std::string(ch), box});
    }
    return out;
}

std::vector<ExtractedChar> fixLamAlefOrder(std::vector<ExtractedChar> chars)
{
    if (chars.size() < 2)
        return chars;
    std::size_t leftToRight = 0, rightToLeft = 0;
    for (std::size_t k = 0; k + 1 < chars.size(); ++k) {
        const auto& a = chars[k];
        const auto& b = chars[k + 1];
        if (!isArabicLetter(firstOf(a)) || !isArabicLetter(firstOf(b)) || !sameLine(a, b))
            continue;
        if (a.box.midX() <= b.box.midX())
            ++leftToRight;
        else
            ++rightToLeft;
    }
    if (!(rightToLeft >= 20 && rightToLeft > 3 * leftToRight))
        return chars;
    auto isAlef = [](char32_t c) { return c == 0x0627 || c == 0x0623 || c == 0x0625 || c == 0x0622; };
    std::size_t k = 0;
    while (k + 1 < chars.size()) {
        const auto& a = chars[k];
        const auto& b = chars[k + 1];
        const Rect ra = a.box.standardized(), rb = b.box.standardized();
        if (isAlef(firstOf(a)) && firstOf(b) == 0x0644 && sameLine(a, b) && ra.midX() < rb.midX()
            && rb.minX() - ra.maxX() < std::max(ra.width, rb.width)) {
            std::swap(chars[k], chars[k + 1]);
            k += 2;
        } else {
            k += 1;
        }
    }
    return chars;
}

std::vector<ExtractedChar> fixRightToLeftWords(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs)
{
    // Arabic-Indic digits stand in the Arabic block but are written from the
    // left, as every number is: a number is never turned around.
    auto rightToLeft = [](const ExtractedChar& c) {
        const char32_t first = firstOf(c);
        return unicode::isInRightToLeftBlocks(first) && !unicode::isDecimalDigit(first);
    };
    // Characters in compatibility form, so that presentation forms and
    // ligatures compare with the letters they stand for.
    auto charactersOf = [](std::string_view text) {
        std::vector<std::string> out;
        const std::string normal = unicode::composedNFKC(text);
        for (const std::string_view c : unicode::graphemes(normal))
            if (!unicode::isWhiteSpace(unicode::firstCodePoint(c).value_or(' ')))
                out.emplace_back(c);
        return out;
    };
    const std::size_t n = chars.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        if (!rightToLeft(chars[first])) {
            first = end;
            continue;
        }
        end = runEnd(chars, first, rightToLeft);
        if (end - first < 2) {
            first = end;
            continue;
        }
        // The glyphs of right-to-left letters drawn in the word, from the right.
        std::string fromTheRight;
        for (const std::string_view text : drawnIn(chars, first, end, glyphs, true, [&](const ExtractedGlyph& g) {
                 return rightToLeft(ExtractedChar{*g.text, {}});
             }))
            fromTheRight += text;
        const std::vector<std::string> page = charactersOf(fromTheRight);
        std::vector<std::string> given;
        for (std::size_t i = first; i < end; ++i) {
            auto one = charactersOf(chars[i].value);
            given.push_back(one.size() == 1 ? one.front() : std::string());
        }
        if (page.size() != given.size() || !std::is_permutation(page.begin(), page.end(), given.begin(), given.end())) {
            first = end;
            continue;  // the drawing does not spell this word
        }
        // The word's characters in the order the drawing reads from the
        // right, and its boxes from the right.
        std::vector<ExtractedChar> word;
        std::vector<bool> taken(end - first, false);
        for (const std::string& c : page)
            for (std::size_t i = 0; i < given.size(); ++i)
                if (!taken[i] && given[i] == c) {
                    taken[i] = true;
                    word.push_back(chars[first + i]);
                    break;
                }
        std::vector<Rect> boxes;
        for (const ExtractedChar& c : word)
            boxes.push_back(c.box);
        std::stable_sort(boxes.begin(), boxes.end(), [](const Rect& l, const Rect& r) { return l.midX() > r.midX(); });
        for (std::size_t i = 0; i < word.size(); ++i) {
            word[i].box = boxes[i];
            chars[first + i] = std::move(word[i]);
        }
        first = end;
    }
    return chars;
}

std::vector<ExtractedChar> restoreDroppedSpaces(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs)
{
    std::vector<const ExtractedGlyph*> spaces;
    for (const ExtractedGlyph& g : glyphs)
        if (!g.hidden && g.text && unicode::isWhiteSpace(unicode::firstCodePoint(*g.text).value_or(0)))
            spaces.push_back(&g);
    if (spaces.empty() || chars.size() < 2)
        return chars;
    auto blank = [](const ExtractedChar& c) { return unicode::isWhiteSpace(firstOf(c)); };
    auto leftToRight = [](const ExtractedChar& c) { return !unicode::isInRightToLeftBlocks(firstOf(c)); };
    // The characters a space goes after, found first: most pages have none,
    // and keep their characters where they are.
    std::vector<std::size_t> spacedAfter;
    for (std::size_t k = 0; k + 1 < chars.size(); ++k) {
        const ExtractedChar &a = chars[k], &b = chars[k + 1];
        const Rect ra = a.box.standardized(), rb = b.box.standardized();
        const double gap = rb.minX() - ra.maxX();
        if (blank(a) || blank(b) || !leftToRight(a) || !leftToRight(b) || !sameLine(a, b) || !(gap > 0.5))
            continue;
        const double low = std::max(ra.minY(), rb.minY()) - 0.2 * std::min(ra.height, rb.height);
        const double high = std::min(ra.maxY(), rb.maxY());
        const bool drawn = std::any_of(spaces.begin(), spaces.end(), [&](const ExtractedGlyph* g) {
            return g->origin.x >= ra.maxX() - 0.5 && g->origin.x < rb.minX() && g->end.x <= rb.minX() + 0.5
                && g->origin.y >= low && g->origin.y <= high;
        });
        if (drawn)
            spacedAfter.push_back(k);
    }
    if (spacedAfter.empty())
        return chars;
    std::vector<ExtractedChar> out;
    out.reserve(chars.size() + spacedAfter.size());
    auto next = spacedAfter.begin();
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const Rect ra = chars[k].box.standardized();
        out.push_back(std::move(chars[k]));
        if (next == spacedAfter.end() || *next != k)
            continue;
        ++next;
        const double gap = chars[k + 1].box.standardized().minX() - ra.maxX();
        out.push_back({" ", {ra.maxX(), ra.minY(), gap, ra.height}});
    }
    return out;
}

namespace {

// A glyph's box: from its origin to its end, from 0.25 below the baseline to
// 0.85 of its size above.
Rect glyphBox(const ExtractedGlyph& g)
{
    const double size = std::max(g.size, 0.1);
    return {std::min(g.origin.x, g.end.x), g.origin.y - 0.25 * size, std::abs(g.end.x - g.origin.x), 1.1 * size};
}

enum class Flow { rightToLeft, leftToRight, neutral };

Flow flowOf(std::string_view text)
{
    const char32_t c = unicode::firstCodePoint(text).value_or(0);
    if (unicode::isDecimalDigit(c))
        return Flow::leftToRight;
    if (unicode::isInRightToLeftBlocks(c))
        return unicode::isLetterOrMark(c) ? Flow::rightToLeft : Flow::neutral;
    return unicode::isLetterOrMark(c) ? Flow::leftToRight : Flow::neutral;
}

}  // namespace

std::vector<ExtractedChar> addUnreadRows(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs)
{
    // The layer's boxes in bands of 8 points down the page, each box in
    // every band it reaches, so that a glyph is looked up among its neighbours.
    constexpr double kBand = 8;
    std::unordered_map<long, std::vector<Rect>> bands;
    auto bandOf = [](double y) { return static_cast<long>(std::floor(std::clamp(y, -1e6, 1e6) / kBand)); };
    for (const ExtractedChar& c : chars) {
        const Rect box = layout::grown(c.box, 1);
        const long last = std::min(bandOf(box.maxY()), bandOf(box.minY()) + 64);
        for (long b = bandOf(box.minY()); b <= last; ++b)
            bands[b].push_back(box);
    }
    std::vector<const ExtractedGlyph*> unread;
    // Glyphs drawn one after another mostly fall in boxes one after another:
    // the box found last and the one after it are tried before the band's others.
    auto lastBand = bands.cend();
    std::size_t lastBox = 0;
    for (const ExtractedGlyph& g : glyphs) {
        if (g.hidden || g.white || !g.text || g.text->empty())
            continue;
        const Rect box = glyphBox(g);
        const Point middle{box.midX(), g.origin.y + 0.3 * std::max(g.size, 0.1)};
        const auto band = bands.find(bandOf(middle.y));
        bool read = false;
        if (band != bands.end()) {
            const std::vector<Rect>& boxes = band->second;
            if (band == lastBand)
                for (const std::size_t i : {lastBox + 1, lastBox})
                    if (i < boxes.size() && layout::holds(boxes[i], middle)) {
                        read = true;
                        lastBox = i;
                        break;
                    }
            if (!read) {
                const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Rect& r) { return layout::holds(r, middle); });
                if (found != boxes.end()) {
                    read = true;
                    lastBand = band;
                    lastBox = static_cast<std::size_t>(found - boxes.begin());
                }
            }
        }
        if (!read)
            unread.push_back(&g);
    }
    // Rows: glyphs on one baseline, within a third of their size.
    std::vector<std::vector<const ExtractedGlyph*>> rows;
    for (const ExtractedGlyph* g : unread) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
            return std::abs(r.front()->origin.y - g->origin.y) < std::max(g->size, 0.1) / 3;
        });
        if (row == rows.end())
            rows.push_back({g});
        else
            row->push_back(g);
    }
    auto blank = [](const ExtractedGlyph* g) { return unicode::isWhiteSpace(unicode::firstCodePoint(*g->text).value_or(' ')); };
    for (auto& row : rows) {
        if (std::count_if(row.begin(), row.end(), [&](const ExtractedGlyph* g) { return !blank(g); }) < 3)
            continue;
        std::stable_sort(row.begin(), row.end(), [](const ExtractedGlyph* a, const ExtractedGlyph* b) {
            return glyphBox(*a).midX() < glyphBox(*b).midX();
        });
        // As laid out from the left, with spaces where the row leaves gaps.
        struct Piece {
            std::string text;
            Rect box;
            Flow flow;
        };
        std::vector<Piece> pieces;
        int rightToLeft = 0, leftToRight = 0;
        for (const ExtractedGlyph* g : row) {
            const Rect box = glyphBox(*g);
            if (blank(g)) {
                if (!pieces.empty() && pieces.back().text != " ")
                    pieces.push_back({" ", box, Flow::neutral});
                continue;
            }
            if (!pieces.empty() && pieces.back().text != " "
                && box.minX() - pieces.back().box.maxX() > 0.25 * std::max(g->size, 0.1))
                pieces.push_back({" ", {pieces.back().box.maxX(), box.y, box.minX() - pieces.back().box.maxX(), box.height},
                                  Flow::neutral});
            const Flow flow = flowOf(*g->text);
            rightToLeft += flow == Flow::rightToLeft;
            leftToRight += flow == Flow::leftToRight;
            pieces.push_back({*g->text, box, flow});
        }
        while (!pieces.empty() && pieces.back().text == " ")
            pieces.pop_back();
        if (rightToLeft > leftToRight) {
            // Read from the right; a run from the left (letters or digits of
            // a left-to-right script, with the signs between them) keeps its order.
            std::reverse(pieces.begin(), pieces.end());
            for (std::size_t i = 0; i < pieces.size();) {
                if (pieces[i].flow != Flow::leftToRight) {
                    ++i;
                    continue;
                }
                std::size_t end = i + 1, last = i;
                for (; end < pieces.size() && pieces[end].flow != Flow::rightToLeft; ++end)
                    if (pieces[end].flow == Flow::leftToRight)
                        last = end;
                std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin() + static_cast<std::ptrdiff_t>(last + 1));
                i = last + 1;
            }
        }
        for (const Piece& piece : pieces)
            for (const std::string_view c : unicode::graphemes(piece.text))
                chars.push_back({std::string(c), piece.box});
    }
    return chars;
}

std::vector<ExtractedChar> numbersFromTheLeft(std::vector<ExtractedChar> chars, std::span<const ExtractedGlyph> glyphs)
{
    auto digit = [](const ExtractedChar& c) { return unicode::isDecimalDigit(firstOf(c)); };
    const std::size_t n = chars.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        if (!digit(chars[first])) {
            first = end;
            continue;
        }
        end = runEnd(chars, first, digit);
        if (end - first < 2) {
            first = end;
            continue;
        }
        // The digits drawn in the number's area, from the left.
        const auto drawn = drawnIn(chars, first, end, glyphs, false,
                                   [&](const ExtractedGlyph& g) { return !g.hidden && digit(ExtractedChar{*g.text, {}}); });
        std::vector<std::string> given, fromTheLeft(drawn.begin(), drawn.end());
        for (std::size_t i = first; i < end; ++i)
            given.push_back(chars[i].value);
        if (fromTheLeft.size() == given.size()
            && std::is_permutation(given.begin(), given.end(), fromTheLeft.begin(), fromTheLeft.end()))
            for (std::size_t i = first; i < end; ++i)
                chars[i].value = fromTheLeft[i - first];
        first = end;
    }
    return chars;
}

std::vector<ExtractedChar> orderMixedRuns(std::vector<ExtractedChar> chars)
{
    auto rightToLeftLetter = [](const ExtractedChar& c) {
        const char32_t v = firstOf(c);
        return unicode::isInRightToLeftBlocks(v) && unicode::isLetterOrMark(v);
    };
    auto latinLetter = [](const ExtractedChar& c) {
        const char32_t v = firstOf(c);
        return v < 0x250 && unicode::isLetterOrMark(v);
    };
    auto blank = [](const ExtractedChar& c) { return unicode::isWhiteSpace(firstOf(c)); };
    // Brackets are drawn mirrored; their runs are left as they are.
    auto bracket = [](const ExtractedChar& c) { return c.value.find_first_of("()[]{}<>") != std::string::npos; };
    const std::size_t n = chars.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && sameLine(chars[end - 1], chars[end]))
            ++end;
        const auto rtl = std::count_if(chars.begin() + first, chars.begin() + end, rightToLeftLetter);
        const auto ltr = std::count_if(chars.begin() + first, chars.begin() + end, latinLetter);
        if (rtl == 0 || rtl <= ltr) {
            first = end;
            continue;
        }
        // The row in drawing order, cut into stretches at gaps wider than
        // its characters' height (a table's cells are paragraphs of their own).
        std::vector<std::size_t> visual(end - first);
        for (std::size_t i = 0; i < visual.size(); ++i)
            visual[i] = first + i;
        std::stable_sort(visual.begin(), visual.end(),
                         [&](std::size_t a, std::size_t b) { return chars[a].box.midX() < chars[b].box.midX(); });
        std::vector<std::size_t> stretchOf(n, 0), place(n, 0);
        std::size_t stretch = 0;
        for (std::size_t from = 0; from < visual.size();) {
            // (A blank's box may bridge the gap: gaps are measured between
            // the characters that are drawn.)
            std::optional<Rect> last;
            std::size_t to = from;
            for (; to < visual.size(); ++to) {
                const ExtractedChar& c = chars[visual[to]];
                if (blank(c))
                    continue;
                const Rect b = c.box.standardized();
                if (last && b.minX() - last->maxX() > std::max(last->height, b.height))
                    break;
                last = b;
            }
            to = std::max(to, from + 1);
            std::vector<std::string> pieces;
            for (std::size_t i = from; i < to; ++i)
                pieces.push_back(chars[visual[i]].value);
            const auto order = unicode::logicalOrderOfVisual(pieces, true);
            for (std::size_t k = 0; k < order.size(); ++k) {
                stretchOf[visual[from + order[k]]] = stretch;
                place[visual[from + order[k]]] = k;
            }
            if (order.empty())
                for (std::size_t i = from; i < to; ++i)
                    stretchOf[visual[i]] = n;  // not ordered
            ++stretch;
            from = to;
        }
        // Each run of neither right-to-left letters nor blanks, within one
        // stretch, takes the order the algorithm gives it when it gives the
        // run one place.
        for (std::size_t a = first; a < end;) {
            if (rightToLeftLetter(chars[a]) || blank(chars[a])) {
                ++a;
                continue;
            }
            std::size_t b = a + 1;
            while (b < end && !rightToLeftLetter(chars[b]) && !blank(chars[b]) && stretchOf[b] == stretchOf[a])
                ++b;
            std::vector<std::size_t> run;
            for (std::size_t i = a; i < b; ++i)
                run.push_back(i);
            // (Only a run the layer gives in drawing order, from the left.
            // Arabic-Indic digits and Arabic signs are left as the layer
            // gives them.)
            bool drawn = true;
            for (std::size_t i = a; i < b; ++i)
                drawn = drawn && !unicode::isInRightToLeftBlocks(firstOf(chars[i]))
                        && (i == a || chars[i - 1].box.midX() < chars[i].box.midX());
            const bool ordered = drawn && stretchOf[a] != n
                                 && std::none_of(run.begin(), run.end(), [&](std::size_t i) { return bracket(chars[i]); });
            if (ordered && run.size() > 1) {
                std::vector<std::size_t> byPlace = run;
                std::sort(byPlace.begin(), byPlace.end(), [&](std::size_t l, std::size_t r) { return place[l] < place[r]; });
                if (place[byPlace.back()] - place[byPlace.front()] + 1 == run.size()) {
                    // The characters move; the boxes stay where they are
                    // drawn, as the row's words are measured from them.
                    std::vector<std::string> values;
                    for (const std::size_t i : byPlace)
                        values.push_back(chars[i].value);
                    for (std::size_t i = a; i < b; ++i)
                        chars[i].value = std::move(values[i - a]);
                }
            }
            a = b;
        }
        first = end;
    }
    return chars;
}

std::vector<ExtractedChar> drawnLayerCharacters(std::span<const ExtractedGlyph> glyphs)
{
    std::vector<ExtractedChar> out;
    const ExtractedGlyph* previous = nullptr;
    for (const ExtractedGlyph& g : glyphs) {
        if (g.hidden || !g.text || g.text->empty())
            continue;
        const double size = std::max(g.size, 0.1);
        const Rect box = glyphBox(g);
        if (previous && !out.empty() && !unicode::isWhiteSpace(firstOf(out.back()))
            && !unicode::isWhiteSpace(unicode::firstCodePoint(*g.text).value_or(0))) {
            // Apart: a gap of a quarter of the size, or a new line.
            const double gap = std::min(std::abs(g.origin.x - previous->end.x), std::abs(g.end.x - previous->origin.x));
            const bool newLine = std::abs(g.origin.y - previous->origin.y) > 0.5 * size;
            if (newLine || gap > 0.25 * size)
                out.push_back({" ", Rect{std::min(previous->end.x, g.origin.x), box.y, 0, box.height}});
        }
        for (const std::string_view c : unicode::graphemes(*g.text))
            out.push_back({std::string(c), box});
        previous = &g;
    }
    return out;
}

std::vector<ExtractedChar> removeHiddenText(std::vector<ExtractedChar> chars, std::span<const Rect> hidden,
                                            std::span<const ColourPanel> panels)
{
    if (hidden.empty())
        return chars;
    std::vector<Rect> dark;
    for (const ColourPanel& panel : panels) {
        std::uint32_t v = 0;
        const auto result = std::from_chars(panel.hex.data(), panel.hex.data() + panel.hex.size(), v, 16);
        if (result.ec != std::errc() || result.ptr != panel.hex.data() + panel.hex.size())
            v = 0;
        const double luma = 0.299 * ((v >> 16) & 255) + 0.587 * ((v >> 8) & 255) + 0.114 * (v & 255);
        if (luma < 200)
            dark.push_back(panel.rect);
    }
    std::erase_if(chars, [&](const ExtractedChar& c) {
        const Point centre{c.box.midX(), c.box.midY()};
        const bool inHidden = std::any_of(hidden.begin(), hidden.end(), [&](const Rect& r) { return inside(r, centre); });
        if (!inHidden)
            return false;
        return std::none_of(dark.begin(), dark.end(), [&](const Rect& r) { return inside(r, centre); });
    });
    return chars;
}

TextSource textSource(std::span<const ExtractedChar> chars, std::span<const Rect> images, double pageArea)
{
    if (chars.empty())
        return TextSource::none;
    if (chars.size() >= 40)
        return TextSource::embedded;
    const bool covered = std::any_of(images.begin(), images.end(),
                                     [&](const Rect& r) { return std::abs(r.width * r.height) > 0.5 * pageArea; });
    return covered ? TextSource::suspect : TextSource::embedded;
}

struct DrawingReader::State {
    std::unique_ptr<pdfcontent::ContentFile> content;
    pdfcontent::Object catalog;
    GraphicsCollector::Workspace workspace;
};

DrawingReader::DrawingReader(const std::filesystem::path& url) : DrawingReader(pdfcontent::ContentFile::open(url)) { }

DrawingReader::DrawingReader(std::unique_ptr<pdfcontent::ContentFile> content) : m_state(std::make_unique<State>())
{
    m_state->content = std::move(content);
    if (m_state->content)
        m_state->catalog = m_state->content->catalog();
}

DrawingReader::~DrawingReader() = default;

ExtractedPage DrawingReader::page(int i, const PageText& page)
{
    const auto& content = m_state->content;
    const Rect bounds = page.mediaBox;
    GraphicsCollector::Result collected;
    if (content && i < content->pageCount()) {
        const pdfcontent::Object pageObject = content->page(i);
        if (!pageObject.isNull())
            collected = GraphicsCollector::collect(pageObject, m_state->catalog, {}, m_state->workspace);
    }
    std::vector<ExtractedChar> chars;
    if (collected.textIsPictureLayer) {
        chars = drawnLayerCharacters(collected.glyphRecords);
    } else {
        const std::span<const ExtractedGlyph> glyphs = collected.glyphRecords;
        chars = fixLamAlefOrder(fixRightToLeftWords(pageCharacters(page.text, page.boxes), glyphs));
        chars = addUnreadRows(restoreDroppedSpaces(std::move(chars), glyphs), glyphs);
        chars = orderMixedRuns(numbersFromTheLeft(std::move(chars), glyphs));
        chars = removeHiddenText(std::move(chars), collected.hiddenRects, collected.panels);
    }
    chars.shrink_to_fit();
    const TextSource source = textSource(chars, collected.images, bounds.width * bounds.height);
    return ExtractedPage(i, Size{bounds.width, bounds.height}, std::move(chars), std::move(collected.rules),
                         std::move(collected.images), std::move(collected.colourSpots), std::move(collected.panels),
                         std::move(collected.sizeSpots), std::move(collected.styleSpots), std::move(collected.textRuns),
                         std::move(collected.fillShapes), std::move(collected.glyphRecords),
                         std::move(collected.glyphStyles), source);
}

ExtractedDocument extractPages(const std::filesystem::path& url, int pageCount, const TextLayer& layer)
{
    DrawingReader drawing(url);
    ExtractedDocument out;
    out.url = url;
    for (int i = 0; i < pageCount; ++i)
        if (const auto page = layer(i))
            out.pages.push_back(drawing.page(i, *page));
    return out;
}

}  // namespace PDFExtractor

}  // namespace quillo::convert
