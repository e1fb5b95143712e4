#include "QuilloConvert/extraction/PDFFont.h"

#include "QuilloConvert/extraction/CMapTokenizer.h"
#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "platform/foundation/CodePages.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/pdf/ContentStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace quillo::convert {

using pdfcontent::Object;
namespace unicode = foundation::unicode;

namespace {

std::string utf8(char32_t c) { return unicode::encodeUtf8(std::u32string(1, c)); }

bool isScalar(std::int64_t v) { return v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Glyph name → text, built once per process.
const std::unordered_map<std::string, std::string>& glyphNames()
{
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> t;
        static constexpr std::pair<const char*, char32_t> kFixed[] = {
            {"space", U' '}, {"exclam", U'!'}, {"quotedbl", U'"'}, {"numbersign", U'#'}, {"dollar", U'$'},
            {"percent", U'%'}, {"ampersand", U'&'}, {"quotesingle", U'\''}, {"parenleft", U'('},
            {"parenright", U')'}, {"asterisk", U'*'}, {"plus", U'+'}, {"comma", U','}, {"hyphen", U'-'},
            {"period", U'.'}, {"slash", U'/'}, {"zero", U'0'}, {"one", U'1'}, {"two", U'2'}, {"three", U'3'},
            {"four", U'4'}, {"five", U'5'}, {"six", U'6'}, {"seven", U'7'}, {"eight", U'8'}, {"nine", U'9'},
            {"colon", U':'}, {"semicolon", U';'}, {"less", U'<'}, {"equal", U'='}, {"greater", U'>'},
            {"question", U'?'}, {"at", U'@'}, {"bracketleft", U'['}, {"backslash", U'\\'},
            {"bracketright", U']'}, {"asciicircum", U'^'}, {"underscore", U'_'}, {"grave", U'`'},
            {"braceleft", U'{'}, {"bar", U'|'}, {"braceright", U'}'}, {"asciitilde", U'~'},
            {"quoteright", 0x2019}, {"quoteleft", 0x2018}, {"quotedblleft", 0x201C}, {"quotedblright", 0x201D},
            {"quotesinglbase", 0x201A}, {"quotedblbase", 0x201E}, {"bullet", 0x2022}, {"endash", 0x2013},
            {"emdash", 0x2014}, {"ellipsis", 0x2026}, {"trademark", 0x2122}, {"registered", 0x00AE},
            {"copyright", 0x00A9}, {"degree", 0x00B0}, {"section", 0x00A7}, {"paragraph", 0x00B6},
            {"currency", 0x00A4}, {"Euro", 0x20AC}, {"sterling", 0x00A3}, {"yen", 0x00A5}, {"cent", 0x00A2},
            {"multiply", 0x00D7}, {"divide", 0x00F7}, {"plusminus", 0x00B1}, {"periodcentered", 0x00B7},
            {"guillemotleft", 0x00AB}, {"guillemotright", 0x00BB}, {"guilsinglleft", 0x2039},
            {"guilsinglright", 0x203A}, {"fi", 0xFB01}, {"fl", 0xFB02}, {"ff", 0xFB00}, {"ffi", 0xFB03},
            {"ffl", 0xFB04}, {"dagger", 0x2020}, {"daggerdbl", 0x2021}, {"minus", 0x2212}, {"fraction", 0x2044},
            {"onehalf", 0x00BD}, {"onequarter", 0x00BC}, {"threequarters", 0x00BE}, {"ordfeminine", 0x00AA},
            {"ordmasculine", 0x00BA}, {"questiondown", 0x00BF}, {"exclamdown", 0x00A1}, {"nbspace", 0x00A0},
            {"uni00A0", 0x00A0}, {"germandbls", 0x00DF}, {"ae", 0x00E6}, {"AE", 0x00C6}, {"oe", 0x0153},
            {"OE", 0x0152}, {"oslash", 0x00F8}, {"Oslash", 0x00D8}, {"eth", 0x00F0}, {"Eth", 0x00D0},
            {"thorn", 0x00FE}, {"Thorn", 0x00DE}, {"mu", 0x00B5}, {"macron", 0x00AF}, {"cedilla", 0x00B8},
            {"dieresis", 0x00A8}, {"acute", 0x00B4}, {"circumflex", 0x02C6}, {"tilde", 0x02DC}, {"caron", 0x02C7},
            {"breve", 0x02D8}, {"dotaccent", 0x02D9}, {"ring", 0x02DA}, {"ogonek", 0x02DB},
            {"hungarumlaut", 0x02DD}, {"logicalnot", 0x00AC}, {"brokenbar", 0x00A6}, {"onesuperior", 0x00B9},
            {"twosuperior", 0x00B2}, {"threesuperior", 0x00B3}, {"checkmark", 0x2713}, {"arrowright", 0x2192},
            {"arrowleft", 0x2190}, {"Delta", 0x2206}, {"dotlessi", 0x0131}, {"Lslash", 0x0141},
            {"lslash", 0x0142}, {"Scaron", 0x0160}, {"scaron", 0x0161}, {"Zcaron", 0x017D}, {"zcaron", 0x017E},
            {"Ydieresis", 0x0178}, {"florin", 0x0192}, {"perthousand", 0x2030},
        };
        for (const auto& [key, c] : kFixed)
            t[key] = utf8(c);
        for (char c = 'A'; c <= 'Z'; ++c)
            t[std::string(1, c)] = std::string(1, c);
        for (char c = 'a'; c <= 'z'; ++c)
            t[std::string(1, c)] = std::string(1, c);
        static constexpr std::pair<const char*, char32_t> kAccents[] = {
            {"grave", 0x0300}, {"acute", 0x0301}, {"circumflex", 0x0302}, {"tilde", 0x0303},
            {"dieresis", 0x0308}, {"ring", 0x030A}, {"cedilla", 0x0327}, {"caron", 0x030C},
        };
        for (char base : std::string_view("AEIOUYNCSZaeiouyncsz")) {
            for (const auto& [accent, mark] : kAccents) {
                const std::string composed = unicode::composedNFC(std::string(1, base) + utf8(mark));
                if (unicode::decodeUtf8(composed).size() == 1)
                    t[std::string(1, base) + accent] = composed;
            }
        }
        return t;
    }();
    return table;
}

std::optional<std::int64_t> parseHex(std::string_view digits)
{
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

std::optional<std::int64_t> parseDecimal(std::string_view digits)
{
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::size_t characterCount(std::string_view s) { return unicode::decodeUtf8(s).size(); }

// A destination of a character map: odd byte counts are ISO Latin-1, even
// ones UTF-16 big-endian.
std::string decodeDestination(std::string_view bytes)
{
    std::u32string out;
    if (bytes.size() % 2 == 1) {
        for (unsigned char b : bytes)
            out.push_back(b);
        return unicode::encodeUtf8(out);
    }
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit);
    }
    return unicode::encodeUtf8(out);
}

// The big-endian value of source bytes, held at 2^40 for longer ones: such
// codes are far beyond any a string can hold, and range sizes stay exact
// for every range that reaches a code that can be shown.
constexpr std::int64_t kSaturated = std::int64_t(1) << 40;
std::optional<std::int64_t> codeOf(std::string_view bytes)
{
    std::int64_t v = 0;
    for (unsigned char b : bytes) {
        v = (v << 8) | b;
        if (v >= kSaturated)
            return kSaturated;
    }
    return v;
}

// A code written as a PDF number: its integer part, held within the 64-bit
// range. Codes that far out reach no glyph; they only must not overflow.
std::optional<std::int64_t> integerCode(const Object& o)
{
    auto n = o.number();
    if (!n)
        return std::nullopt;
    return std::clamp<std::int64_t>(clampedInteger(*n), -(std::int64_t(1) << 40), std::int64_t(1) << 40);
}

// Writes to the codes 0 to 65535 where later writes win, applied so that each
// code is visited at most once however many writes overlap: the writes are
// replayed last first, each filling only the codes no later write took.
// Overlapping ranges by the thousand then cost no more than one range each.
class LastWriteWins {
public:
    // Calls `fill(code)` for the codes of [lo, hi] that are still free.
    template <class Fill>
    void write(std::int64_t lo, std::int64_t hi, Fill&& fill)
    {
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min(hi, PDFFont::kMaxCode);
        if (lo > hi)
            return;
        auto it = m_free.upper_bound(lo);
        if (it != m_free.begin())
            --it;
        while (it != m_free.end() && it->first <= hi) {
            const std::int64_t a = std::max(it->first, lo), b = std::min(it->second, hi);
            if (a > b) {
                ++it;
                continue;
            }
            for (std::int64_t c = a; c <= b; ++c)
                fill(c);
            const std::int64_t start = it->first, end = it->second;
            it = m_free.erase(it);
            if (start < a)
                m_free.emplace(start, a - 1);
            if (b < end)
                it = m_free.emplace(b + 1, end).first;
        }
    }

private:
    std::map<std::int64_t, std::int64_t> m_free{{0, PDFFont::kMaxCode}};  // free intervals, inclusive
};

std::uint32_t be32(std::string_view d, std::size_t at)
{
    return (std::uint32_t(static_cast<unsigned char>(d[at])) << 24) | (std::uint32_t(static_cast<unsigned char>(d[at + 1])) << 16)
        | (std::uint32_t(static_cast<unsigned char>(d[at + 2])) << 8) | std::uint32_t(static_cast<unsigned char>(d[at + 3]));
}

std::uint32_t be16(std::string_view d, std::size_t at)
{
    return (std::uint32_t(static_cast<unsigned char>(d[at])) << 8) | std::uint32_t(static_cast<unsigned char>(d[at + 1]));
}

std::string fontLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<std::string> PDFFont::unicode(std::string_view glyphName)
{
    const auto& table = glyphNames();
    if (auto it = table.find(std::string(glyphName)); it != table.end())
        return it->second;
    const std::size_t length = characterCount(glyphName);
    if (glyphName.starts_with("uni") && length >= 7) {
        if (auto v = parseHex(glyphName.substr(3, 4)); v && isScalar(*v))
            return utf8(static_cast<char32_t>(*v));
    }
    if (glyphName.starts_with("u") && length >= 5 && length <= 7) {
        if (auto v = parseHex(glyphName.substr(1)); v && isScalar(*v))
            return utf8(static_cast<char32_t>(*v));
    }
    if (glyphName.starts_with("afii")) {
        if (auto v = parseDecimal(glyphName.substr(4))) {
            const std::int64_t n = *v;
            if (n >= 57392 && n <= 57401)
                return utf8(static_cast<char32_t>(n - 55760));
            if (n >= 57409 && n <= 57458)
                return utf8(static_cast<char32_t>(n - 55840));
            switch (n) {
            case 57381: return utf8(0x066B);
            case 57382: return utf8(0x066C);
            case 57388: return utf8(0x066A);
            case 57403: return utf8(0x060C);
            case 57407: return utf8(0x061B);
            case 57408: return utf8(0x061F);
            default: break;
            }
        }
    }
    if (length == 1)
        return std::string(glyphName);
    return std::nullopt;
}

void PDFFont::loadEncoding(const Object& dictionary, std::string_view subtype)
{
    const Object descriptor = dictionary.key("FontDescriptor");
    const auto flags = descriptor.key("Flags").integer();
    const bool symbolic = flags && (*flags & 4) && !(*flags & 32);
    const Object enc = dictionary.key("Encoding");
    std::string base;
    if (auto n = enc.name())
        base = *n;
    else if (enc.isDictionary())
        base = enc.key("BaseEncoding").name().value_or("");
    if (base.empty() && symbolic && !enc.isDictionary())
        return;

    using foundation::codepages::CodePage;
    const CodePage page = base == "MacRomanEncoding" ? CodePage::macRoman : CodePage::windows1252;
    for (int code = 32; code <= 255; ++code)
        if (auto c = foundation::codepages::decodeByte(page, static_cast<std::uint8_t>(code)); c && *c != 0xFFFD)
            encoding[code] = utf8(*c);
    if (base == "StandardEncoding" || (base.empty() && subtype == "Type1")) {
        encoding[39] = utf8(0x2019);
        encoding[96] = utf8(0x2018);
    }
    if (!enc.isDictionary())
        return;
    const Object differences = enc.key("Differences");
    std::int64_t code = 0;
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const Object item = differences.at(i);
        if (item.number()) {
            if (auto c = integerCode(item))
                code = *c;
            continue;
        }
        if (auto glyph = item.name()) {
            if (auto text = unicode(*glyph))
                encoding[code] = *text;
            else
                encoding.erase(code);
            ++code;
        }
    }
}

