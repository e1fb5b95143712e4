/*
 * Rebuilds the text structure of a page from its drawn glyphs and writes it as JSON. glyphList()
 * first turns glyph records, or failing those the text runs matched with text-layer characters,
 * into one list in drawing order. lines() walks that list with a pen position, deciding for each
 * glyph whether it continues the line, needs a space, or opens a line or block, then splits the
 * lines into spans of one style and adds images, fills, rules and links. json() serialises the
 * resulting Page. Geometry stays in page space with y up until the JSON helpers flip it, so those
 * need the page height.
 */
#include "QuilloConvert/extraction/MuRaw.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillo::convert::MuRaw {

namespace unicode = foundation::unicode;

namespace {

constexpr const char* kDebug = "QUILLO_MURAW_DEBUG";
constexpr const char* kTrace = "QUILLO_MURAW_TRACE";

Rect unite(const Rect& a, const Rect& b) { return a.standardized().unionWith(b.standardized()); }

std::string fixed(double value, int digits)
{
    // 400 characters hold the 309 integer digits of the largest double with its sign, point and a
    // few decimals. to_chars ignores the locale, so the decimal mark is a point, as JSON requires.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

std::string integerText(double value) { return std::to_string(clampedInteger(value)); }

// Turns y up into y down: on a page 792 high, y = 700 is written as 92.
std::string pointText(Point p, double h) { return "[" + diagnostics::number(p.x) + "," + diagnostics::number(h - p.y) + "]"; }

// One entry of the glyph list.
struct Glyph {
    std::string c;
    // The pen position where the glyph starts; q is where it ends, and lines() measures the gap to
    // the next glyph from there.
    Point p;
    Point q;
    double size = 0;
    // Carries the style and drawing order. For a glyph record it is made up for that one glyph; in
    // the fallback it is a copy of the run the character was matched with.
    TextRun run;
    bool newObject = false;
    // The remaining characters when one glyph stands for several, such as the "i" of an "fi"
    // ligature. They share the position and box of the first.
    std::vector<std::string> extras;
    bool hidden = false;
};

bool inPanel(const Rect& r, Point p)
{
    // The panel is widened by a point on each side, so a glyph starting right at its edge still
    // counts as on it.
    const Rect s{r.minX() - 1, r.minY() - 1, r.standardized().width + 2, r.standardized().height + 2};
    return p.x >= s.x && p.x < s.x + s.width && p.y >= s.y && p.y < s.y + s.height;
}

std::optional<std::vector<std::string>> substitution(char32_t c)
{
    // U+FB01 becomes "f" and "i". The various blanks below become a plain space, which matters
    // because lines() compares with " " to decide whether a word gap still needs a space. An
    // absent result means the character stays as it is.
    switch (c) {
    case 0xFB00: return std::vector<std::string>{"f", "f"};
    case 0xFB01: return std::vector<std::string>{"f", "i"};
    case 0xFB02: return std::vector<std::string>{"f", "l"};
    case 0xFB03: return std::vector<std::string>{"f", "f", "i"};
    case 0xFB04: return std::vector<std::string>{"f", "f", "l"};
    case 0xFB05:
    case 0xFB06: return std::vector<std::string>{"s", "t"};
    default: break;
    }
    if (c == 0x0009 || c == 0x00A0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000)
        return std::vector<std::string>{" "};
    return std::nullopt;
}

// Text-layer characters assigned to the runs that drew them.
struct Assignment {
    std::vector<std::vector<ExtractedChar>> buckets;  // one per run, in run order
    std::vector<ExtractedChar> orphans;
};

Assignment assign(const std::vector<TextRun>& runs, const std::vector<ExtractedChar>& chars)
{
    Assignment a;
    a.buckets.resize(runs.size());
    std::optional<std::size_t> last;
    // The right edge reached so far by the characters of each run, starting at the run's origin.
    // It tells how far a run may still extend.
    std::vector<double> reach(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        reach[i] = runs[i].origin.x;
    for (const ExtractedChar& ch : chars) {
        const Rect b = ch.box.standardized();
        const double minX = b.minX(), midX = b.midX(), minY = b.minY();
        if (runs.empty()) {
            a.orphans.push_back(ch);
            continue;
        }
        // The run's baseline may lie from 0.2 of its size below the bottom of the character's box
        // to 0.8 above it: for size 10 and a bottom at 100, from 98 to 108.
        auto vertical = [&](const TextRun& r) {
            const double s = r.size, oy = r.origin.y;
            return oy >= minY - 0.2 * s && oy <= minY + 0.8 * s;
        };
        auto take = [&](std::size_t k) {
            a.buckets[k].push_back(ch);
            reach[k] = a.buckets[k].size() == 1 ? b.maxX() : std::max(reach[k], b.maxX());
            last = k;
        };
        // Tries the run that took the previous character first, so that a run keeps its characters
        // together even where another one starts nearer. With size 10, origin 50 and reach 120, a
        // left edge from 44 to 129 continues it. Mode 3 is invisible text and takes no characters
        // here or below.
        if (last) {
            const TextRun& L = runs[*last];
            const double s = L.size;
            if (L.renderMode != 3 && vertical(L) && minX >= L.origin.x - 0.6 * s && minX <= reach[*last] + 0.9 * s) {
                take(*last);
                continue;
            }
        }
        std::optional<std::size_t> best;
        double bestScore = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const TextRun& r = runs[k];
            if (r.renderMode == 3 || !vertical(r) || r.origin.x > midX + 0.6)
                continue;
            // The run starting closest to the left of the character wins, and the vertical
            // distance hardly more than breaks ties. For a character at 210 on the baseline of
            // runs starting at 50 and 200, the scores are 160 and 10, so the second takes it.
            const double score = (minX - r.origin.x) + 0.01 * std::abs(r.origin.y - minY);
            if (!best || score < bestScore)
                best = k, bestScore = score;
        }
        if (best)
            take(*best);
        else
            a.orphans.push_back(ch);
    }
    return a;
}

std::vector<Glyph> glyphList(const ExtractedPage& page)
{
    std::vector<TextRun> runs = page.textRuns;
    // Buckets are indexed by position in this sorted list, so the sort has to come before assign()
    // and the order must not change afterwards.
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) { return a.order < b.order; });
    const bool debug = diagnostics::isSet(kDebug);
    std::optional<Assignment> assignment;
    // On a page with glyph records only the summary reads the assignment.
    if (debug || page.glyphs.empty())
        assignment = assign(runs, page.chars);
    if (debug) {
        const auto mode3 = std::count_if(runs.begin(), runs.end(), [](const TextRun& r) { return r.renderMode == 3; });
        diagnostics::write("  [muraw] runs " + std::to_string(runs.size()) + " glyphs " + std::to_string(page.glyphs.size())
                           + " chars " + std::to_string(page.chars.size()) + " orphans "
                           + std::to_string(assignment->orphans.size()) + " mode3 " + std::to_string(mode3) + "\n");
    }

