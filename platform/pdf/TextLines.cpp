#include "platform/pdf/TextLines.h"

#include "platform/foundation/Unicode.h"
#include "platform/pdf/PageGeometry.h"

#include <goo/GooString.h>
#include <Gfx.h>
#include <Page.h>
#include <TextOutputDev.h>
#include <goo/gmem.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <map>
#include <tuple>
#include <optional>
#include <memory>
#include <span>

namespace quillo::pdfdoc::textlines {

namespace {


// Directional marks that the text layer wraps around right-to-left runs;
// they have no box of their own.
bool isBidiControl(char32_t c)
{
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isRightToLeftGlyph(const Glyph& g) { return GlyphLine::isRightToLeftLetter(firstCharacter(g.utf8)); }

// Whether two glyphs stand on one row (they share a third of the lower one's
// height) or one above the other in a column of vertical text (a third of
// the narrower one's width). The text layer reads on from the end of a
// paragraph into the next block without a line break, which on a page of
// side-by-side columns set at different line heights (English beside
// Arabic, say) is a line of the other column that starts above or below.
bool sharesRowOrColumn(const GlyphBox& a, const GlyphBox& b)
{
    const auto shared = [](double a1, double a2, double b1, double b2) {
        const double overlap = std::min(std::max(a1, a2), std::max(b1, b2)) - std::max(std::min(a1, a2), std::min(b1, b2));
        return overlap >= std::min(std::abs(a2 - a1), std::abs(b2 - b1)) / 3;
    };
    return shared(a.y1, a.y2, b.y1, b.y2) || shared(a.x1, a.x2, b.x1, b.x2);
}

// The bytes of the UTF-8 sequence that starts at `p`, as its first byte
// tells, cut short where the text ends.
std::size_t sequenceLength(const char* p)
{
    const auto lead = static_cast<unsigned char>(*p);
    const std::size_t told = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : lead < 0xFE ? 6 : 1;
    std::size_t n = 1;
    while (n < told && p[n] != '\0')
        ++n;
    return n;
}

// What the text layer selects in `area`, swept from its first corner to its
// second: the text (lines apart by line breaks, words by a space where the
// layer reads one, each right-to-left run wrapped in embedding marks) and a
// box for each of its characters other than the marks. A character has its
// own box; a space reaches from its word's end to the next word's start at
// the height of its word; a line break is the point where its line's last
// word ends. False where the area holds no text.
bool selectionIn(::TextPage& page, const GlyphBox& area, std::string& text, std::vector<GlyphBox>& boxes)
{
    PDFRectangle selection(area.x1, area.y1, area.x2, area.y2);
    int count = 0;
    std::vector<TextWordSelection*>** lines = page.getSelectionWords(&selection, selectionStyleGlyph, &count);
    if (!lines)
        return false;
    const std::unique_ptr<GooString> selected(page.getSelectionText(&selection, selectionStyleGlyph));
    if (selected)
        text.assign(selected->c_str(), static_cast<std::size_t>(selected->getLength()));
    for (int i = 0; i < count; ++i) {
        std::vector<TextWordSelection*>& words = *lines[i];
        double x2 = 0, y2 = 0;  // where the line's last word ends
        for (std::size_t j = 0; j < words.size(); ++j) {
            const TextWord* word = words[j]->getWord();
            for (int k = words[j]->getBegin(); k < words[j]->getEnd(); ++k) {
                GlyphBox box;
                word->getCharBBox(k, &box.x1, &box.y1, &box.x2, &box.y2);
                boxes.push_back(box);
            }
            double x1 = 0, y1 = 0;
            word->getBBox(&x1, &y1, &x2, &y2);
            if (word->hasSpaceAfter() && j + 1 < words.size()) {
                double nextX1 = 0, nextY1 = 0, nextX2 = 0, nextY2 = 0;
                words[j + 1]->getWord()->getBBox(&nextX1, &nextY1, &nextX2, &nextY2);
                boxes.push_back({x2, y1, nextX1, y2});
            }
        }
        if (i + 1 < count && !boxes.empty())
            boxes.push_back({x2, y2, x2, y2});
    }
    for (int i = 0; i < count; ++i) {
        for (TextWordSelection* word : *lines[i])
            delete word;
        delete lines[i];
    }
    gfree(lines);
    return true;
}

// The lines of the text the renderer selects in the area, as it gives them:
// each character with its box, lines ending at its line breaks and where it
// reads on into another row, leading spaces and lines without ink left out.
//
// The text layer wraps each word it reads right to left in an embedding mark
// (U+202B ... U+202C). A word drawn as one run from the left (as most writers
// draw shaped Arabic, in visual order) it gives in logical order, its
// characters turned around, but the boxes in the order the glyphs were
// drawn: the first character gets the box of the leftmost glyph. The boxes
// of such a word are turned around too, so that each character has the box
// of its own glyph. (A word drawn glyph by glyph from the right Poppler cuts
// into words of one character each.)
// `words` counts the right-to-left words met so far, so that the words of
// two sweeps of one page are told apart.
std::vector<GlyphLine> linesIn(::TextPage& page, const GlyphBox& area, int& words)
{
    std::vector<GlyphLine> lines;
    std::string text;
    std::vector<GlyphBox> rects;
    if (!selectionIn(page, area, text, rects))
        return lines;
    const std::size_t count = rects.size();
    GlyphLine line;
    auto turnWordBoxes = [&](std::size_t first) {
        // The glyphs from `first` to the end of the line are one word.
        auto& glyphs = line.glyphs;
        const auto begin = glyphs.begin() + static_cast<std::ptrdiff_t>(first);
        if (std::none_of(begin, glyphs.end(), isRightToLeftGlyph)) {
            for (auto g = begin; g != glyphs.end(); ++g)
                g->word = 0;  // a word of digits or signs, read from the left
            return;
        }
        if (glyphs.size() < first + 2)
            return;
        const GlyphBox &a = glyphs[first].box, &b = glyphs.back().box;
        if (std::min(a.x1, a.x2) >= std::min(b.x1, b.x2))
            return;  // already from the right
        for (std::size_t i = first, j = glyphs.size() - 1; i < j; ++i, --j)
            std::swap(glyphs[i].box, glyphs[j].box);
        // A word of a lam-alef alone is one glyph whose box is split evenly
        // between its letters in logical order; turning it around turned the
        // pair.
        if (glyphs.size() == first + 2) {
            const char32_t alef = firstCharacter(begin->utf8);
            const char32_t lam = firstCharacter(glyphs.back().utf8);
            const GlyphBox &r = begin->box, &l = glyphs.back().box;
            const bool halves = std::abs(std::abs(r.x2 - r.x1) - std::abs(l.x2 - l.x1)) < 0.02;
            if (lam == 0x0644 && (alef == 0x0627 || alef == 0x0622 || alef == 0x0623 || alef == 0x0625) && halves)
                std::swap(*begin, glyphs.back());
        }
    };
    auto flush = [&] {
        const std::size_t size = line.glyphs.size();
        if (line.ink > 0)
            lines.push_back(std::move(line));
        line = GlyphLine{};
        line.glyphs.reserve(size);  // the next line is most likely as long
    };
    // The embeddings open at this point, each with the word it makes (0 for
    // one read left to right) and where that word's glyphs begin.
    struct Open {
        int word;
        std::size_t first;
    };
    std::vector<Open> open;
    std::size_t next = 0;
    GlyphBox lastInk{};  // the box of the line's last glyph other than a space
    // (The marks take no box; the text goes on past the last box to close
    // the last word.)
    for (const char* p = text.c_str(); *p; p += sequenceLength(p)) {
        const char32_t c = firstCharacter(std::string_view(p, sequenceLength(p)));
        if (c == 0x202B || c == 0x202E) {
            open.push_back({++words, line.glyphs.size()});
            continue;
        }
        if (c == 0x202A || c == 0x202D) {
            open.push_back({0, line.glyphs.size()});
            continue;
        }
        if (c == 0x202C) {
            if (!open.empty()) {
                if (open.back().word > 0)
                    turnWordBoxes(std::min(open.back().first, line.glyphs.size()));
                open.pop_back();
            }
            continue;
        }
        if (isBidiControl(c))
            continue;
        if (next >= count)
            break;
        const GlyphBox& r = rects[next++];
        if (c == '\n') {
            flush();
            for (auto& o : open)
                o.first = 0;
            continue;
        }
        const bool space = c == ' ';
        if (line.glyphs.empty() && space)
            continue;
        if (!space && line.ink > 0 && !sharesRowOrColumn(r, lastInk)) {
            // The layer read on into a line of another column without a
            // break: a line of its own.
            flush();
            for (auto& o : open)
                o.first = 0;
        }
        const int word = open.empty() || space ? 0 : open.back().word;
        line.glyphs.push_back(Glyph{std::string(p, sequenceLength(p)), r, word});
        if (space)
            continue;  // a space's box reaches to the next word
        lastInk = r;
        const double gx1 = std::min(r.x1, r.x2), gx2 = std::max(r.x1, r.x2);
        const double gy1 = std::min(r.y1, r.y2), gy2 = std::max(r.y1, r.y2);
        if (line.ink++ == 0) {
            line.x1 = gx1, line.y1 = gy1, line.x2 = gx2, line.y2 = gy2;
        } else {
            line.x1 = std::min(line.x1, gx1), line.y1 = std::min(line.y1, gy1);
            line.x2 = std::max(line.x2, gx2), line.y2 = std::max(line.y2, gy2);
        }
    }
    flush();
    return lines;
}


double leftOf(const Glyph& g) { return std::min(g.box.x1, g.box.x2); }
double rightOf(const Glyph& g) { return std::max(g.box.x1, g.box.x2); }

// On a page mostly read from the right Poppler gives the words of a line
// without right-to-left letters from the right too ("4 page Report"). Such a
// line's words are put back in the order the page shows them.
void putWordsLeftToRight(GlyphLine& line)
{
    // Only a line whose letters run to the right in this space (not one on a
    // page turned upside down).
    std::size_t forward = 0, backward = 0;
    const Glyph* previous = nullptr;
    for (const auto& g : line.glyphs) {
        if (GlyphLine::isRightToLeftLetter(firstCharacter(g.utf8)))
            return;
        if (g.utf8 == " ")
            continue;
        if (previous)
            ++(leftOf(g) > leftOf(*previous) ? forward : backward);
        previous = &g;
    }
    if (forward <= backward)
        return;
    // Most such lines have their words in order already: the words' first
    // glyphs are looked at before any word is gathered.
    const Glyph* last = nullptr;    // the last glyph of the word being read
    std::optional<double> front;    // the left of the word before's first glyph
    bool inOrder = true;
    for (const auto& g : line.glyphs) {
        const bool space = g.utf8 == " ";
        if (space || (last && leftOf(g) < leftOf(*last) - 0.5)) {
            last = nullptr;
            if (space)
                continue;
        }
        if (!last) {
            if (front && leftOf(g) < *front) {
                inOrder = false;
                break;
            }
            front = leftOf(g);
        }
        last = &g;
    }
    if (inOrder)
        return;
    std::vector<std::vector<Glyph>> words(1);
    for (const auto& g : line.glyphs) {
        // A glyph left of the one before it starts a word even without a space.
        const bool back = !words.back().empty() && leftOf(g) < leftOf(words.back().back()) - 0.5;
        if (g.utf8 == " " || back) {
            if (!words.back().empty())
                words.emplace_back();
            if (g.utf8 == " ")
                continue;
        }
        words.back().push_back(g);
    }
    if (words.back().empty())
        words.pop_back();
    auto before = [](const auto& a, const auto& b) { return leftOf(a.front()) < leftOf(b.front()); };
    if (std::is_sorted(words.begin(), words.end(), before))
        return;
    std::stable_sort(words.begin(), words.end(), before);
    std::vector<Glyph> ordered;
    for (auto& word : words) {
        if (!ordered.empty())
            ordered.push_back(Glyph{" ", GlyphBox{rightOf(ordered.back()), line.y1, leftOf(word.front()), line.y2}});
        for (auto& g : word)
            ordered.push_back(std::move(g));
    }
    line.glyphs = std::move(ordered);
}

// A writer that lays out a table draws each cell as a text of its own, with
// no space between the cells: where the page shows a gap of more than
// `kCellGap` of the line's height between two letters, the line gets a space,
// as word-finding readers give it, so cells read apart ("North 1,200 800").
constexpr double kCellGap = 0.4;

void spaceApartCells(GlyphLine& line)
{
    const double gapNeeded = kCellGap * (line.y2 - line.y1);
    std::vector<Glyph> out;
    out.reserve(line.glyphs.size());
    for (auto& g : line.glyphs) {
        if (!out.empty() && out.back().utf8 != " " && g.utf8 != " " && leftOf(g) - rightOf(out.back()) > gapNeeded)
            out.push_back(Glyph{" ", GlyphBox{rightOf(out.back()), line.y1, leftOf(g), line.y2}});
        out.push_back(std::move(g));
    }
    line.glyphs = std::move(out);
}

// A letter or digit of a left-to-right script.
bool readsLeftToRight(const Glyph& g)
{
    const char32_t c = firstCharacter(g.utf8);
    return foundation::unicode::isLetterOrNumber(c) && !GlyphLine::isRightToLeftLetter(c);
}

// The glyphs of a line with right-to-left letters (spaces left out) in
// logical order, with a space wherever the page shows a gap of more than a
// tenth of `height` between two of them. The line is cut into pieces that
// keep the order the text layer gives their glyphs in: a right-to-left word
// of the text layer (its characters already in logical order, which the
// places of its glyphs do not always show: a ligature's letters share one
// glyph, and marks sit over their letters); a run of touching left-to-right
// letters, digits and the signs between them (a number, a Latin word), read
// from the left; and any other glyph on its own, with the marks that follow
// it. A line whose one end is a stop (a full stop, a question mark, a
// colon) ends there: it reads from the right when the stop stands at its
// left end. Else the line reads from the right when the pieces at both of
// its ends are right-to-left ones, from the left when both are left-to-right
// ones, and otherwise as `rightToLeft` says. The pieces are laid in the line's
// direction by their places; a row of pieces of the other direction (with
// the signs between them) reads the other way.
std::vector<Glyph> readInLogicalOrder(std::vector<Glyph> glyphs, double height, bool rightToLeft)
{
    enum class Kind { fromLeft, fromRight, neutral };
    struct Piece {
        std::vector<Glyph> glyphs;
        double left = 0, right = 0;
        Kind kind = Kind::neutral;
        std::size_t place = 0;  // among the pieces from the left
    };
    const double gapNeeded = 0.1 * height;
    auto gapBetween = [](double leftA, double rightA, double leftB, double rightB) {
        return std::max(leftA, leftB) - std::min(rightA, rightB);
    };
    std::vector<Piece> pieces;
    bool afterSpace = true;
    for (auto& g : glyphs) {
        if (g.utf8 == " ") {
            afterSpace = true;
            continue;
        }
        const bool mark = foundation::unicode::isMarkCategory(firstCharacter(g.utf8));
        bool joins = false;
        if (!pieces.empty()) {
            const Glyph& previous = pieces.back().glyphs.back();
            if (mark)
                joins = true;
            else if (g.word != 0)
                joins = previous.word == g.word;
            else
                joins = !afterSpace && previous.word == 0 && !isRightToLeftGlyph(g) && !isRightToLeftGlyph(previous)
                        && (readsLeftToRight(g) || readsLeftToRight(previous))
                        && gapBetween(leftOf(previous), rightOf(previous), leftOf(g), rightOf(g)) <= gapNeeded;
        }
        afterSpace = false;
        if (!joins)
            pieces.push_back(Piece{{}, leftOf(g), rightOf(g)});
        Piece& piece = pieces.back();
        piece.left = std::min(piece.left, leftOf(g));
        piece.right = std::max(piece.right, rightOf(g));
        piece.glyphs.push_back(std::move(g));
    }
    for (auto& piece : pieces) {
        if (std::any_of(piece.glyphs.begin(), piece.glyphs.end(), isRightToLeftGlyph)) {
            piece.kind = Kind::fromRight;
        } else if (std::any_of(piece.glyphs.begin(), piece.glyphs.end(), readsLeftToRight)) {
            piece.kind = Kind::fromLeft;
            std::stable_sort(piece.glyphs.begin(), piece.glyphs.end(),
                             [](const Glyph& a, const Glyph& b) { return leftOf(a) < leftOf(b); });
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.left + a.right < b.left + b.right; });
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i].place = i;
    // The direction: a stop at one end of the line ends it; else the strong
    // pieces at the two ends when they agree.
    auto stop = [](const Piece& p) {
        if (p.kind != Kind::neutral || p.glyphs.size() != 1)
            return false;
        const char32_t c = firstCharacter(p.glyphs.front().utf8);
        return c == '.' || c == '!' || c == '?' || c == ':' || c == 0x061F || c == 0x06D4;
    };
    auto strong = [](const Piece& p) { return p.kind != Kind::neutral; };
    const auto firstStrong = std::find_if(pieces.begin(), pieces.end(), strong);
    const auto lastStrong = std::find_if(pieces.rbegin(), pieces.rend(), strong);
    if (!pieces.empty() && stop(pieces.front()) != stop(pieces.back()))
        rightToLeft = stop(pieces.front());
    else if (firstStrong != pieces.end() && firstStrong->kind == lastStrong->kind)
        rightToLeft = firstStrong->kind == Kind::fromRight;
    const Kind base = rightToLeft ? Kind::fromRight : Kind::fromLeft;
    if (rightToLeft)
        std::reverse(pieces.begin(), pieces.end());
    // Signs between two pieces of one direction take it; others the line's.
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces[i].kind != Kind::neutral) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < pieces.size() && pieces[end].kind == Kind::neutral)
            ++end;
        const Kind before = i > 0 ? pieces[i - 1].kind : base, after = end < pieces.size() ? pieces[end].kind : base;
        for (std::size_t k = i; k < end; ++k)
            pieces[k].kind = before == after ? before : base;
        i = end;
    }
    for (auto run = pieces.begin(); run != pieces.end();) {
        if (run->kind == base) {
            ++run;
            continue;
        }
        auto end = std::find_if(run, pieces.end(), [&](const Piece& p) { return p.kind == base; });
        std::reverse(run, end);
        run = end;
    }
    // A space between two pieces that stand side by side where the page
    // shows a gap; between two that read one after the other but stand
    // apart (the ends of a row read the other way), unless the second is a
    // sign that follows a word.
    auto follows = [](const Piece& p) {
        if (p.glyphs.size() != 1)
            return false;
        const char32_t c = firstCharacter(p.glyphs.front().utf8);
        return c == '.' || c == ',' || c == '!' || c == '?' || c == ':' || c == ';' || c == 0x060C || c == 0x061B
               || c == 0x061F || c == 0x06D4;
    };
    std::vector<Glyph> out;
    const Piece* previous = nullptr;
    for (auto& piece : pieces) {
        const bool sideBySide = previous && (previous->place + 1 == piece.place || piece.place + 1 == previous->place);
        const bool spaced = previous
                            && (sideBySide ? gapBetween(previous->left, previous->right, piece.left, piece.right) > gapNeeded
                                           : !follows(piece));
        if (spaced) {
            const double from = std::min(previous->right, piece.right), to = std::max(previous->left, piece.left);
            const auto& box = piece.glyphs.front().box;
            out.push_back(Glyph{" ", GlyphBox{from, std::min(box.y1, box.y2), to, std::max(box.y1, box.y2)}});
        }
        for (auto& g : piece.glyphs)
            out.push_back(std::move(g));
        previous = &piece;
    }
    return out;
}