void PDFFont::loadToUnicode(std::string_view data)
{
    if (data.size() > kMaxCMapBytes)
        data = data.substr(0, kMaxCMapBytes);
    const auto tokens = CMapTokenizer{std::vector<std::uint8_t>(data.begin(), data.end())}.tokens();
    using Kind = CMapTokenizer::Token::Kind;
    const std::size_t n = tokens.size();
    auto isKeyword = [&](std::size_t i, std::string_view word) {
        return i < n && tokens[i].kind == Kind::keyword && tokens[i].text == word;
    };
    // The section entries in file order: one code with its text, or a range
    // counting up from a scalar after a fixed prefix.
    struct Write {
        std::int64_t lo = 0, hi = 0;
        std::string text;        // a single code's text, or a range's prefix
        std::int64_t start = -1;  // a range's scalar at lo; -1 for a single code
    };
    std::vector<Write> writes;
    auto store = [&](std::int64_t code, std::string text) {
        if (code >= 0 && code <= kMaxCode)
            writes.push_back({code, code, std::move(text), -1});
    };

    std::size_t i = 0;
    while (i < n) {
        if (isKeyword(i, "beginbfchar") && n - i - 1 >= 2) {
            std::size_t k = i + 1;
            while (k + 1 < n) {
                if (isKeyword(k, "endbfchar"))
                    break;
                if (tokens[k].kind == Kind::hex && tokens[k + 1].kind == Kind::hex) {
                    if (auto code = codeOf(tokens[k].text))
                        store(*code, decodeDestination(tokens[k + 1].text));
                }
                k += 2;
            }
            i = k;
            if (i >= n)
                break;
            if (isKeyword(i, "endbfchar"))
                ++i;
            else
                i = n;
            continue;
        }
        if (isKeyword(i, "beginbfrange") && n - i - 1 >= 3) {
            std::size_t k = i + 1;
            while (k + 2 < n) {
                if (isKeyword(k, "endbfrange"))
                    break;
                if (tokens[k].kind != Kind::hex || tokens[k + 1].kind != Kind::hex) {
                    ++k;
                    continue;
                }
                const auto lo = codeOf(tokens[k].text);
                const auto hi = codeOf(tokens[k + 1].text);
                const auto& third = tokens[k + 2];
                if (third.kind == Kind::hex) {
                    const std::u32string destination = unicode::decodeUtf8(decodeDestination(third.text));
                    if (lo && hi && !destination.empty() && *hi >= *lo && *hi - *lo < 65536) {
                        const std::string prefix = unicode::encodeUtf8(std::u32string_view(destination).substr(0, destination.size() - 1));
                        const std::int64_t start = destination.back();
                        // The codes whose scalars are valid: below the surrogates, and
                        // from their end up to the last scalar.
                        auto keep = [&](std::int64_t fromScalar, std::int64_t toScalar) {
                            const std::int64_t a = std::max(*lo, *lo + (fromScalar - start));
                            const std::int64_t b = std::min(*hi, *lo + (toScalar - start));
                            if (a <= b && a <= kMaxCode)
                                writes.push_back({a, b, prefix, start + (a - *lo)});
                        };
                        keep(0, 0xD7FF);
                        keep(0xE000, 0x10FFFF);
                    }
                    k += 3;
                } else if (third.kind == Kind::arrayStart) {
                    std::size_t e = k + 3;
                    std::int64_t code = lo.value_or(-1);
                    for (; e < n && tokens[e].kind != Kind::arrayEnd; ++e, ++code) {
                        if (tokens[e].kind == Kind::hex && lo && code >= 0 && code <= kMaxCode)
                            store(code, decodeDestination(tokens[e].text));
                    }
                    k = e < n ? e + 1 : n;
                } else {
                    k += 3;
                }
            }
            i = k;
            if (i >= n)
                break;
            if (isKeyword(i, "endbfrange"))
                ++i;
            else
                i = n;
            continue;
        }
        ++i;
    }

    LastWriteWins codes;
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        if (w->start < 0) {
            codes.write(w->lo, w->hi, [&](std::int64_t c) { toUnicode[c] = std::move(w->text); });
        } else {
            codes.write(w->lo, w->hi, [&](std::int64_t c) {
                toUnicode[c] = w->text + utf8(static_cast<char32_t>(w->start + (c - w->lo)));
            });
        }
    }
}

