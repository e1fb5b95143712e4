#include "platform/pdf/Document.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/PageGeometry.h"

#include "platform/foundation/Unicode.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>

// Invisible text layers: runs of text laid over a page in a font that draws
// nothing, so that readers find, select and copy what the page shows.

namespace quillo::pdfdoc {

namespace {

// Glyph-space measures of the invisible font: every glyph is half an em wide,
// and the em runs from 0.2 below the baseline to 0.8 above it.
constexpr int kGlyphWidth = 500;
constexpr double kDescent = 0.2;
// Codes 33 to 255 of a simple font carry characters; 32 and below are left
// alone, since readers give the space code a meaning of its own.
constexpr int kFirstCode = 33;
constexpr int kCodesPerFont = 256 - kFirstCode;

void appendHex(std::string& out, unsigned value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// The character as UTF-16BE hex digits, for a ToUnicode map.
std::string utf16Hex(char32_t c)
{
    std::string out;
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        appendHex(out, 0xD800 + (v >> 10), 4);
        appendHex(out, 0xDC00 + (v & 0x3FF), 4);
    } else {
        appendHex(out, c, 4);
    }
    return out;
}

std::string toUnicodeMap(const std::vector<char32_t>& characters)
{
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (std::size_t start = 0; start < characters.size(); start += 100) {
        const std::size_t end = std::min(characters.size(), start + 100);
        map += std::to_string(end - start) + " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            map += '<';
            appendHex(map, static_cast<unsigned>(kFirstCode + i), 2);
            map += "> <" + utf16Hex(characters[i]) + ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// A Type 3 font whose glyphs draw nothing: it needs no font program, and its
// ToUnicode map gives readers the characters.
QPDFObjectHandle invisibleFont(QPDF& q, const std::vector<char32_t>& characters, QPDFObjectHandle glyph)
{
    auto procs = QPDFObjectHandle::newDictionary();
    procs.replaceKey("/g", glyph);
    auto differences = QPDFObjectHandle::newArray();
    differences.appendItem(QPDFObjectHandle::newInteger(kFirstCode));
    auto widths = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        differences.appendItem(QPDFObjectHandle::newName("/g"));
        widths.appendItem(QPDFObjectHandle::newInteger(kGlyphWidth));
    }
    auto encoding = QPDFObjectHandle::newDictionary();
    encoding.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
    encoding.replaceKey("/Differences", differences);
    const auto bbox = QPDFObjectHandle::parse("[0 -200 500 800]");
    auto descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/InvisibleText"));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));
    descriptor.replaceKey("/FontBBox", bbox);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(800));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(-200));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(700));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    auto font = QPDFObjectHandle::newDictionary();
    font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type3"));
    font.replaceKey("/FontBBox", bbox);
    font.replaceKey("/FontMatrix", QPDFObjectHandle::parse("[0.001 0 0 0.001 0 0]"));
    font.replaceKey("/CharProcs", procs);
    font.replaceKey("/Encoding", encoding);
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(kFirstCode));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(kFirstCode + static_cast<int>(characters.size()) - 1));
    font.replaceKey("/Widths", widths);
    font.replaceKey("/FontDescriptor", q.makeIndirectObject(descriptor));
    font.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&q, toUnicodeMap(characters)));
    return q.makeIndirectObject(font);
}

}  // namespace

void Page::addInvisibleText(std::span<const InvisibleText> runs)
{
    auto& state = *m_ref->document;
    if (!state.qpdf)
        return;
    // Each character gets a code of one of the layer's fonts, in order of
    // first use.
    struct Placed {
        std::u32string characters;  // in drawing order: left to right on the page
        Rect box;
    };
    std::vector<Placed> placed;
    std::map<char32_t, int> slots;  // character → index into `characters`
    std::vector<char32_t> characters;
    for (const auto& run : runs) {
        auto chars = foundation::unicode::decodeUtf8(run.string);
        const Rect box = run.box.standardized();
        if (chars.empty() || !(box.width > 0) || !(box.height > 0) || !std::isfinite(box.width)
            || !std::isfinite(box.height) || !std::isfinite(box.x) || !std::isfinite(box.y))
            continue;
        // Readers order right-to-left text back into logical order from the
        // glyphs' places, so such a run is drawn from its last character.
        if (run.rightToLeft)
            std::reverse(chars.begin(), chars.end());
        for (const char32_t c : chars) {
            if (slots.emplace(c, static_cast<int>(characters.size())).second)
                characters.push_back(c);
        }
        placed.push_back({std::move(chars), box});
    }
    if (placed.empty())
        return;
    try {
        QPDF& q = *state.qpdf;
        QPDFObjectHandle object = m_ref->object;
        auto resources = m_ref->inherited("/Resources");
        resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
        auto fonts = resources.getKey("/Font");
        fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();

        const auto glyph = QPDFObjectHandle::newStream(&q, "500 0 d0\n");
        std::vector<std::string> names;
        for (std::size_t start = 0; start < characters.size(); start += kCodesPerFont) {
            const std::vector<char32_t> part(characters.begin() + static_cast<std::ptrdiff_t>(start),
                                             characters.begin() + static_cast<std::ptrdiff_t>(std::min(characters.size(), start + kCodesPerFont)));
            std::string name = "/InvisibleText" + std::to_string(names.size());
            while (fonts.hasKey(name))
                name += "x";
            fonts.replaceKey(name, invisibleFont(q, part, glyph));
            names.push_back(std::move(name));
        }
        resources.replaceKey("/Font", fonts);

        // The layer is laid out in the upright page's space, origin at the
        // bottom-left corner, and turned into page space by one matrix.
        const Rect media = m_ref->mediaBox();
        const int rotation = normalizedRotation(m_ref->storedRotation());
        const Size shown = displaySize(media, rotation);
        const AffineTransform toPage = pageToDisplayTransform(rotation, media).inverted().value_or(AffineTransform{});
        std::string content = "\nQ\nq\n";
        for (double v : {toPage.a, toPage.b, toPage.c, toPage.d, toPage.tx, toPage.ty}) {
            appendNumber(content, v);
            content += ' ';
        }
        content += "cm\nBT\n3 Tr\n";
        for (const auto& run : placed) {
            const double size = run.box.height;
            const double natural = static_cast<double>(run.characters.size()) * kGlyphWidth / 1000.0 * size;
            appendNumber(content, 100 * run.box.width / natural);
            content += " Tz 1 0 0 1 ";
            appendNumber(content, run.box.minX());
            content += ' ';
            appendNumber(content, shown.height - run.box.maxY() + kDescent * size);
            content += " Tm\n";
            int font = -1;
            std::string codes;
            auto flush = [&] {
                if (!codes.empty())
                    content += "<" + codes + "> Tj\n";
                codes.clear();
            };
            for (const char32_t c : run.characters) {
                const int slot = slots.at(c);
                if (slot / kCodesPerFont != font) {
                    flush();
                    font = slot / kCodesPerFont;
                    content += names[static_cast<std::size_t>(font)] + ' ';
                    appendNumber(content, size);
                    content += " Tf\n";
                }
                appendHex(codes, static_cast<unsigned>(kFirstCode + slot % kCodesPerFont), 2);
            }
            flush();
        }
        content += "ET\nQ\n";

        QPDFPageObjectHelper helper(object);
        helper.addPageContents(QPDFObjectHandle::newStream(&q, "q\n"), true);
        helper.addPageContents(QPDFObjectHandle::newStream(&q, content), false);
        object.replaceKey("/Resources", resources);
        state.changed();
    } catch (const std::exception&) {
    }
}

}  // namespace quillo::pdfdoc