// Whether two right-to-left lines are pieces of one row: they share most of
// their height and touch or overlap across.
bool arePiecesOfOneRow(const GlyphLine& a, const GlyphLine& b)
{
    if (!a.isRightToLeft() || !b.isRightToLeft())
        return false;
    const double shared = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
    const double height = std::min(a.y2 - a.y1, b.y2 - b.y1);
    const double gap = std::max(a.x1, b.x1) - std::min(a.x2, b.x2);
    return height > 0 && shared >= 0.5 * height && gap <= 0.25 * height;
}

// One right-to-left row made of the glyphs of two pieces, in the order the
// text layer gives them; it is read from the right with the page's other
// right-to-left lines. Spaces are left out; they go back where the page shows
// gaps.
GlyphLine joinedRow(const GlyphLine& a, const GlyphLine& b)
{
    GlyphLine row;
    for (const GlyphLine* piece : {&a, &b})
        for (const auto& g : piece->glyphs)
            if (g.utf8 != " ")
                row.glyphs.push_back(g);
    row.x1 = std::min(a.x1, b.x1), row.y1 = std::min(a.y1, b.y1);
    row.x2 = std::max(a.x2, b.x2), row.y2 = std::max(a.y2, b.y2);
    row.ink = a.ink + b.ink;
    return row;
}