void PDFFont::loadCIDWidths(const Object& w)
{
    struct Write {
        std::int64_t lo, hi;
        double width;
    };
    std::vector<Write> writes;
    const std::size_t n = w.size();
    std::size_t i = 0;
    while (i < n) {
        const Object first = w.at(i);
        const auto c = integerCode(first);
        if (!c) {
            ++i;
            continue;
        }
        const Object second = w.at(i + 1);
        if (second.isArray()) {
            for (std::size_t k = 0; k < second.size(); ++k) {
                const auto width = second.at(k).number();
                const std::int64_t code = *c + static_cast<std::int64_t>(k);
                if (width && code >= 0 && code <= kMaxCode)
                    writes.push_back({code, code, *width / 1000});
            }
            i += 2;
            continue;
        }
        if (i + 2 >= n)
            break;
        const auto last = integerCode(second);
        const auto width = w.at(i + 2).number();
        if (last && width && *last >= *c)
            writes.push_back({*c, std::min(*last, *c + 65535), *width / 1000});
        i += 3;
    }
    LastWriteWins codes;
    for (auto it = writes.rbegin(); it != writes.rend(); ++it)
        codes.write(it->lo, it->hi, [&](std::int64_t code) { widths[code] = it->width; });
}

PDFFont::FaceStyle PDFFont::faceStyle(std::string_view d)
{
    FaceStyle style;
    if (d.size() < 13)
        return style;
    const std::uint32_t version = be32(d, 0);
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */)
        return style;
    const std::size_t count = std::min<std::uint32_t>(be16(d, 4), 64);
    std::optional<std::uint32_t> weight;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (record + 16 > d.size())
            break;
        const std::string_view tag = d.substr(record, 4);
        const std::size_t offset = be32(d, record + 8);
        if (tag == "OS/2") {
            weight = offset + 5 < d.size() ? be16(d, offset + 4) : 0;
            if (offset + 63 < d.size()) {
                const auto selection = static_cast<unsigned char>(d[offset + 63]);
                style.bold = style.bold || (selection & 0x20);
                style.italic = style.italic || (selection & 0x01);
            }
        } else if (tag == "head") {
            if (offset + 45 < d.size()) {
                const auto mac = static_cast<unsigned char>(d[offset + 45]);
                style.bold = style.bold || (mac & 0x01);
                style.italic = style.italic || (mac & 0x02);
            }
        }
    }
    if (weight && *weight > 599)
        style.bold = true;
    return style;
}