    std::vector<Glyph> out;
    if (!page.glyphs.empty()) {
        std::vector<Rect> dark;
        for (const ColourPanel& panel : page.colourPanels) {
            if (panel.hex.empty())
                continue;
            const auto v = hexColourValue(panel.hex);
            // White text is readable only over something dark. These panels are collected so that
            // white glyphs lying on one stay visible while the others are marked hidden below.
            if (v && luminance(*v) < 140)
                dark.push_back(panel.rect);
        }
        for (const ExtractedGlyph& g : page.glyphs) {
            const GlyphStyle& style = page.styleOf(g);
            bool hidden = g.hidden;
            if (g.white && !g.hidden)
                hidden = std::none_of(dark.begin(), dark.end(), [&](const Rect& r) { return inPanel(r, g.origin); });
            std::string text;
            if (g.text) {
                text = *g.text;
            } else {
                if (page.chars.empty())
                    continue;
                // A glyph without text of its own borrows that of the text-layer character whose
                // lower left corner is nearest its origin, adding the horizontal and vertical
                // distances. At size 10 the sum must be under 6 points; with no such character the
                // glyph is dropped.
                const ExtractedChar* nearest = nullptr;
                double best = 0;
                for (const ExtractedChar& c : page.chars) {
                    const Rect b = c.box.standardized();
                    const double d = std::abs(b.minX() - g.origin.x) + std::abs(b.minY() - g.origin.y);
                    if (d < 0.6 * g.size && (!nearest || d < best))
                        nearest = &c, best = d;
                }
                if (!nearest)
                    continue;
                text = nearest->value;
            }
            const std::u32string scalars = unicode::decodeUtf8(text);
            if (scalars.empty())
                continue;
            // Drops glyphs lying wholly outside the page. Start and end are compared through min
            // and max because a glyph may advance to the left, and the vertical test uses the
            // font's ascender and descender, so a glyph cut by the edge is kept.
            if (!(std::max(g.origin.x, g.end.x) >= 0 && std::min(g.origin.x, g.end.x) <= page.size.width
                  && g.origin.y + g.size * style.ascender >= 0
                  && g.origin.y + g.size * style.descender <= page.size.height))
                continue;
            std::vector<std::string> pieces;
            // Only a single character is looked up for substitution. Longer text is split into one
            // piece per code point, so that each entry of a line holds one character.
            if (scalars.size() == 1)
                if (auto sub = substitution(scalars[0]))
                    pieces = *sub;
            if (pieces.empty())
                for (char32_t c : scalars)
                    pieces.push_back(unicode::encodeUtf8(std::u32string(1, c)));
            Glyph glyph;
            glyph.c = pieces.front();
            glyph.extras.assign(pieces.begin() + 1, pieces.end());
            glyph.p = g.origin;
            glyph.q = g.end;
            glyph.size = g.size;
            glyph.newObject = g.newObject;
            glyph.hidden = hidden;
            glyph.run.origin = g.origin;
            glyph.run.size = g.size;
            glyph.run.font = style.font;
            glyph.run.ascender = style.ascender;
            glyph.run.descender = style.descender;
            glyph.run.colour = style.colour;
            glyph.run.flags = style.flags;
            glyph.run.renderMode = style.renderMode;
            glyph.run.glyphs = 1;
            glyph.run.order = g.order;
            glyph.run.newObject = g.newObject;
            out.push_back(std::move(glyph));
        }
        return out;
    }