// Text set at a slant (a watermark turned by 30 or 45 degrees) comes from the
// text layer in pieces of a letter or two per line, each glyph's box upright,
// in no useful order. Such pieces, near one another along a slant, are one
// run of text: its glyphs lie along a straight line, in the order of their
// centres along it (from the left), a space where two letters' boxes do not
// meet (the layer lays a word's letters box against box) or where the layer
// puts one. A joined run takes the place of the first
// of its pieces in reading order. Lines with right-to-left letters, and
// lines of more than a few letters (level text), are left as they are.
void joinSlantedPieces(std::vector<GlyphLine>& lines)
{
    constexpr std::size_t kPieceInk = 3;
    struct Centre {
        double x, y, size;
    };
    const auto centreOf = [](const Glyph& g) {
        const double w = std::abs(g.box.x2 - g.box.x1), h = std::abs(g.box.y2 - g.box.y1);
        return Centre{(g.box.x1 + g.box.x2) / 2, (g.box.y1 + g.box.y2) / 2, std::max(w, h)};
    };
    const std::size_t n = lines.size();
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0; i < n; ++i)
        if (lines[i].ink > 0 && lines[i].ink <= kPieceInk
            && std::none_of(lines[i].glyphs.begin(), lines[i].glyphs.end(), isRightToLeftGlyph))
            pieces.push_back(i);
    if (pieces.size() < 2)
        return;
    // Pieces whose glyphs stand within a glyph and a half of each other,
    // along a slant (neither level nor upright), belong together.
    std::vector<std::size_t> group(n);
    for (std::size_t i = 0; i < n; ++i)
        group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    const auto slanted = [](double dx, double dy) {
        const double angle = std::atan2(std::abs(dy), std::abs(dx)) * 180 / std::numbers::pi;
        return angle > 8 && angle < 82;
    };
    for (std::size_t a = 0; a < pieces.size(); ++a)
        for (std::size_t b = a + 1; b < pieces.size(); ++b) {
            bool near = false;
            for (const auto& g : lines[pieces[a]].glyphs)
                for (const auto& h : lines[pieces[b]].glyphs) {
                    if (g.utf8 == " " || h.utf8 == " " || near)
                        continue;
                    const Centre p = centreOf(g), q = centreOf(h);
                    const double dx = q.x - p.x, dy = q.y - p.y;
                    near = std::hypot(dx, dy) <= 1.5 * std::max(p.size, q.size) && slanted(dx, dy);
                }
            if (near)
                group[root(pieces[a])] = root(pieces[b]);
        }
    std::map<std::size_t, std::vector<std::size_t>> runs;
    for (const std::size_t i : pieces)
        runs[root(i)].push_back(i);
    std::vector<char> dropped(n, 0);
    for (auto& [key, members] : runs) {
        if (members.size() < 2)
            continue;
        // Each glyph, and whether the layer put a space after it (it gives
        // the run's spaces, in the pieces' own order).
        std::vector<Glyph> glyphs;
        std::vector<char> spaceAfter;
        for (const std::size_t k : members)
            for (const auto& g : lines[k].glyphs) {
                if (g.utf8 != " ") {
                    glyphs.push_back(g);
                    spaceAfter.push_back(0);
                } else if (!spaceAfter.empty()) {
                    spaceAfter.back() = 1;
                }
            }
        // The run's direction: the main axis of its glyphs' centres, read
        // from the left (from the bottom when upright).
        double mx = 0, my = 0;
        for (const auto& g : glyphs)
            mx += centreOf(g).x, my += centreOf(g).y;
        mx /= double(glyphs.size()), my /= double(glyphs.size());
        double sxx = 0, sxy = 0, syy = 0;
        for (const auto& g : glyphs) {
            const Centre c = centreOf(g);
            sxx += (c.x - mx) * (c.x - mx), sxy += (c.x - mx) * (c.y - my), syy += (c.y - my) * (c.y - my);
        }
        const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
        double ux = std::cos(theta), uy = std::sin(theta);
        if (ux < -1e-9 || (std::abs(ux) <= 1e-9 && uy > 0))
            ux = -ux, uy = -uy;
        if (!slanted(ux, uy))
            continue;
        // Every glyph on that line, within half a glyph across it.
        double largest = 0;
        for (const auto& g : glyphs)
            largest = std::max(largest, centreOf(g).size);
        const bool straight = std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
            const Centre c = centreOf(g);
            return std::abs(-(c.x - mx) * uy + (c.y - my) * ux) <= 0.5 * largest;
        });
        if (!straight)
            continue;
        const auto along = [&](const Glyph& g) { return (centreOf(g).x - mx) * ux + (centreOf(g).y - my) * uy; };
        std::vector<std::size_t> order(glyphs.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return along(glyphs[a]) < along(glyphs[b]); });
        // The layer lays the letters of a word box against box, along x or
        // along y; a space stands where two do not meet.
        const auto meet = [](const Glyph& a, const Glyph& b) {
            const GlyphBox &p = a.box, &q = b.box;
            // Within a sixth of the narrower box (kerning, rounding).
            const double across = std::min(std::abs(p.x2 - p.x1), std::abs(q.x2 - q.x1)) / 6;
            const double up = std::min(std::abs(p.y2 - p.y1), std::abs(q.y2 - q.y1)) / 6;
            return std::abs(std::max(p.x1, p.x2) - std::min(q.x1, q.x2)) < across
                   || std::abs(std::min(p.y1, p.y2) - std::max(q.y1, q.y2)) < up
                   || std::abs(std::max(p.y1, p.y2) - std::min(q.y1, q.y2)) < up;
        };
        GlyphLine line;
        for (std::size_t k = 0; k < order.size(); ++k) {
            line.glyphs.push_back(glyphs[order[k]]);
            if (k + 1 < order.size() && (spaceAfter[order[k]] || !meet(glyphs[order[k]], glyphs[order[k + 1]])))
                line.glyphs.push_back(Glyph{" ", glyphs[order[k + 1]].box});
        }
        const std::size_t place = *std::min_element(members.begin(), members.end());
        for (const std::size_t k : members) {
            const GlyphLine& piece = lines[k];
            if (line.ink == 0)
                line.x1 = piece.x1, line.y1 = piece.y1, line.x2 = piece.x2, line.y2 = piece.y2;
            else
                line.x1 = std::min(line.x1, piece.x1), line.y1 = std::min(line.y1, piece.y1),
                line.x2 = std::max(line.x2, piece.x2), line.y2 = std::max(line.y2, piece.y2);
            line.ink += piece.ink;
            dropped[k] = k != place;
        }
        lines[place] = std::move(line);
    }
    std::vector<GlyphLine> kept;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        if (!dropped[k])
            kept.push_back(std::move(lines[k]));
    lines = std::move(kept);
}

