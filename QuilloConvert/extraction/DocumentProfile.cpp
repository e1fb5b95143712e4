/*
 * Tallies extracted pages into one profile and grades how far the positions of the text can be
 * relied on. of() feeds the pages to add(), which raises the running counts and sets the scanned
 * and tabular marks; the median height and the word state start afresh on each page.
 * productionQuality() and arabicShare() work from the counts alone, so they can be asked between
 * pages too.
 */
#include "QuilloConvert/extraction/DocumentProfile.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillo::convert {

namespace unicode = foundation::unicode;

std::string_view rawValue(ProductionQuality quality)
{
    switch (quality) {
    case ProductionQuality::good:
        return "good";
    case ProductionQuality::fair:
        return "fair";
    case ProductionQuality::poor:
        return "poor";
    }
    return "good";
}

// Compares against rawValue(), so the two directions cannot drift apart; the match is exact, case
// included.
std::optional<ProductionQuality> productionQualityFromRaw(std::string_view raw)
{
    for (auto q : {ProductionQuality::good, ProductionQuality::fair, ProductionQuality::poor})
        if (rawValue(q) == raw)
            return q;
    return std::nullopt;
}

std::optional<std::string> message(ProductionQuality quality)
{
    if (quality != ProductionQuality::poor)
        return std::nullopt;
    return "This PDF was generated in a way that loses information about where its text sits, so the converted "
           "document may need tidying.";
}

namespace {

// The label becomes a key of the scripts map, and null leaves white space uncounted. Digits are
// tested first, so the Arabic-Indic ones from 0x0660 count as digits and not as Arabic.
const char* scriptOf(char32_t v, bool& presentation)
{
    presentation = false;
    if ((v >= 0x30 && v <= 0x39) || (v >= 0x0660 && v <= 0x0669) || (v >= 0x06F0 && v <= 0x06F9))
        return "Digits";
    if (unicode::isInArabicBlocks(v)) {
        presentation = unicode::isArabicPresentationForm(v);
        return "Arabic";
    }
    if ((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z') || (v >= 0x00C0 && v <= 0x024F))
        return "Latin";
    if (!unicode::isWhiteSpace(v))
        return "Other";
    return nullptr;
}

}  // namespace

DocumentProfile DocumentProfile::of(const ExtractedDocument& document)
{
    DocumentProfile p;
    p.url = document.url;
    for (const ExtractedPage& page : document.pages)
        p.add(page);
    return p;
}

void DocumentProfile::add(const ExtractedPage& page)
{
    DocumentProfile& p = *this;
    // The document's source is that of its first page; later pages do not change it.
    if (p.pageCount++ == 0)
        p.source = page.source;
    p.charCount += static_cast<std::int64_t>(page.chars.size());
    p.ruleCount += static_cast<std::int64_t>(page.rules.size());
    p.imageCount += static_cast<std::int64_t>(page.images.size());

    std::vector<double> heights;
    for (const ExtractedChar& c : page.chars) {
        const char32_t v = unicode::firstCodePoint(c.value).value_or(0);
        bool presentation = false;
        if (const char* script = scriptOf(v, presentation))
            ++p.scripts[script];
        if (presentation)
            ++p.presentationForms;
        if (c.box.height > 0)
            heights.push_back(c.box.height);
    }
    std::sort(heights.begin(), heights.end());
    // The upper median for an even count: of 8, 10, 12 and 14 it takes 12. Boxes without height
    // were left out above, so they cannot pull it down.
    const double m = heights.empty() ? 0 : heights[heights.size() / 2];

    // A gap of letter-spaced text follows a word of one letter: "l e t t e r"
    // has four, ordinary prose almost none ("a", "I").
    std::int64_t wordLength = 0;
    bool letterWord = false;
    for (const ExtractedChar& c : page.chars) {
        const char32_t v = unicode::firstCodePoint(c.value).value_or(0);
        if (unicode::isWhiteSpace(v)) {
            // Just the first white space of a run finds a length above 0, so a run counts once. A
            // single letter at the page's end has no gap after it and is not counted.
            if (wordLength == 1 && letterWord)
                ++p.letterSpacedGaps;
            wordLength = 0;
            continue;
        }
        // True while the word is one letter long; its second character turns it off.
        letterWord = wordLength == 0 && unicode::isAlphabetic(v);
        ++wordLength;
        // A box without extent counts as unpositioned and not as degenerate as well. With a median
        // height of 10, a box lower than 3.5 is degenerate.
        if (std::abs(c.box.width) == 0 && std::abs(c.box.height) == 0)
            ++p.unpositioned;
        else if (m > 0 && c.box.height < 0.35 * m)
            ++p.degenerateBoxes;
    }

    // Once a page has set this mark, later pages cannot clear it.
    if (!p.looksScanned) {
        const double area = page.size.width * page.size.height;
        const auto big = std::find_if(page.images.begin(), page.images.end(),
                                      [&](const Rect& r) { return r.width * r.height > 0.5 * area; });
        if (big != page.images.end() && page.chars.size() < 20)
            p.looksScanned = true;
    }
    // Both counts are of a single page, so rules spread thinly over several pages do not add up to
    // a table. The guard keeps a later page from overwriting a true result.
    if (!p.looksTabular) {
        int horizontal = 0, vertical = 0;
        for (const RuleSegment& rule : page.rules) {
            if (!(rule.length() > 40))
                continue;
            rule.isHorizontal() ? ++horizontal : ++vertical;
        }
        p.looksTabular = horizontal >= 3 && vertical >= 2;
    }
}

ProductionQuality DocumentProfile::productionQuality() const
{
    // The gaps are taken out of the character count. 110 characters with 15 gaps leave 95, so g is
    // 0.158, which is fair; the floor of 1 keeps the divisions below from dividing by zero.
    std::int64_t n = charCount - letterSpacedGaps;
    if (n < 2)
        n = 1;
    const double d = double(degenerateBoxes) / double(n), g = double(letterSpacedGaps) / double(n),
                 u = double(unpositioned) / double(n);
    // Missing positions weigh most: 6 in 1,000 already make a document poor, and they have no fair
    // step.
    if (d > 0.2 || g > 0.16 || u > 0.005)
        return ProductionQuality::poor;
    if (d > 0.15 || g > 0.14)
        return ProductionQuality::fair;
    return ProductionQuality::good;
}

// White space and digits are in the divisor but not in the share, so a purely Arabic text with
// spaces stays below 1.
double DocumentProfile::arabicShare() const
{
    if (charCount <= 0)
        return 0;
    const auto it = scripts.find("Arabic");
    return it == scripts.end() ? 0 : double(it->second) / double(charCount);
}

DocumentProfile ExtractedDocument::profile() const { return DocumentProfile::of(*this); }

}  // namespace quillo::convert