    for (std::size_t k = 0; k < runs.size(); ++k) {
        const TextRun& run = runs[k];
        auto& bucket = assignment->buckets[k];
        if (run.renderMode == 3 || bucket.empty())
            continue;
        // The text layer need not list characters from left to right, whereas lines() measures
        // gaps from one glyph to the next.
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const ExtractedChar& a, const ExtractedChar& b) { return a.box.minX() < b.box.minX(); });
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            const Rect b = bucket[i].box.standardized();
            Glyph glyph;
            glyph.c = bucket[i].value;
            // The baseline comes from the run and not from the character's box, so the characters
            // of a run line up exactly and lines() sees no vertical step between them.
            glyph.p = {b.minX(), run.origin.y};
            glyph.q = {b.maxX(), run.origin.y};
            glyph.size = run.size;
            glyph.run = run;
            // Only the first character carries the mark of a new text object; repeated on the
            // others, it could open a new block in the middle of a run.
            glyph.newObject = i == 0 ? run.newObject : false;
            out.push_back(std::move(glyph));
        }
    }
    for (const ExtractedChar& orphan : assignment->orphans) {
        const Rect b = orphan.box.standardized();
        // Without a run the size is estimated from the box, taken as 1.2 times the size, which
        // matches the ascender of 1.0 and descender of -0.2 set below. A box 12 high gives size
        // 10. The minimum of 1 keeps the tolerances in lines(), which scale with the size, from
        // shrinking to nothing.
        double size = b.height / 1.2;
        if (size <= 1)
            size = 1;
        Glyph glyph;
        glyph.c = orphan.value;
        glyph.p = {b.minX(), b.minY()};
        glyph.q = {b.maxX(), b.minY()};
        glyph.size = size;
        glyph.newObject = true;
        glyph.run.origin = {b.minX(), b.minY()};
        glyph.run.size = size;
        glyph.run.ascender = 1.0;
        glyph.run.descender = -0.2;
        glyph.run.glyphs = 1;
        // One past the last index of the runs. Orphans follow all matched characters in the list.
        glyph.run.order = static_cast<std::int64_t>(runs.size());
        glyph.run.newObject = true;
        out.push_back(std::move(glyph));
    }
    return out;
}

struct Entry {
    Char ch;
    TextRun run;
    int direction = 1;
};
using LineBuild = std::vector<Entry>;