// A glyph of a sweep as both sweeps give it: its text and its box. The text
// is the glyph's own, which stays in place while the glyphs are numbered.
struct GlyphKey {
    std::string_view utf8;
    double x1, y1, x2, y2;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const noexcept
    {
        // The text is a character or two: its bytes and the boxes' bits,
        // mixed by multiplication.
        std::uint64_t h = k.utf8.size();
        for (const char c : k.utf8)
            h = (h << 8) ^ static_cast<unsigned char>(c) ^ (h >> 56);
        for (const double v : {k.x1, k.y1, k.x2, k.y2})
            h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Numbers the distinct glyphs in the order they are first met: an
// open-addressed table over the keys, made once for all the glyphs of both
// sweeps and never more than half full.
class GlyphNumbers {
public:
    explicit GlyphNumbers(std::size_t most)
    {
        std::size_t size = 16;
        while (size < 2 * most)
            size *= 2;
        m_slots.assign(size, -1);
        m_keys.reserve(most);
    }

    int number(GlyphKey key)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = GlyphKeyHash{}(key) & mask;; i = (i + 1) & mask) {
            int& slot = m_slots[i];
            if (slot < 0) {
                slot = static_cast<int>(m_keys.size());
                m_keys.push_back(std::move(key));
                return slot;
            }
            if (m_keys[static_cast<std::size_t>(slot)] == key)
                return slot;
        }
    }

