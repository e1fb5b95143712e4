/*
 * Decides whether a page's characters hold Arabic presentation forms and, if so, rewrites them as
 * ordinary letters without tatweel. A document is handled page by page; each page is first tested
 * as a whole, then character by character, and a character that changes is normalised and split
 * into graphemes that keep its box. Inputs are left as they are: results are copies, and no state
 * is kept between calls.
 */
#include "QuilloConvert/layout/ArabicText.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace quillo::convert::ArabicText {

namespace unicode = foundation::unicode;

namespace {

constexpr char32_t kArabicTatweel = 0x0640;

template <class Test>
bool anyScalar(std::string_view text, Test&& test)
{
    const std::u32string scalars = unicode::decodeUtf8(text);
    return std::any_of(scalars.begin(), scalars.end(), test);
}

// Boxes that only touch don't count: spans 0 to 10 and 10 to 20 compare 10 > 10.
bool sharesLine(const Rect& a, const Rect& b)
{
    return std::min(a.maxY(), b.maxY()) > std::max(a.minY(), b.minY());
}

}  // namespace

bool isPresentationForm(char32_t scalar)
{
    return unicode::isArabicPresentationForm(scalar);
}

bool containsPresentationForms(std::string_view text)
{
    return anyScalar(text, isPresentationForm);
}

bool containsTatweel(std::string_view text)
{
    return anyScalar(text, [](char32_t c) { return c == kArabicTatweel; });
}

std::string normalise(std::string_view text)
{
    if (!anyScalar(text, [](char32_t c) { return c == kArabicTatweel || isPresentationForm(c); }))
        return std::string(text);
    // Tatweel is erased after NFKC, not before, because some forms decompose into one: U+FE71
    // becomes a tatweel plus a fathatan.
    std::u32string scalars = unicode::decodeUtf8(unicode::composedNFKC(text));
    std::erase(scalars, kArabicTatweel);
    return unicode::encodeUtf8(scalars);
}

double presentationShare(std::string_view text)
{
    std::size_t kept = 0, forms = 0;
    for (const char32_t c : unicode::decodeUtf8(text)) {
        if (unicode::isWhiteSpace(c))
            continue;
        ++kept;
        forms += isPresentationForm(c) ? 1 : 0;
    }
    // One form, three plain letters and two spaces give 1 / 4 = 0.25.
    return kept ? static_cast<double>(forms) / static_cast<double>(kept) : 0;
}

bool pageNeedsNormalising(const ExtractedPage& page)
{
    return std::any_of(page.chars.begin(), page.chars.end(),
                       [](const ExtractedChar& c) { return containsPresentationForms(c.value); });
}

bool drawsPresentationForms(const ExtractedPage& page)
{
    return std::any_of(page.glyphs.begin(), page.glyphs.end(),
                       [](const ExtractedGlyph& g) { return g.text && containsPresentationForms(*g.text); });
}

ExtractedPage normalisePage(const ExtractedPage& page)
{
    if (!pageNeedsNormalising(page))
        return page;
    // Only the characters are rebuilt; the glyphs stay as drawn, so drawsPresentationForms gives
    // the same answer for the result.
    ExtractedPage out = page;
    out.chars.clear();
    out.chars.reserve(page.chars.size());
    for (const ExtractedChar& c : page.chars) {
        if (!containsPresentationForms(c.value) && !containsTatweel(c.value)) {
            out.chars.push_back(c);
            continue;
        }
        const std::string normalised = normalise(c.value);
        if (normalised.empty()) {
            // A lone tatweel goes, but the stretch it drew stays part of the
            // letter before it: left as a gap, it would cut the word in two.
            if (!out.chars.empty() && sharesLine(out.chars.back().box, c.box))
                out.chars.back().box = out.chars.back().box.unionWith(c.box);
            continue;
        }
        // One character can yield several: the lam-alef ligature U+FEFB becomes two letters, both
        // with the ligature's full box.
        for (const std::string_view piece : unicode::graphemes(normalised))
            out.chars.push_back({std::string(piece), c.box});
    }
    return out;
}

ExtractedDocument normaliseDocument(const ExtractedDocument& document)
{
    ExtractedDocument out;
    out.url = document.url;
    out.uprightCopy = document.uprightCopy;
    out.pages.reserve(document.pages.size());
    for (const auto& page : document.pages)
        out.pages.push_back(normalisePage(page));
    return out;
}

}  // namespace quillo::convert::ArabicText