Entry spaceEntry(Point pen, double toX, const Glyph& g, int dir)
{
    // The blank takes its style and hidden mark from the glyph after it, so it normally joins that
    // glyph's span. Its box covers the gap in either direction and is at least 0.1 wide.
    const double s = g.size, asc = g.run.ascender, desc = g.run.descender;
    Entry e;
    e.ch.c = " ";
    e.ch.origin = pen;
    e.ch.bbox = {std::min(toX, pen.x), pen.y + s * desc, std::max(std::abs(toX - pen.x), 0.1), s * (asc - desc)};
    e.ch.hidden = g.hidden;
    e.run = g.run;
    e.direction = dir;
    return e;
}

void trace(const Glyph& g, Point pen, int dir, bool para)
{
    const double s = g.size;
    // Spacing and base are given in multiples of the glyph size, the same unit as the thresholds
    // in lines(), so the traced values can be compared with them directly.
    diagnostics::write("  [trace] '" + g.c + "' p=(" + integerText(g.p.x) + "," + integerText(g.p.y) + ") pen=("
                       + integerText(pen.x) + "," + integerText(pen.y) + ") size=" + fixed(s, 1) + " spacing="
                       + fixed((g.p.x - pen.x) / s, 2) + " base=" + fixed((g.p.y - pen.y) / s, 2) + " dir="
                       + std::to_string(dir) + " run=" + traceLabel(g.run) + " para=" + (para ? "true" : "false") + "\n");
}

}  // namespace

// ---------------------------------------------------------------------------

Rect Span::bbox() const
{
    if (chars.empty())
        return {};
    Rect r = chars.front().bbox.standardized();
    for (const Char& c : chars)
        r = unite(r, c.bbox);
    return r;
}

std::string Span::text() const
{
    std::string out;
    for (const Char& c : chars)
        out += c.c;
    return out;
}

Rect Line::bbox() const
{
    if (spans.empty())
        return {};
    Rect r = spans.front().bbox();
    for (const Span& s : spans)
        r = unite(r, s.bbox());
    return r;
}

std::string Line::text() const
{
    std::string out;
    for (const Span& s : spans)
        out += s.text();
    return out;
}

double Line::spanHeight() const
{
    double h = 0;
    // The extent from descender to ascender: size 12 with 0.9 and -0.2 gives 13.2. The tallest
    // span counts, and a line without spans gives 0.
    for (const Span& s : spans)
        h = std::max(h, s.size * (s.ascender - s.descender));
    return h;
}

Rect Block::bbox() const
{
    // An image block has no lines, so its own box must be used before the test for empty lines.
    if (imageBox)
        return *imageBox;
    if (lines.empty())
        return {};
    Rect r = lines.front().bbox();
    for (const Line& l : lines)
        r = unite(r, l.bbox());
    return r;
}

int direction(std::string_view character, int current)
{
    // Only the first code point is looked at. Whatever has no direction of its own, such as
    // digits, blanks and punctuation, keeps the current one, so a number inside a right-to-left
    // line does not turn it.
    const auto first = unicode::firstCodePoint(character);
    if (!first)
        return current;
    const char32_t u = *first;
    // Hebrew and its presentation forms, and the Arabic blocks.
    const bool rtl = (u >= 0x0590 && u <= 0x05FF) || (u >= 0xFB1D && u <= 0xFB4F) || unicode::isInArabicBlocks(u);
    if (rtl) {
        // Arabic vowel signs, Koranic marks and both sets of Arabic digits lie within the
        // right-to-left ranges but leave the direction unchanged.
        if ((u >= 0x064B && u <= 0x0669) || u == 0x0670 || (u >= 0x06D6 && u <= 0x06ED) || (u >= 0x06F0 && u <= 0x06F9))
            return current;
        return unicode::isAlphabetic(u) || unicode::isArabicPresentationForm(u) ? -1 : current;
    }
    return unicode::isAlphabetic(u) ? 1 : current;
}

std::string traceLabel(const TextRun& run)
{
    return "#" + std::to_string(run.order) + "@(" + integerText(run.origin.x) + "," + integerText(run.origin.y) + ")";
}