    std::size_t size() const { return m_keys.size(); }

private:
    std::vector<int> m_slots;  // -1 where empty, else an index of m_keys
    std::vector<GlyphKey> m_keys;
};

// How many of each glyph every line holds, by glyph number and line id.
// Nearly every glyph is held by one line: its count sits in a flat slot, and
// only a glyph of two lines or more keeps a list of the others.
class GlyphOwners {
public:
    explicit GlyphOwners(std::size_t glyphs) : m_first(glyphs) { }

    // Adds `step` (not 0) to how many of the glyph line `id` holds; a count
    // back to 0 is dropped.
    void add(int glyph, std::size_t id, int step)
    {
        Slot& slot = m_first[static_cast<std::size_t>(glyph)];
        if (slot.count != 0 && slot.id == id) {
            slot.count += step;
            return;
        }
        if (slot.more >= 0) {
            auto& others = m_more[static_cast<std::size_t>(slot.more)];
            for (auto it = others.begin(); it != others.end(); ++it) {
                if (it->first != id)
                    continue;
                if ((it->second += step) == 0)
                    others.erase(it);
                return;
            }
        }
        if (slot.count == 0) {
            slot.id = id;
            slot.count = step;
            return;
        }
        if (slot.more < 0) {
            slot.more = static_cast<int>(m_more.size());
            m_more.emplace_back();
        }
        m_more[static_cast<std::size_t>(slot.more)].push_back({id, step});
    }