std::shared_ptr<graphics::FontMetrics> PDFFont::makeSubstitute(std::string_view fontName)
{
    const std::string s = fontLower(fontName);
    const char* family = "Helvetica";
    if (s.starts_with("times"))
        family = "Times New Roman";
    else if (s.starts_with("courier"))
        family = "Courier";
    else if (s.starts_with("arial"))
        family = "Arial";
    else if (s.starts_with("symbol"))
        family = "Symbol";
    else if (s.starts_with("zapf"))
        family = "Zapf Dingbats";
    const bool bold = s.find("bold") != std::string::npos;
    const bool italic = s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos;
    return graphics::FontMetrics::named(family, bold, italic);
}

PDFFont::PDFFont(const Object& dictionary, std::string name_) : name(std::move(name_))
{
    const std::string subtype = dictionary.key("Subtype").name().value_or("");
    twoByte = subtype == "Type0";
    type3 = subtype == "Type3";
    Object descendant = dictionary;
    if (twoByte) {
        const Object first = dictionary.key("DescendantFonts").at(0);
        if (first.isDictionary())
            descendant = first;
    }
    const Object descriptor = descendant.key("FontDescriptor");
    for (const char* key : {"FontFile2", "FontFile3"}) {
        if (auto data = descriptor.key(key).streamData(64u << 20)) {
            const FaceStyle style = faceStyle(*data);
            faceBold = style.bold;
            faceItalic = style.italic;
            break;
        }
    }
    if (twoByte) {
        const auto dw = descendant.key("DW").number();
        defaultWidth = dw ? *dw / 1000 : 1;
        const Object w = descendant.key("W");
        if (w.isArray()) {
            loadCIDWidths(w);
            hasWidths = true;
        }
    } else {
        if (auto missing = dictionary.key("FontDescriptor").key("MissingWidth").number())
            defaultWidth = *missing / 1000;
        double scale = 0.001;
        if (type3) {
            if (auto m = dictionary.key("FontMatrix").at(0).number())
                scale = *m;
            else
                scale = 0.001;
        }
        const auto firstChar = dictionary.key("FirstChar").integer();
        const Object widthArray = dictionary.key("Widths");
        if (firstChar && widthArray.isArray()) {
            for (std::size_t i = 0; i < widthArray.size(); ++i) {
                const auto w = widthArray.at(i).number();
                if (!w || *firstChar > kMaxCode || *firstChar < -kMaxCode)
                    continue;
                const std::int64_t code = *firstChar + static_cast<std::int64_t>(i);
                if (code >= 0 && code <= kMaxCode)
                    widths[code] = scale * *w;
            }
        }
        hasWidths = !widths.empty();
        loadEncoding(dictionary, subtype);
        if (!hasWidths)
            ctFont = makeSubstitute(name);
    }
    if (auto data = dictionary.key("ToUnicode").streamData(64u << 20))
        loadToUnicode(*data);
}