Page lines(const ExtractedPage& page, const std::vector<LinkArea>& links)
{
    const std::vector<Glyph> glyphs = glyphList(page);
    const bool tracing = diagnostics::isSet(kTrace);

    std::vector<std::vector<LineBuild>> blocks;
    Point pen{0, 0};
    double lineStartX = 0;
    int dir = 1;
    std::string previous = " ";
    // Stays set across glyphs skipped as duplicates, so the start of a text object is not lost
    // when its first glyph is dropped. It is cleared once a glyph has been placed.
    bool newObjectFlag = false;

    // Joins two pieces of one line that were drawn in reverse order, the right one first. If the
    // line before last starts just right of where the last one ended, on nearly the same baseline,
    // the last line is put in front of it. At size 10, a line ending at 97 and an earlier one
    // starting at 100 leave a gap of 3, which lies within -1.5 to 8 and is wide enough for a
    // space.
    auto repair = [&](const Glyph& g) {
        auto& block = blocks.back();
        if (block.size() < 2)
            return;
        LineBuild& a = block[block.size() - 2];
        LineBuild& b = block.back();
        if (a.empty() || b.empty())
            return;
        const Entry& f = a.front();
        const Entry& l = b.back();
        const float s = static_cast<float>(g.size);
        const float d = static_cast<float>(f.ch.origin.x) - static_cast<float>(pen.x);
        const float e = std::abs(static_cast<float>(f.ch.origin.y) - static_cast<float>(pen.y));
        if (!(d >= -0.15f * s && d < 0.8f * s && e < 0.8f * s))
            return;
        // Moving the vector keeps its elements in place, so l can still be read in the next test.
        // Once something has been appended it may no longer be valid.
        LineBuild joined = std::move(b);
        if (d >= 0.15f * static_cast<float>(l.run.size) && l.ch.c != " ")
            joined.push_back(spaceEntry(pen, f.ch.origin.x, g, dir));
        joined.insert(joined.end(), std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()));
        block.pop_back();
        block.back() = std::move(joined);
    };

    for (const Glyph& g : glyphs) {
        dir = direction(g.c, dir);
        enum class Decision { sameLine, sameLineSpace, newLine, newBlock } decision;
        if (blocks.empty() || blocks.back().empty()) {
            decision = Decision::newBlock;
        } else {
            newObjectFlag = newObjectFlag || g.newObject;
            // The same character ending exactly where the pen already stands is a second drawing
            // of it, as when bold is imitated by overprinting. It is skipped without moving the
            // pen.
            if (std::abs(g.q.x - pen.x) < 0.001 && std::abs(g.q.y - pen.y) < 0.001 && g.c == previous)
                continue;
            // The distances and thresholds below are compared in single precision. In double
            // precision, glyphs right at a threshold could be decided differently.
            const float s = static_cast<float>(g.size);
            const float dy = std::abs(static_cast<float>(g.p.y) - static_cast<float>(pen.y));
            const float dx = static_cast<float>(g.p.x) - static_cast<float>(pen.x);
            // A line holding only blanks so far takes what follows on its
            // baseline whatever the gap: a writer may draw the word spaces of
            // a right-to-left line apart from its letters, before them and
            // while the direction is still left to right.
            const LineBuild& current = blocks.back().back();
            const bool onlyBlanks = std::all_of(current.begin(), current.end(), [](const Entry& e) {
                const auto u = unicode::firstCodePoint(e.ch.c);
                return !u || unicode::isWhiteSpace(*u);
            });
            // The order of the tests matters, as each relies on the earlier ones having failed. At
            // size 10 on one baseline, a gap under 1.5 continues the line, over 8 starts a new
            // one, a smaller step back continues it, and what remains is a word gap. A vertical
            // step from 8 to 15 gives a new line, or a new block if a new text object starts more
            // than 5 from the line's start; larger steps give a new block. Right-to-left text
            // skips the gap tests, since its pen may jump either way.
            if (dy < 0.8f * s && dir < 0)
                decision = Decision::sameLine;
            else if (dy < 0.8f * s && onlyBlanks)
                decision = Decision::sameLine;
            else if (dy < 0.8f * s && std::abs(dx) < 0.15f * s)
                decision = Decision::sameLine;
            else if (dy < 0.8f * s && std::abs(dx) > 0.8f * s)
                decision = Decision::newLine;
            else if (dy < 0.8f * s && dx < 0)
                decision = Decision::sameLine;
            else if (dy < 0.8f * s)
                decision = previous == " " ? Decision::sameLine : Decision::sameLineSpace;
            else if (dy <= 1.5f * s && newObjectFlag
                     && std::abs(static_cast<float>(g.p.x) - static_cast<float>(lineStartX)) > 0.5f * s)
                decision = Decision::newBlock;
            else if (dy <= 1.5f * s)
                decision = Decision::newLine;
            else
                decision = Decision::newBlock;
        }
        if (decision == Decision::newBlock || decision == Decision::newLine) {
            if (tracing)
                trace(g, pen, dir, decision == Decision::newBlock);
            // repair() must run before the new line is added, because it takes the last two lines
            // of the block to be finished ones.
            if (decision == Decision::newBlock)
                blocks.emplace_back();
            else
                repair(g);
            blocks.back().emplace_back();
            lineStartX = g.p.x;
        }
        LineBuild& line = blocks.back().back();
        if (decision == Decision::sameLineSpace)
            line.push_back(spaceEntry(pen, g.p.x, g, dir));
        const double s = g.size, asc = g.run.ascender, desc = g.run.descender;
        Entry entry;
        entry.ch.c = g.c;
        entry.ch.origin = g.p;
        // A glyph without advance still gets a box 0.1 wide, so it does not vanish when boxes are
        // united.
        entry.ch.bbox = {std::min(g.p.x, g.q.x), g.p.y + s * desc, std::max(std::abs(g.q.x - g.p.x), 0.1), s * (asc - desc)};
        entry.ch.hidden = g.hidden;
        entry.run = g.run;
        entry.direction = dir;
        line.push_back(entry);
        for (const std::string& extra : g.extras) {
            Entry piece = entry;
            piece.ch.c = extra;
            line.push_back(std::move(piece));
        }
        pen = g.q;
        // The last piece is what the line now ends with, and that is what the tests for a space
        // and for a duplicate need.
        previous = g.extras.empty() ? g.c : g.extras.back();
        newObjectFlag = false;
    }

    Page out;
    out.size = page.size;
    for (const auto& block : blocks) {
        Block made;
        for (const LineBuild& build : block) {
            if (build.empty())
                continue;
            Line line;
            const double baseline = build.front().ch.origin.y;
            for (const Entry& e : build) {
                std::int64_t flags = e.run.flags;
                // Marks raised characters by setting the lowest flag bit: at size 10 and a
                // baseline of 100, those above 101. As flags are part of the comparison below, a
                // raised character also starts its own span. The baseline is that of the line's
                // first character.
                if (e.ch.origin.y > baseline + 0.1 * e.run.size)
                    flags |= 1;
                if (!line.spans.empty()) {
                    Span& last = line.spans.back();
                    // The size is compared with that of the span's first character and not the
                    // previous one, so small differences cannot add up along a span.
                    if (last.font == e.run.font && std::abs(last.size - e.run.size) < 0.05 && last.colour == e.run.colour
                        && last.flags == flags) {
                        last.chars.push_back(e.ch);
                        continue;
                    }
                }
                Span span;
                span.font = e.run.font;
                span.size = e.run.size;
                span.flags = flags;
                span.colour = e.run.colour;
                span.ascender = e.run.ascender;
                span.descender = e.run.descender;
                span.origin = e.ch.origin;
                span.chars.push_back(e.ch);
                line.spans.push_back(std::move(span));
            }
            made.lines.push_back(std::move(line));
        }
        if (!made.lines.empty())
            out.blocks.push_back(std::move(made));
    }
    // Image blocks come after the text blocks, and json() numbers blocks by position, so text has
    // the lower numbers.
    for (const Rect& image : page.images)
        if (image.width > 2 && image.height > 2)
            out.blocks.push_back({{}, image});
    for (const FillShape& fill : page.fillShapes)
        out.shapes.push_back({fill.rect, fill.colour, std::nullopt});
    for (const RuleSegment& rule : page.rules)
        out.shapes.push_back({rule.rect, 0, std::nullopt});
    // A link has an address and no colour, and shapeJSON() tells it from fills and rules by that
    // address.
    for (const auto& link : links)
        out.shapes.push_back({link.bounds, std::nullopt, link.uri});
    return out;
}