    // Calls `visit(id, count)` for each line that holds the glyph.
    template <class Visit>
    void forEach(int glyph, Visit&& visit) const
    {
        const Slot& slot = m_first[static_cast<std::size_t>(glyph)];
        if (slot.count != 0)
            visit(slot.id, slot.count);
        if (slot.more >= 0)
            for (const auto& [id, count] : m_more[static_cast<std::size_t>(slot.more)])
                visit(id, count);
    }

private:
    struct Slot {
        std::size_t id = 0;
        int count = 0;  // 0 where no line holds it here
        int more = -1;  // an index of m_more, -1 for none
    };
    std::vector<Slot> m_first;
    std::vector<std::vector<std::pair<std::size_t, int>>> m_more;
};

}  // namespace

std::vector<GlyphLine> mergedSweeps(std::vector<GlyphLine> lines, std::vector<GlyphLine> candidates)
{
    // A glyph is the same glyph in both sweeps when its text and box are:
    // both come from the one text page. Each distinct glyph gets a number
    // (spaces -1), and each number counts the glyphs the kept lines hold, by
    // line.
    std::size_t glyphs = 0;
    for (const auto* sweep : {&lines, &candidates})
        for (const auto& line : *sweep)
            glyphs += line.glyphs.size();
    GlyphNumbers numbers(glyphs);
    auto numbered = [&](const GlyphLine& line) {
        std::vector<int> keys;
        keys.reserve(line.glyphs.size());
        for (const auto& g : line.glyphs) {
            if (g.utf8 == " ") {
                keys.push_back(-1);
                continue;
            }
            // -0 and 0 are one coordinate.
            GlyphKey key{g.utf8, g.box.x1 + 0.0, g.box.y1 + 0.0, g.box.x2 + 0.0, g.box.y2 + 0.0};
            keys.push_back(numbers.number(std::move(key)));
        }
        return keys;
    };
    std::vector<std::vector<int>> lineKeys, candidateKeys;
    lineKeys.reserve(lines.size());
    candidateKeys.reserve(candidates.size());
    for (const auto& line : lines)
        lineKeys.push_back(numbered(line));
    for (const auto& candidate : candidates)
        candidateKeys.push_back(numbered(candidate));
    GlyphOwners owners(numbers.size());
    std::vector<std::size_t> ids(lines.size());  // a line's id stays when lines are inserted before it
    std::size_t nextId = 0;
    auto own = [&](const std::vector<int>& keys, std::size_t id, int step) {
        for (const int key : keys) {
            if (key < 0)
                continue;
            owners.add(key, id, step);
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ids[i] = nextId++;
        own(lineKeys[i], ids[i], +1);
    }
    auto held = [&](int key) {
        int n = 0;
        owners.forEach(key, [&](std::size_t, int count) { n += count; });
        return n;
    };
    auto insertInReadingOrder = [&](GlyphLine line, std::vector<int> keys) {
        // Before the first line that starts lower.
        auto at = std::find_if(lines.begin(), lines.end(), [&](const GlyphLine& l) { return l.y1 > line.y1 + 0.5; });
        const auto position = static_cast<std::ptrdiff_t>(at - lines.begin());
        own(keys, nextId, +1);
        ids.insert(ids.begin() + position, nextId++);
        lineKeys.insert(lineKeys.begin() + position, std::move(keys));
        lines.insert(at, std::move(line));
    };
    // How many of each glyph the candidate holds, and how many of them its
    // rest has taken; both back to 0 after each candidate.
    std::vector<int> wantedCount(numbers.size(), 0), takenCount(numbers.size(), 0);
    std::vector<int> wanted;
    std::vector<std::pair<std::size_t, int>> shared;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        GlyphLine& candidate = candidates[c];
        std::vector<int>& keys = candidateKeys[c];
        // The kept lines that hold any of the candidate's glyphs, and the
        // glyphs no kept line holds yet.
        wanted.clear();
        for (const int key : keys)
            if (key >= 0 && wantedCount[static_cast<std::size_t>(key)]++ == 0)
                wanted.push_back(key);
        shared.clear();
        bool addsGlyphs = false;
        for (const int key : wanted) {
            const int n = wantedCount[static_cast<std::size_t>(key)];
            owners.forEach(key, [&](std::size_t id, int count) {
                auto entry = std::find_if(shared.begin(), shared.end(), [&](const auto& o) { return o.first == id; });
                if (entry == shared.end())
                    entry = shared.insert(shared.end(), {id, 0});
                entry->second += std::min(n, count);
            });
            addsGlyphs = addsGlyphs || held(key) < n;
        }
        const auto forget = [&] {
            for (const int key : wanted)
                wantedCount[static_cast<std::size_t>(key)] = takenCount[static_cast<std::size_t>(key)] = 0;
        };
        if (shared.empty()) {
            forget();
            insertInReadingOrder(std::move(candidate), std::move(keys));
            continue;
        }
        // The candidate takes the place of the one line it overlaps when it
        // holds every glyph of that line and no other line's, and is fuller:
        // a right-to-left line comes in its logical order only from this sweep.
        if (shared.size() == 1) {
            const auto index = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), shared.front().first) - ids.begin());
            GlyphLine& line = lines[index];
            const bool holdsAll = static_cast<std::size_t>(shared.front().second) == line.ink;
            if (holdsAll && (candidate.ink > line.ink || (candidate.ink == line.ink && candidate.isRightToLeft()))) {
                forget();
                own(lineKeys[index], ids[index], -1);
                own(keys, ids[index], +1);
                line = std::move(candidate);
                lineKeys[index] = std::move(keys);
                continue;
            }
        }
        if (!addsGlyphs) {
            forget();
            continue;
        }
        // Only the glyphs no kept line holds, as a line of their own.
        GlyphLine rest;
        std::vector<int> restKeys;
        for (std::size_t i = 0; i < candidate.glyphs.size(); ++i) {
            Glyph& g = candidate.glyphs[i];
            const int key = keys[i];
            if (key < 0) {
                if (!rest.glyphs.empty() && rest.glyphs.back().utf8 != " ") {
                    rest.glyphs.push_back(std::move(g));
                    restKeys.push_back(-1);
                }
                continue;
            }
            const auto k = static_cast<std::size_t>(key);
            if (held(key) + takenCount[k] >= wantedCount[k])
                continue;
            ++takenCount[k];
            const double gx1 = std::min(g.box.x1, g.box.x2), gx2 = std::max(g.box.x1, g.box.x2);
            const double gy1 = std::min(g.box.y1, g.box.y2), gy2 = std::max(g.box.y1, g.box.y2);
            if (rest.ink++ == 0) {
                rest.x1 = gx1, rest.y1 = gy1, rest.x2 = gx2, rest.y2 = gy2;
            } else {
                rest.x1 = std::min(rest.x1, gx1), rest.y1 = std::min(rest.y1, gy1);
                rest.x2 = std::max(rest.x2, gx2), rest.y2 = std::max(rest.y2, gy2);
            }
            rest.glyphs.push_back(std::move(g));
            restKeys.push_back(key);
        }
        forget();
        while (!rest.glyphs.empty() && rest.glyphs.back().utf8 == " ") {
            rest.glyphs.pop_back();
            restKeys.pop_back();
        }
        if (rest.ink > 0)
            insertInReadingOrder(std::move(rest), std::move(restKeys));
    }
    return lines;
}

