#include "quillo/pdf/text/TranslationBlock.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillo::pdf {

namespace unicode = foundation::unicode;

namespace {

bool isSpaceOrTab(char32_t c) { return c == U'\t' || (unicode::isSeparator(c) && c != 0x2028 && c != 0x2029); }

bool isBlank(const std::string& text)
{
    const std::u32string scalars = unicode::decodeUtf8(text);
    return std::all_of(scalars.begin(), scalars.end(), isSpaceOrTab);
}

bool isFinite(const pdf::FoundTextLine& line)
{
    const auto& r = line.rect;
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height)
           && std::isfinite(line.relativeSize);
}

int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int total = 0;
    for (int shift : {16, 8, 0})
        total += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return total;
}

int channelSum(std::uint32_t c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

// Each line's text trimmed, joined with single spaces, and every run of two
// or more white-space characters made one space.
std::string joinedText(const std::vector<pdf::FoundTextLine>& lines)
{
    std::u32string joined;
    for (const auto& line : lines) {
        if (!joined.empty())
            joined += U' ';
        joined += unicode::decodeUtf8(unicode::trimmingWhitespaceAndNewlines(line.string));
    }
    std::u32string collapsed;
    for (std::size_t i = 0; i < joined.size();) {
        if (!unicode::isWhitespaceOrNewline(joined[i])) {
            collapsed += joined[i++];
            continue;
        }
        std::size_t end = i;
        while (end < joined.size() && unicode::isWhitespaceOrNewline(joined[end]))
            ++end;
        if (end - i >= 2)
            collapsed += U' ';
        else
            collapsed += joined[i];
        i = end;
    }
    return unicode::encodeUtf8(collapsed);
}

TranslationBlock makeBlock(std::vector<pdf::FoundTextLine> lines, std::int64_t pageIndex)
{
    TranslationBlock block;
    block.pageIndex = pageIndex;
    block.frame = lines.front().rect;
    for (std::size_t i = 1; i < lines.size(); ++i)
        block.frame = block.frame.unionWith(lines[i].rect);
    block.sourceText = joinedText(lines);
    std::vector<double> sizes;
    for (const auto& line : lines)
        sizes.push_back(line.relativeSize);
    std::sort(sizes.begin(), sizes.end());
    block.relativeSize = sizes[sizes.size() / 2];
    block.colorHex = channelSum(lines.front().colorHex) >= 400 ? 0x111111 : lines.front().colorHex;
    block.backgroundHex = lines.front().backgroundHex;
    block.lineCount = static_cast<std::int64_t>(lines.size());
    block.lines = std::move(lines);
    return block;
}

}  // namespace

bool readsBefore(const pdf::FoundTextLine& a, const pdf::FoundTextLine& b)
{
    const double tallest = std::max(a.rect.height, b.rect.height);
    if (std::abs(a.rect.midY() - b.rect.midY()) > tallest * 0.5)
        return a.rect.midY() < b.rect.midY();
    return a.rect.minX() < b.rect.minX();
}

bool continuesParagraph(const pdf::FoundTextLine& previous, const pdf::FoundTextLine& next)
{
    const double t = std::max(previous.rect.height, next.rect.height);
    const double gap = next.rect.minY() - previous.rect.maxY();
    if (!(gap > -0.5 * t && gap < 0.9 * t))
        return false;
    const double narrower = std::min(previous.rect.width, next.rect.width);
    const double overlap = std::min(previous.rect.maxX(), next.rect.maxX())
                           - std::max(previous.rect.minX(), next.rect.minX());
    if (!(overlap > 0.45 * narrower))
        return false;
    // A text layer gives every line its type's own size, so lines of one
    // paragraph match closely there and a heading a size up (15 points over
    // 11, 12 over 11) stands apart; a recognised line's size is only as good
    // as its box.
    const double larger = std::max(previous.relativeSize, next.relativeSize);
    const double smaller = std::max(std::min(previous.relativeSize, next.relativeSize), 0.0001);
    if (!(larger / smaller < (previous.isVector && next.isVector ? 1.08 : 1.45)))
        return false;
    // Ink and ground both alike: a line printed on a band of its own (light
    // type on a dark bar, say) is never one paragraph with the lines on the
    // paper beside it, whatever its ink was sampled as.
    return channelDistance(previous.colorHex, next.colorHex) < 150
           && channelDistance(previous.backgroundHex, next.backgroundHex) < 150;
}

std::vector<TranslationBlock> TranslationBlock::blocks(const std::vector<pdf::FoundTextLine>& lines,
                                                       std::int64_t pageIndex)
{
    // The reading order is no strict weak ordering (rows are decided by a
    // distance, so "same row" is not transitive), which a library sort may
    // not be given. An insertion sort only ever asks whether a line reads
    // before the one in front of it, and keeps equal lines in input order.
    std::vector<pdf::FoundTextLine> sorted;
    for (const auto& line : lines) {
        if (isBlank(line.string) || !isFinite(line))
            continue;
        auto at = sorted.end();
        while (at != sorted.begin() && readsBefore(line, *(at - 1)))
            --at;
        sorted.insert(at, line);
    }

    std::vector<std::vector<pdf::FoundTextLine>> paragraphs;
    for (auto& line : sorted) {
        if (!paragraphs.empty() && continuesParagraph(paragraphs.back().back(), line))
            paragraphs.back().push_back(std::move(line));
        else
            paragraphs.push_back({std::move(line)});
    }

    std::vector<TranslationBlock> result;
    result.reserve(paragraphs.size());
    for (auto& paragraph : paragraphs)
        result.push_back(makeBlock(std::move(paragraph), pageIndex));
    return result;
}

bool TranslationBlock::isTranslatable() const
{
    const std::string trimmed = unicode::trimmingWhitespaceAndNewlines(sourceText);
    const std::size_t characters = unicode::graphemeCount(trimmed);
    if (characters < 2)
        return false;
    const std::u32string scalars = unicode::decodeUtf8(trimmed);
    const auto letters = std::count_if(scalars.begin(), scalars.end(), unicode::isLetterOrMark);
    if (letters < 2 || !(double(letters) / double(scalars.size()) > 0.4))
        return false;
    int words = 0;
    bool inWord = false;
    for (const char32_t c : scalars) {
        const bool breaks = c == U' ' || c == U'\n';
        if (!breaks && !inWord)
            ++words;
        inWord = !breaks;
    }
    return words != 1 || characters > 3;
}

}  // namespace quillo::pdf