// ---------------------------------------------------------------------------
// JSON

std::string bboxText(const Rect& rect, double h)
{
    const Rect s = rect.standardized();
    // Flipping y swaps the edges, so the upper edge is written first. On a page 792 high, a box
    // from 700 to 712 gives 80.00 and 92.00.
    return "[" + fixed(s.minX(), 2) + "," + fixed(h - s.maxY(), 2) + "," + fixed(s.maxX(), 2) + ","
        + fixed(h - s.minY(), 2) + "]";
}

std::string jsonEscape(std::string_view text)
{
    std::string step;
    step.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            step += "\\\\";
        else if (c == '"')
            step += "\\\"";
        else if (c == '\n' && !(i > 0 && text[i - 1] == '\r'))
            step += ' ';
        else if (c == '\t')
            step += ' ';
        else
            step += c;
    }
    std::string out;
    out.reserve(step.size());
    for (const std::string_view cluster : unicode::graphemes(step)) {
        // A CR LF pair is dropped whole while a lone line feed has already become a space:
        // "a\r\nb" gives "ab" and "a\nb" gives "a b". Other control characters are removed, since
        // JSON strings may not contain them raw.
        if (cluster == "\r\n")
            continue;
        const auto scalars = unicode::decodeUtf8(cluster);
        if (scalars.size() == 1 && scalars[0] < 0x20)
            continue;
        out += cluster;
    }
    return out;
}