void TextPageRelease::operator()(::TextPage* page) const { page->decRefCnt(); }

TextPagePtr readTextPage(::Page& page, bool (*stopped)(void*), void* data)
{
    // The page ends (its words gathered into lines and blocks) before the
    // drawing state goes, which would end it a second time.
    TextOutputDev reader(nullptr, true, 0, false, false);
    const std::unique_ptr<Gfx> gfx(page.createGfx(&reader, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, stopped, data));
    page.display(gfx.get());
    reader.endPage();
    return TextPagePtr(reader.takeText());
}

std::vector<GlyphLine> pageLines(::TextPage& page, Size shown)
{
    int words = 0;
    auto fromLeft = linesIn(page, GlyphBox{0, 0, shown.width, shown.height}, words);
    auto fromRight = linesIn(page, GlyphBox{shown.width, 0, 0, shown.height}, words);
    auto lines = mergedSweeps(std::move(fromLeft), std::move(fromRight));
    // Poppler can cut one right-to-left row in two where a lam-alef leaves a
    // zero-width alef, and hands letters of one word to both pieces.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size();) {
            if (arePiecesOfOneRow(lines[i], lines[j])) {
                lines[i] = joinedRow(lines[i], lines[j]);
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
    joinSlantedPieces(lines);
    // A line with right-to-left letters is read in logical order; the words
    // of any other line go left to right, its table cells apart.
    for (auto& line : lines) {
        if (line.glyphs.size() < 2)
            continue;
        if (std::none_of(line.glyphs.begin(), line.glyphs.end(), isRightToLeftGlyph)) {
            putWordsLeftToRight(line);
            spaceApartCells(line);
            continue;
        }
        line.glyphs = readInLogicalOrder(std::move(line.glyphs), line.y2 - line.y1, line.isRightToLeft());
    }
    return lines;
}


Page::CharacterLayer characterLayer(::TextPage& page, const Rect& media, int rotation)
{
    Page::CharacterLayer layer;
    // The lines of both sweeps, right-to-left runs in logical order with
    // their spaces where the page shows them; one box per code point.
    const Size shown = displaySize(media, rotation);
    struct Point32 {
        std::size_t begin;
        Rect box;
    };
    const auto lines = pageLines(page, shown);
    std::size_t glyphs = 0, bytes = 0;
    for (const auto& line : lines) {
        glyphs += line.glyphs.size();
        for (const auto& g : line.glyphs)
            bytes += g.utf8.size();
    }
    std::vector<Point32> points;
    points.reserve(glyphs);
    layer.text.reserve(bytes + lines.size());
    for (const auto& line : lines) {
        if (!layer.text.empty())
            layer.text += '\n';
        for (const auto& g : line.glyphs) {
            points.push_back({layer.text.size(), pageRectFromRendererRect(g.box.x1, g.box.y1, g.box.x2, g.box.y2, media, rotation)});
            layer.text += g.utf8;
        }
    }
    layer.boxes.reserve(points.size());
    std::size_t k = 0;
    for (const std::string_view cluster : foundation::unicode::graphemes(layer.text)) {
        const std::size_t begin = static_cast<std::size_t>(cluster.data() - layer.text.data());
        const std::size_t end = begin + cluster.size();
        const char32_t first = foundation::unicode::firstCodePoint(cluster).value_or(0);
        const bool lineBreak = (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029;
        std::optional<Rect> box;
        for (; k < points.size() && points[k].begin < end; ++k)
            if (points[k].begin >= begin)
                box = box ? box->unionWith(points[k].box) : points[k].box;
        if (!lineBreak)
            layer.boxes.push_back(box.value_or(Rect{}));
    }
    return layer;
}

}  // namespace quillo::pdfdoc::textlines