PDFFont::~PDFFont() = default;

const std::string* PDFFont::textOf(std::int64_t code) const
{
    if (auto it = toUnicode.find(code); it != toUnicode.end())
        return &it->second;
    if (auto it = encoding.find(code); it != encoding.end())
        return &it->second;
    return nullptr;
}

std::vector<PDFFont::Code> PDFFont::codes(std::string_view bytes)
{
    std::vector<Code> out;
    auto add = [&](std::int64_t code, bool space) {
        Code c;
        c.code = code;
        if (const std::string* text = textOf(code))
            c.text = *text;
        c.width = width(code);
        c.isSingleByteSpace = space;
        out.push_back(std::move(c));
    };
    if (twoByte) {
        if (bytes.size() < 2)
            return out;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            add((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]), false);
        return out;
    }
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        add(b, b == 32);
    return out;
}

double PDFFont::width(std::int64_t code)
{
    if (auto it = widths.find(code); it != widths.end())
        return it->second;
    if (!ctFont)
        return defaultWidth;
    if (auto it = ctCache.find(code); it != ctCache.end())
        return it->second;
    double measured = defaultWidth;
    if (const std::string* text = textOf(code)) {
        if (auto first = unicode::firstCodePoint(*text))
            if (auto advance = ctFont->advance(*first))
                measured = *advance;
    }
    ctCache[code] = measured;
    return measured;
}

}  // namespace quillo::convert