std::string charJSON(const Char& c, double h)
{
    // The hidden mark is not written, so hidden characters appear in the JSON like the others.
    return "{\"c\":\"" + jsonEscape(c.c) + "\",\"origin\":" + pointText(c.origin, h) + ",\"bbox\":" + bboxText(c.bbox, h)
        + "}";
}

std::string spanJSON(const Span& span, double h)
{
    std::string out = "{\"font\":\"" + jsonEscape(span.font) + "\",\"size\":" + diagnostics::number(span.size)
        + ",\"flags\":" + std::to_string(span.flags) + ",\"color\":" + std::to_string(span.colour)
        + ",\"ascender\":" + diagnostics::number(span.ascender) + ",\"descender\":" + diagnostics::number(span.descender)
        + ",\"origin\":" + pointText(span.origin, h) + ",\"bbox\":" + bboxText(span.bbox(), h) + ",\"chars\":[";
    for (std::size_t i = 0; i < span.chars.size(); ++i) {
        if (i)
            out += ',';
        out += charJSON(span.chars[i], h);
    }
    return out + "]}";
}

std::string shapeJSON(const Shape& shape, double h)
{
    // The address is tested first, so a shape that has one is written as a link without a colour.
    if (shape.uri)
        return "{\"bbox\":" + bboxText(shape.bbox, h) + ",\"type\":8,\"uri\":\"" + jsonEscape(*shape.uri) + "\"}";
    return "{\"bbox\":" + bboxText(shape.bbox, h) + ",\"color\":" + std::to_string(shape.colour.value_or(0)) + "}";
}

std::string json(const Page& page)
{
    const double h = page.size.height;
    std::string out = "{\"width\":" + diagnostics::number(page.size.width) + ",\"height\":" + diagnostics::number(h)
        + ",\"blocks\":[";
    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        const Block& block = page.blocks[b];
        if (b)
            out += ',';
        out += "{\"number\":" + std::to_string(b);
        // An image block is closed here and has no "lines" member; readers tell the two kinds
        // apart by "type".
        if (block.imageBox) {
            out += ",\"type\":1,\"bbox\":" + bboxText(*block.imageBox, h) + "}";
            continue;
        }
        out += ",\"type\":0,\"bbox\":" + bboxText(block.bbox(), h) + ",\"lines\":[";
        for (std::size_t l = 0; l < block.lines.size(); ++l) {
            const Line& line = block.lines[l];
            if (l)
                out += ',';
            // Mode and direction are fixed values, written the same for right-to-left lines, whose
            // characters stay in the order lines() gave them.
            out += "{\"bbox\":" + bboxText(line.bbox(), h) + ",\"wmode\":0,\"dir\":[1.0,0.0],\"spans\":[";
            for (std::size_t s = 0; s < line.spans.size(); ++s) {
                if (s)
                    out += ',';
                out += spanJSON(line.spans[s], h);
            }
            out += "]}";
        }
        out += "]}";
    }
    out += "],\"shapes\":[";
    for (std::size_t s = 0; s < page.shapes.size(); ++s) {
        if (s)
            out += ',';
        out += shapeJSON(page.shapes[s], h);
    }
    return out + "]}";
}

}  // namespace quillo::convert::MuRaw
