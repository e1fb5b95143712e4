#include "platform/pdf/Document.h"

#include "platform/foundation/Unicode.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/FileSource.h"
#include "platform/pdf/ImageRecompression.h"
#include "platform/pdf/PDFOutput.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/RenderLimits.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <stdexcept>
#include <set>
#include <functional>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <span>

namespace quillo::pdfdoc {

namespace {

void appendNumber(std::string& out, double value)
{
    if (std::abs(value) < 1e-9)
        value = 0;
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // Trim trailing zeros of the fraction; PDF wants no exponent.
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out.append(text);
}

QPDFObjectHandle rectArray(const Rect& r)
{
    const Rect s = r.standardized();
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(s.minX(), s.minY(), s.maxX(), s.maxY()));
}

std::optional<std::chrono::system_clock::time_point> parseDate(const std::string& text)
{
    QUtil::QPDFTime t;
    if (!QUtil::pdf_time_to_qpdf_time(text, &t))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day day{year{t.year}, month{static_cast<unsigned>(t.month)}, std::chrono::day{static_cast<unsigned>(t.day)}};
    if (!day.ok())
        return std::nullopt;
    // tz_delta counts minutes behind UTC.
    return sys_days{day} + hours{t.hour} + minutes{t.minute} + seconds{t.second} + minutes{t.tz_delta};
}

}  // namespace

// ---------------------------------------------------------------------------

Rect Page::bounds(Box box) const
{
    try {
        if (box == Box::crop) {
            if (auto crop = rectOf(m_ref->object.getKey("/CropBox")))
                return *crop;
        }
        return m_ref->mediaBox();
    } catch (const std::exception&) {
        return {};
    }
}

void Page::setBounds(Box box, const Rect& rect)
{
    try {
        m_ref->object.replaceKey(box == Box::crop ? "/CropBox" : "/MediaBox", rectArray(rect));
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}

int Page::rotation() const
{
    try {
        return m_ref->storedRotation();
    } catch (const std::exception&) {
        return 0;
    }
}

void Page::setRotation(int degrees)
{
    try {
        m_ref->object.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(degrees)));
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}


void Page::makeUpright()
{
    try {
        const Rect media = m_ref->mediaBox().standardized();
        Rect crop = bounds(Box::crop).standardized();
        const double x1 = std::max(media.minX(), crop.minX()), y1 = std::max(media.minY(), crop.minY());
        const double x2 = std::min(media.maxX(), crop.maxX()), y2 = std::min(media.maxY(), crop.maxY());
        crop = x2 > x1 && y2 > y1 ? Rect{x1, y1, x2 - x1, y2 - y1} : media;
        // Every box in this page's own dictionary, so that no inherited box
        // or rotation is left to apply twice.
        m_ref->object.replaceKey("/MediaBox", rectArray(crop));
        m_ref->object.replaceKey("/CropBox", rectArray(crop));
        m_ref->object.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(m_ref->storedRotation())));
        QPDFPageObjectHelper(m_ref->object).flattenRotation();
        m_ref->object.removeKey("/CropBox");
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}


std::vector<Page::Link> Page::links() const
{
    std::vector<Link> out;
    try {
        auto annots = m_ref->object.getKey("/Annots");
        if (!annots.isArray())
            return out;
        for (auto& annot : annots.aitems()) {
            if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            auto action = annot.getKey("/A");
            if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI") || !action.getKey("/URI").isString())
                continue;
            auto rect = rectOf(annot.getKey("/Rect"));
            if (!rect)
                continue;
            out.push_back({*rect, action.getKey("/URI").getStringValue()});
        }
    } catch (const std::exception&) {
    }
    return out;
}

namespace {

// A text string of the file (UTF-16BE with its byte order mark, or
// PDFDocEncoding) as UTF-8; absent for any other object.
std::optional<std::string> textOf(QPDFObjectHandle object)
{
    if (!object.isString())
        return std::nullopt;
    return object.getUTF8Value();
}

// The integer value of a number object; reals are cut toward zero. Absent for
// other objects and reals outside the 64-bit range.
std::optional<std::int64_t> integerOf(QPDFObjectHandle object)
{
    if (object.isInteger())
        return object.getIntValue();
    if (object.isReal()) {
        const double value = object.getNumericValue();
        if (std::isfinite(value) && value > -9.2e18 && value < 9.2e18)
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// The value of an inheritable field attribute: the node's own, else that of
// the nearest ancestor that has one, followed at most kMaxFieldDepth steps
// and never round a loop; null when none has it. `fromParent` starts at the
// node's parent.
QPDFObjectHandle inherited(QPDFObjectHandle node, const std::string& key, bool fromParent = false)
{
    std::set<QPDFObjGen> seen;
    for (int depth = 0; depth <= kMaxFieldDepth && node.isDictionary(); ++depth) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            break;
        if (!fromParent || depth > 0) {
            auto value = node.getKey(key);
            if (!value.isNull())
                return value;
        }
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

QPDFObjectHandle formDictionary(QPDF& q)
{
    auto form = q.getRoot().getKey("/AcroForm");
    return form.isDictionary() ? form : QPDFObjectHandle::newNull();
}

}  // namespace

std::vector<Annotation> Page::annotations() const
{
    std::vector<Annotation> out;
    try {
        auto annots = m_ref->object.getKey("/Annots");
        if (!annots.isArray())
            return out;
        for (auto& annot : annots.aitems()) {
            if (!annot.isDictionary())
                continue;
            Annotation a;
            if (annot.getKey("/Subtype").isName())
                a.subtype = annot.getKey("/Subtype").getName().substr(1);
            a.rect = rectOf(annot.getKey("/Rect")).value_or(Rect{});
            int flags = 0;
            if (annot.getKey("/F").getValueAsInt(flags))
                a.flags = static_cast<std::uint32_t>(flags);
            if (annot.getKey("/Contents").isString())
                a.contents = annot.getKey("/Contents").getUTF8Value();
            if (annot.getKey("/AS").isName())
                a.appearanceState = annot.getKey("/AS").getName().substr(1);
            auto normal = annot.getKey("/AP").getKey("/N");
            if (normal.isDictionary() && !normal.isStream()) {
                for (const auto& key : normal.getKeys())
                    if (key != "/Off")
                        a.onStates.push_back(key.substr(1));
            }
            if (a.subtype == "Widget") {
                QPDFFormFieldObjectHelper field(annot);
                a.fieldName = field.getFullyQualifiedName();
                auto type = inherited(annot, "/FT");
                a.fieldType = type.isName() ? type.getName().substr(1) : "";
                a.fieldFlags = static_cast<std::uint32_t>(integerOf(inherited(annot, "/Ff")).value_or(0));
                a.value = textOf(inherited(annot, "/V")).value_or("");
                if (a.fieldType == "Ch")
                    a.options = field.getChoices();
                auto parent = annot.getKey("/Parent");
                const bool hasParent = parent.isDictionary();
                a.partialName = textOf(annot.getKey("/T"))
                                    .value_or(hasParent ? textOf(parent.getKey("/T")).value_or("") : "");
                a.userName = textOf(inherited(annot, "/TU"));
                a.quadding = integerOf(inherited(annot, "/Q")).value_or(0);
                a.maxLength = integerOf(inherited(annot, "/MaxLen"));
                a.ownFieldFlags = integerOf(annot.getKey("/Ff"));
                a.parentFieldFlags = integerOf(inherited(annot, "/Ff", true));
            }
            out.push_back(std::move(a));
        }
    } catch (const std::exception&) {
    }
    return out;
}

namespace {

// The annotation dictionary of `wanted` on `page`, with `appearance` (a form
// of the rectangle's size) as its normal appearance when it is not null.
QPDFObjectHandle annotationFor(const NewAnnotation& wanted, QPDFObjectHandle page, QPDFObjectHandle appearance)
{
    auto annot = QPDFObjectHandle::newDictionary();
    annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/" + wanted.subtype));
    annot.replaceKey("/Rect", rectArray(wanted.rect));
    annot.replaceKey("/F", QPDFObjectHandle::newInteger(wanted.flags));
    annot.replaceKey("/P", page);
    if (!wanted.contents.empty())
        annot.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString(wanted.contents));
    if (wanted.color) {
        const std::uint32_t c = *wanted.color;
        annot.replaceKey("/C", QPDFObjectHandle::parse([&] {
            std::string s = "[";
            appendNumber(s, ((c >> 16) & 0xFF) / 255.0);
            s += ' ';
            appendNumber(s, ((c >> 8) & 0xFF) / 255.0);
            s += ' ';
            appendNumber(s, (c & 0xFF) / 255.0);
            return s + "]";
        }()));
    }
    if (wanted.opacity)
        annot.replaceKey("/CA", QPDFObjectHandle::newReal(std::clamp(*wanted.opacity, 0.0, 1.0), 4));
    if (wanted.borderWidth) {
        const double w = std::max(0.0, *wanted.borderWidth);
        auto border = QPDFObjectHandle::newDictionary();
        border.replaceKey("/Type", QPDFObjectHandle::newName("/Border"));
        border.replaceKey("/W", QPDFObjectHandle::newReal(w, 4));
        border.replaceKey("/S", QPDFObjectHandle::newName("/S"));
        annot.replaceKey("/BS", border);
        annot.replaceKey("/Border", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newReal(w, 4)}));
    }
    if (!wanted.defaultAppearance.empty())
        annot.replaceKey("/DA", QPDFObjectHandle::newString(wanted.defaultAppearance));
    if (!wanted.quadPoints.empty()) {
        auto quads = QPDFObjectHandle::newArray();
        for (double v : wanted.quadPoints)
            quads.appendItem(QPDFObjectHandle::newReal(v, 4));
        annot.replaceKey("/QuadPoints", quads);
    }
    if (!appearance.isNull()) {
        const Rect r = wanted.rect.standardized();
        auto dict = appearance.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", rectArray({0, 0, r.width, r.height}));
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", appearance);
        annot.replaceKey("/AP", ap);
    }
    return annot;
}

void appendAnnotation(QPDF& q, QPDFObjectHandle& page, QPDFObjectHandle annot)
{
    auto indirect = q.makeIndirectObject(annot);
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        page.replaceKey("/Annots", annots);
    }
    annots.appendItem(indirect);
}

}  // namespace

void Page::addAnnotation(const NewAnnotation& wanted)
{
    auto& state = *m_ref->document;
    if (!state.qpdf)
        return;
    try {
        QPDF& q = *state.qpdf;
        QPDFObjectHandle appearance = QPDFObjectHandle::newNull();
        if (!wanted.appearanceContent.empty()) {
            appearance = QPDFObjectHandle::newStream(&q, wanted.appearanceContent);
            if (!wanted.appearanceResources.empty())
                appearance.getDict().replaceKey("/Resources", QPDFObjectHandle::parse(wanted.appearanceResources));
        }
        appendAnnotation(q, m_ref->object, annotationFor(wanted, m_ref->object, appearance));
        state.changed();
    } catch (const std::exception&) {
    }
}

void Page::addAnnotation(const NewAnnotation& wanted, std::span<const PageLayer> layers)
{
    auto& state = *m_ref->document;
    if (!state.qpdf)
        return;
    try {
        QPDF& q = *state.qpdf;
        const auto placed = state.placeLayers(layers);
        auto appearance = QPDFObjectHandle::newStream(&q, placed.content);
        appearance.getDict().replaceKey("/Resources", placed.resources);
        appendAnnotation(q, m_ref->object, annotationFor(wanted, m_ref->object, appearance));
        state.changed();
    } catch (const std::exception&) {
    }
}

namespace {

// The position in /Annots of the annotation at an index of annotations(),
// which counts dictionaries only; -1 when there is none.
int annotationSlot(QPDFObjectHandle annots, int index)
{
    if (!annots.isArray() || index < 0)
        return -1;
    int seen = -1;
    for (int i = 0; i < annots.getArrayNItems(); ++i)
        if (annots.getArrayItem(i).isDictionary() && ++seen == index)
            return i;
    return -1;
}

// Object text of `object` with every indirect object it names written as a
// reference numbered by `numberOf`.
std::string objectText(QPDFObjectHandle object, const std::function<std::int64_t(QPDFObjectHandle)>& numberOf)
{
    if (object.isIndirect())
        return std::to_string(numberOf(object)) + " 0 R";
    if (object.isDictionary()) {
        std::string out = "<<";
        for (const auto& key : object.getKeys())
            out += " " + QPDFObjectHandle::newName(key).unparse() + " " + objectText(object.getKey(key), numberOf);
        return out + " >>";
    }
    if (object.isArray()) {
        std::string out = "[";
        for (auto& item : object.aitems())
            out += " " + objectText(item, numberOf);
        return out + " ]";
    }
    return object.unparse();
}

std::vector<Page::NumberedObject> formObjectsOf(const PageRef& ref, const std::function<std::int64_t()>& newNumber)
{
    std::vector<Page::NumberedObject> out;
    std::map<QPDFObjGen, std::int64_t> numbers;
    std::vector<QPDFObjectHandle> pending;
    const auto numberOf = [&](QPDFObjectHandle object) {
        const auto [found, added] = numbers.try_emplace(object.getObjGen(), 0);
        if (added) {
            found->second = newNumber();
            pending.push_back(object);
        }
        return found->second;
    };
    std::string content;
    Pl_String sink("form content", nullptr, content);
    QPDFPageObjectHelper(ref.object).pipeContents(&sink);
    const Rect media = ref.mediaBox();
    std::string head = "<< /Type /XObject /Subtype /Form /BBox [ ";
    for (double v : {media.minX(), media.minY(), media.maxX(), media.maxY()}) {
        appendNumber(head, v);
        head += ' ';
    }
    const std::int64_t form = newNumber();
    head += "] /Resources " + objectText(ref.object.getKey("/Resources"), numberOf) + " /Length "
        + std::to_string(content.size()) + " >>";
    out.push_back({form, head + "\nstream\n" + content + "\nendstream"});
    for (std::size_t i = 0; i < pending.size(); ++i) {
        QPDFObjectHandle object = pending[i];
        const std::int64_t number = numbers[object.getObjGen()];
        if (object.isStream()) {
            const auto data = object.getRawStreamData();
            const std::string bytes(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            auto dict = object.getDict().shallowCopy();
            dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(bytes.size())));
            out.push_back({number, objectText(dict, numberOf) + "\nstream\n" + bytes + "\nendstream"});
        } else {
            // The object's own content, not a reference to itself.
            out.push_back({number, objectText(object.shallowCopy(), numberOf)});
        }
    }
    return out;
}

}  // namespace

std::vector<Page::NumberedObject> Page::formObjects(const std::function<std::int64_t()>& newNumber) const
{
    try {
        return formObjectsOf(*m_ref, newNumber);
    } catch (const std::exception&) {
        return {};
    }
}

bool Page::removeAnnotation(int index)
{
    try {
        auto annots = m_ref->object.getKey("/Annots");
        const int slot = annotationSlot(annots, index);
        if (slot < 0)
            return false;
        annots.eraseItem(slot);
        m_ref->document->changed();
        return true;
    } catch (const std::exception&) {
    }
    return false;
}

int Page::index() const { return m_ref->index(); }

// ---------------------------------------------------------------------------
// Invisible text layers

namespace {

// Glyph-space measures of the invisible font: every glyph is half an em wide,
// and the em runs from 0.2 below the baseline to 0.8 above it.
constexpr int kGlyphWidth = 500;
constexpr double kDescent = 0.2;
// Codes 33 to 255 of a simple font carry characters; 32 and below are left
// alone, since readers give the space code a meaning of its own.
constexpr int kFirstCode = 33;
constexpr int kCodesPerFont = 256 - kFirstCode;

std::vector<char32_t> codePoints(std::string_view utf8)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            value = 0xFFFD;
            length = 1;
        }
        out.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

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

AffineTransform inverted(const AffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (std::abs(det) < 1e-12)
        return {};
    return {t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}

}  // namespace

void Page::removeUnusedResources()
{
    if (!m_ref->document->qpdf)
        return;
    try {
        QPDFPageObjectHelper(m_ref->object).removeUnreferencedResources();
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}

void Page::addInvisibleText(std::span<const InvisibleText> runs)
{
    auto& state = *m_ref->document;
    if (!state.qpdf)
        return;
    // Each character gets a code of one of the layer's fonts, in order of
    // first use.
    struct Placed {
        std::vector<char32_t> characters;  // in drawing order: left to right on the page
        Rect box;
    };
    std::vector<Placed> placed;
    std::map<char32_t, int> slots;  // character → index into `characters`
    std::vector<char32_t> characters;
    for (const auto& run : runs) {
        auto chars = codePoints(run.string);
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
        auto resources = object.getKey("/Resources");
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
        const AffineTransform toPage = inverted(pageToDisplayTransform(rotation, media));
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

// ---------------------------------------------------------------------------

Document::Document() : m_state(std::make_shared<DocumentState>()) { }
Document::~Document() = default;

namespace {

// Puts a page before `index`, or at the end when the index is outside the document.
void placePage(QPDFPageDocumentHelper& pages, const std::vector<QPDFObjectHandle>& all, QPDFPageObjectHelper page,
               int index)
{
    if (index < 0 || index >= static_cast<int>(all.size()))
        pages.addPage(page, false);
    else
        pages.addPageAt(page, true, QPDFPageObjectHelper(all[static_cast<std::size_t>(index)]));
}

// Throws as qpdf does when the file cannot be read or parsed.
std::unique_ptr<QPDF> openQPDF(const std::shared_ptr<FileSource>& source, const std::string& password)
{
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->processInputSource(source, password.c_str());
    // Page attributes inherited from the tree are copied onto each page, so a
    // page carries its own boxes and rotation when it moves.
    qpdf->pushInheritedAttributesToPage();
    return qpdf;
}

std::unique_ptr<QPDF> openQPDF(const std::filesystem::path& file, const std::string& password)
{
    const auto source = FileSource::open(file);
    if (!source)
        QUtil::throw_system_error("open " + file.string());
    return openQPDF(source, password);
}

}  // namespace

std::unique_ptr<Document> Document::open(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    // PDF readers accept a header anywhere in the first kilobyte.
    const auto source = FileSource::open(file);
    if (!source || !source->startsLikePDF())
        return nullptr;
    std::unique_ptr<Document> document(new Document());
    document->m_state->file = file;
    try {
        document->m_state->qpdf = openQPDF(source, "");
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() != qpdf_e_password)
            return nullptr;
        document->m_state->locked = true;
    } catch (const std::exception&) {
        return nullptr;
    }
    return document;
}

std::unique_ptr<Document> Document::create()
{
    std::unique_ptr<Document> document(new Document());
    document->m_state->qpdf = std::make_unique<QPDF>();
    document->m_state->qpdf->setSuppressWarnings(true);
    document->m_state->qpdf->emptyPDF();
    document->m_state->modified = true;
    return document;
}

bool Document::isLocked() const { return m_state->locked; }

bool Document::unlock(const std::string& password)
{
    if (!m_state->locked)
        return true;
    try {
        m_state->qpdf = openQPDF(m_state->file, password);
        m_state->locked = false;
        m_state->password = password;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Document::isEncrypted() const
{
    if (m_state->locked)
        return true;
    try {
        return m_state->qpdf && m_state->qpdf->isEncrypted();
    } catch (const std::exception&) {
        return false;
    }
}

std::uint32_t Document::accessPermissions() const
{
    if (m_state->locked || !m_state->qpdf)
        return 0;
    try {
        QPDF& q = *m_state->qpdf;
        if (!q.isEncrypted() || q.ownerPasswordMatched())
            return access::all;
        static constexpr std::pair<bool (QPDF::*)(), std::uint32_t> kAllowed[] = {
            {&QPDF::allowPrintLowRes, access::lowQualityPrinting},
            {&QPDF::allowPrintHighRes, access::highQualityPrinting},
            {&QPDF::allowModifyOther, access::documentChanges},
            {&QPDF::allowModifyAssembly, access::documentAssembly},
            {&QPDF::allowExtractAll, access::contentCopying},
            {&QPDF::allowAccessibility, access::contentAccessibility},
            {&QPDF::allowModifyAnnotation, access::commenting},
            {&QPDF::allowModifyForm, access::formFieldEntry},
        };
        std::uint32_t bits = 0;
        for (const auto& [allowed, bit] : kAllowed)
            if ((q.*allowed)())
                bits |= bit;
        return bits;
    } catch (const std::exception&) {
        return 0;
    }
}

int Document::pageCount() const
{
    try {
        return static_cast<int>(m_state->pages().size());
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<Page> Document::page(int index) const
{
    try {
        const auto& all = m_state->pages();
        if (index < 0 || index >= static_cast<int>(all.size()))
            return std::nullopt;
        return Page(std::make_shared<PageRef>(PageRef{m_state, all[static_cast<std::size_t>(index)]}));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Attributes Document::attributes() const
{
    Attributes out;
    if (!m_state->qpdf)
        return out;
    try {
        auto info = m_state->qpdf->getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return out;
        for (const auto& key : info.getKeys()) {
            auto value = info.getKey(key);
            if (!value.isString())
                continue;
            const std::string name = key.substr(1);
            const std::string text = value.getUTF8Value();
            if (name == "CreationDate" || name == "ModDate") {
                if (auto date = parseDate(text))
                    out[name] = *date;
                else
                    out[name] = text;
            } else {
                out[name] = text;
            }
        }
    } catch (const std::exception&) {
    }
    return out;
}

void Document::setAttribute(const std::string& key, const std::string& value)
{
    if (!m_state->qpdf)
        return;
    try {
        auto trailer = m_state->qpdf->getTrailer();
        auto info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = m_state->qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
        m_state->modified = true;
    } catch (const std::exception&) {
    }
}

namespace {

bool hasWidgets(QPDFObjectHandle page)
{
    auto annots = page.getKey("/Annots");
    if (!annots.isArray())
        return false;
    for (auto& annot : annots.aitems())
        if (annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Widget"))
            return true;
    return false;
}

// The widgets a field stands for: itself when it is one, and those below it,
// followed at most kMaxFieldDepth levels down and never twice.
void collectWidgets(QPDFObjectHandle field, int depth, std::set<QPDFObjGen>& seen, std::vector<QPDFObjGen>& out)
{
    if (depth > kMaxFieldDepth || !field.isDictionary() || !seen.insert(field.getObjGen()).second)
        return;
    auto kids = field.getKey("/Kids");
    if (field.getKey("/Subtype").isNameAndEquals("/Widget") || !kids.isArray())
        out.push_back(field.getObjGen());
    if (kids.isArray())
        for (auto& kid : kids.aitems())
            collectWidgets(kid, depth + 1, seen, out);
}

// Takes out of the form the fields none of whose widgets is on a page.
void dropFieldsWithoutWidgets(DocumentState& state)
{
    auto form = formDictionary(*state.qpdf);
    auto fields = form.isDictionary() ? form.getKey("/Fields") : QPDFObjectHandle::newNull();
    if (!fields.isArray())
        return;
    std::set<QPDFObjGen> shown;
    for (auto page : state.pages()) {
        auto annots = page.getKey("/Annots");
        if (annots.isArray())
            for (auto& annot : annots.aitems())
                if (annot.isDictionary())
                    shown.insert(annot.getObjGen());
    }
    for (int i = fields.getArrayNItems() - 1; i >= 0; --i) {
        std::set<QPDFObjGen> seen;
        std::vector<QPDFObjGen> widgets;
        collectWidgets(fields.getArrayItem(i), 0, seen, widgets);
        if (std::none_of(widgets.begin(), widgets.end(), [&](const QPDFObjGen& w) { return shown.count(w) > 0; }))
            fields.eraseItem(i);
    }
}

// Each page copy gets fields of its own; a widget whose field already has a
// copy here (its other widgets came with an earlier page) joins that copy
// instead, and the fields left without widgets leave the form. The copy's
// annotations stand in the order of the source page's.
void joinCopiedFields(DocumentState& state, const DocumentState* source, QPDFObjectHandle from, QPDFObjectHandle to)
{
    auto sourceAnnots = from.getKey("/Annots");
    auto copiedAnnots = to.getKey("/Annots");
    if (!sourceAnnots.isArray() || !copiedAnnots.isArray()
        || sourceAnnots.getArrayNItems() != copiedAnnots.getArrayNItems())
        return;
    bool joined = false;
    for (int i = 0; i < sourceAnnots.getArrayNItems(); ++i) {
        auto original = sourceAnnots.getArrayItem(i);
        auto copy = copiedAnnots.getArrayItem(i);
        if (!original.isDictionary() || !copy.isDictionary()
            || !original.getKey("/Subtype").isNameAndEquals("/Widget"))
            continue;
        auto field = original.getKey("/Parent");
        auto copiedField = copy.getKey("/Parent");
        if (!field.isDictionary() || !field.isIndirect() || !copiedField.isDictionary())
            continue;
        const auto [known, added] = state.copiedFields.try_emplace({source, field.getObjGen()}, copiedField);
        if (added || known->second.getObjGen() == copiedField.getObjGen())
            continue;
        // Out of the field made for this page, into the one made before.
        auto kids = copiedField.getKey("/Kids");
        if (kids.isArray())
            for (int k = kids.getArrayNItems() - 1; k >= 0; --k)
                if (kids.getArrayItem(k).getObjGen() == copy.getObjGen())
                    kids.eraseItem(k);
        auto joinedKids = known->second.getKey("/Kids");
        if (!joinedKids.isArray()) {
            joinedKids = QPDFObjectHandle::newArray();
            known->second.replaceKey("/Kids", joinedKids);
        }
        joinedKids.appendItem(copy);
        copy.replaceKey("/Parent", known->second);
        joined = true;
    }
    if (joined)
        dropFieldsWithoutWidgets(state);
}

}  // namespace

void Document::insertPage(const Page& page, int index)
{
    if (!m_state->qpdf)
        return;
    try {
        QPDF& q = *m_state->qpdf;
        QPDFPageDocumentHelper pages(q);
        const int before = static_cast<int>(m_state->pages().size());
        QPDFPageObjectHelper source(page.m_ref->object);
        if (page.m_ref->document != m_state)
            m_state->keep(page.m_ref->document);
        // qpdf copies a page of another document, and makes a shallow copy of
        // one already in this document.
        placePage(pages, m_state->pages(), source, index);
        m_state->changed();
        QPDF* from = page.m_ref->document->qpdf.get();
        if (!from || !hasWidgets(page.m_ref->object))
            return;
        const auto& now = m_state->pages();
        const int at = index < 0 || index >= before ? static_cast<int>(now.size()) - 1 : index;
        if (at < 0 || at >= static_cast<int>(now.size()))
            return;
        // The copy's widgets become its own, and their fields join the form.
        QPDFObjectHandle placed = now[static_cast<std::size_t>(at)];
        QPDFAcroFormDocumentHelper into(q);
        if (from == &q) {
            into.fixCopiedAnnotations(placed, page.m_ref->object, into);
        } else {
            QPDFAcroFormDocumentHelper fromForm(*from);
            into.fixCopiedAnnotations(placed, page.m_ref->object, fromForm);
        }
        joinCopiedFields(*m_state, page.m_ref->document.get(), page.m_ref->object, placed);
    } catch (const std::exception&) {
    }
}

void Document::removePage(int index)
{
    if (!m_state->qpdf)
        return;
    try {
        auto all = m_state->pages();
        if (index < 0 || index >= static_cast<int>(all.size()))
            return;
        const bool hadWidgets = hasWidgets(all[static_cast<std::size_t>(index)]);
        QPDFPageDocumentHelper(*m_state->qpdf).removePage(QPDFPageObjectHelper(all[static_cast<std::size_t>(index)]));
        m_state->changed();
        if (hadWidgets)
            dropFieldsWithoutWidgets(*m_state);
    } catch (const std::exception&) {
    }
}


void Document::exchangePages(int first, int second)
{
    if (!m_state->qpdf || first == second)
        return;
    try {
        auto all = m_state->pages();
        const int n = static_cast<int>(all.size());
        if (first < 0 || second < 0 || first >= n || second >= n)
            return;
        std::swap(all[static_cast<std::size_t>(first)], all[static_cast<std::size_t>(second)]);
        // The attributes are on the pages already, so the tree can be made flat.
        auto root = m_state->qpdf->getRoot().getKey("/Pages");
        auto kids = QPDFObjectHandle::newArray();
        for (auto& p : all) {
            p.replaceKey("/Parent", root);
            kids.appendItem(p);
        }
        root.replaceKey("/Kids", kids);
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(n));
        m_state->qpdf->updateAllPagesCache();
        m_state->changed();
    } catch (const std::exception&) {
    }
}

namespace {

// Hands a content stream on as it is stored (decrypted, still encoded), so
// that a page placed as a form keeps its content's bytes: neither decoded
// nor compressed again when the document is written.
class StoredContent : public QPDFObjectHandle::StreamDataProvider {
public:
    explicit StoredContent(QPDFObjectHandle stream) : m_stream(std::move(stream)) { }

    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        m_stream.pipeStreamData(pipeline, 0, qpdf_dl_none);
    }

private:
    QPDFObjectHandle m_stream;
};

// A page's content when it is one stream whose stored bytes can be handed on
// as they are: kept in the file, with filters named plainly.
std::optional<QPDFObjectHandle> singleContentStream(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray() && contents.getArrayNItems() == 1)
        contents = contents.getArrayItem(0);
    if (!contents.isStream())
        return std::nullopt;
    QPDFObjectHandle dict = contents.getDict();
    if (dict.hasKey("/F"))
        return std::nullopt;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isNull() || filter.isName())
        return filter.isName() && filter.getName() == "/Crypt" ? std::nullopt : std::optional(contents);
    if (!filter.isArray())
        return std::nullopt;
    for (QPDFObjectHandle item : filter.aitems())
        if (!item.isName() || item.getName() == "/Crypt")
            return std::nullopt;
    return contents;
}

// The page as a new form of its own document: its content and resources,
// clipped to its media box, turned upright by the form's matrix. Content of
// one stream is handed on as stored.
QPDFObjectHandle pageForm(const PageRef& ref)
{
    const Rect media = ref.mediaBox();
    QPDFObjectHandle form;
    if (auto stored = singleContentStream(ref.object)) {
        // The form made here, not by qpdf: its helper would decode the
        // content only for it to be replaced by the stored bytes.
        form = QPDFObjectHandle::newStream(ref.document->qpdf.get());
        QPDFObjectHandle dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        // The page's own entries, copied one level deep as qpdf's helper does.
        QPDFObjectHandle resources = ref.object.getKey("/Resources");
        dict.replaceKey("/Resources", resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary());
        if (QPDFObjectHandle group = ref.object.getKey("/Group"); group.isDictionary())
            dict.replaceKey("/Group", group.shallowCopy());
        QPDFObjectHandle storedDict = stored->getDict();
        form.replaceStreamData(std::make_shared<StoredContent>(*stored), storedDict.getKey("/Filter"),
                               storedDict.getKey("/DecodeParms"));
    } else {
        form = QPDFPageObjectHelper(ref.object).getFormXObjectForPage(false);
    }
    const AffineTransform upright = pageToDisplayTransform(ref.storedRotation(), media);
    auto dict = form.getDict();
    dict.replaceKey("/BBox", rectArray(media));
    if (upright == AffineTransform{})
        dict.removeKey("/Matrix");  // what a form without one has
    else
        dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(
            QPDFObjectHandle::Matrix(upright.a, upright.b, upright.c, upright.d, upright.tx, upright.ty)));
    return form;
}

// Contents up to this size are compared with earlier layers' to share a form.
constexpr std::size_t kMaxComparedContent = 64 * 1024;
// Resource entries up to this size (as text) are shared between inline layers.
constexpr std::size_t kMaxSharedResourceEntry = 4 * 1024;

// Whether `box` drawn through `transform` covers all of `area`: only a
// transform that keeps the axes (turns by quarter turns, scales, moves) can.
bool covers(const AffineTransform& transform, const Rect& box, const Rect& area)
{
    constexpr double kTolerance = 1e-6;
    const bool keepsAxes = (transform.b == 0 && transform.c == 0) || (transform.a == 0 && transform.d == 0);
    if (!keepsAxes)
        return false;
    const graphics::Point p = transform.apply({box.minX(), box.minY()});
    const graphics::Point q = transform.apply({box.maxX(), box.maxY()});
    return std::min(p.x, q.x) <= area.minX() + kTolerance && std::max(p.x, q.x) >= area.maxX() - kTolerance
        && std::min(p.y, q.y) <= area.minY() + kTolerance && std::max(p.y, q.y) >= area.maxY() - kTolerance;
}

}  // namespace

QPDFObjectHandle DocumentState::formOf(const PageRef& ref)
{
    const Rect media = ref.mediaBox();
    const int rotation = ref.storedRotation();
    auto stored = singleContentStream(ref.object);
    const std::pair<const DocumentState*, QPDFObjGen> key{ref.document.get(), ref.object.getObjGen()};
    if (const auto made = formsByPage.find(key); made != formsByPage.end())
        return made->second;

    // What the page draws: its box, turn, resources and stored content.
    std::string drawing;
    if (stored) {
        int length = 0;
        if (stored->getDict().getKey("/Length").getValueAsInt(length) && length >= 0
            && std::size_t(length) <= kMaxComparedContent) {
            drawing = std::to_string(reinterpret_cast<std::uintptr_t>(ref.document.get())) + ' ';
            for (double v : {media.x, media.y, media.width, media.height, double(rotation)}) {
                appendNumber(drawing, v);
                drawing += ' ';
            }
            drawing += ref.object.getKey("/Resources").unparseResolved() + ' ' + stored->getDict().getKey("/Filter").unparse()
                + ' ' + stored->getDict().getKey("/DecodeParms").unparse() + '\n';
            const auto bytes = stored->getRawStreamData();
            drawing.append(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
            if (const auto same = formsByDrawing.find(drawing); same != formsByDrawing.end())
                return formsByPage[key] = same->second;
        }
    }

    keep(ref.document);
    // Remembered only once made: a page whose form could not be made is
    // tried again, never placed as nothing.
    QPDFObjectHandle form = qpdf->copyForeignObject(pageForm(ref));
    if (!drawing.empty())
        formsByDrawing.emplace(std::move(drawing), form);
    return formsByPage[key] = form;
}

std::optional<std::pair<QPDFObjectHandle, std::string>> DocumentState::inlineLayer(const PageLayer& layer,
                                                                                   std::size_t count)
{
    const PageRef& ref = *layer.page.m_ref;
    try {
        QPDFObjectHandle resources = ref.object.getKey("/Resources");
        if (resources.isNull())
            resources = QPDFObjectHandle::newDictionary();
        if (!resources.isDictionary())
            return std::nullopt;
        // The forms of the other layers are named /Fx0, /Fx1, ...
        for (std::size_t i = 0; i < count; ++i)
            if (resources.getKey("/XObject").hasKey("/Fx" + std::to_string(i)))
                return std::nullopt;
        std::string content;
        Pl_String sink("inline layer", nullptr, content);
        QPDFPageObjectHelper(ref.object).pipeContents(&sink);
        if (ref.document.get() != this) {
            if (!resources.isIndirect())
                resources = ref.document->qpdf->makeIndirectObject(resources.shallowCopy());
            keep(ref.document);
            resources = qpdf->copyForeignObject(resources);
        }
        // Only the top level is the page's own: the forms go into a new /XObject.
        resources = resources.shallowCopy();
        shareResourceEntries(resources);
        auto xobjects = QPDFObjectHandle::newDictionary();
        if (auto own = resources.getKey("/XObject"); own.isDictionary())
            for (const auto& [name, value] : own.ditems())
                xobjects.replaceKey(name, value);
        resources.replaceKey("/XObject", xobjects);
        return std::pair{resources, std::move(content)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DocumentState::shareResourceEntries(QPDFObjectHandle& resources)
{
    for (auto& [key, value] : resources.getDictAsMap()) {
        if (key == "/XObject" || !value.isDictionary() || value.isIndirect())
            continue;
        std::string text = key + ' ' + value.unparse();
        if (text.size() > kMaxSharedResourceEntry)
            continue;
        const auto [entry, fresh] = sharedResourceEntries.try_emplace(std::move(text));
        if (fresh)
            entry->second = qpdf->makeIndirectObject(value.shallowCopy());
        resources.replaceKey(key, entry->second);
    }
}

DocumentState::PlacedLayers DocumentState::placeLayers(std::span<const PageLayer> layers, const std::optional<Rect>& shown)
{
    const PageLayer* inlined = nullptr;
    PlacedLayers placed{{}, QPDFObjectHandle::newDictionary()};
    std::string inlineContent;
    for (const auto& layer : layers) {
        if (!layer.drawnInline || !layer.page.m_ref->document->qpdf)
            continue;
        if (auto found = inlineLayer(layer, layers.size())) {
            inlined = &layer;
            placed.resources = found->first;
            inlineContent = std::move(found->second);
        }
        break;
    }
    QPDFObjectHandle xobjects = placed.resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        xobjects = QPDFObjectHandle::newDictionary();
        placed.resources.replaceKey("/XObject", xobjects);
    }
    std::string& content = placed.content;
    auto appendMatrix = [&content](const AffineTransform& t) {
        if (t == AffineTransform{})
            return;
        for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) {
            appendNumber(content, v);
            content += ' ';
        }
        content += "cm ";
    };
    int n = 0;
    for (const auto& layer : layers) {
        const PageRef& ref = *layer.page.m_ref;
        if (!ref.document->qpdf)
            continue;
        content += "q ";
        appendMatrix(layer.transform);
        if (&layer == inlined) {
            // As a form would draw it: upright, clipped to the media box,
            // unless that box covers all that is shown anyway.
            const Rect media = ref.mediaBox();
            const AffineTransform upright = pageToDisplayTransform(ref.storedRotation(), media);
            appendMatrix(upright);
            if (!shown || !covers(upright.then(layer.transform), media, *shown)) {
                for (double v : {media.x, media.y, media.width, media.height}) {
                    appendNumber(content, v);
                    content += ' ';
                }
                content += "re W n";
            }
            content += '\n';
            content += inlineContent;
            content += "\nQ\n";
            continue;
        }
        const QPDFObjectHandle form = ref.document.get() != this ? formOf(ref) : pageForm(ref);
        const std::string name = "/Fx" + std::to_string(n++);
        xobjects.replaceKey(name, form);
        content += name + " Do Q\n";
    }
    return placed;
}

Page Document::insertComposedPage(int index, Size mediaSize, std::span<const PageLayer> layers)
{
    QPDF& q = *m_state->qpdf;
    const auto placed = m_state->placeLayers(layers, Rect{0, 0, mediaSize.width, mediaSize.height});
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", rectArray({0, 0, mediaSize.width, mediaSize.height}));
    page.replaceKey("/Resources", placed.resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, placed.content));
    auto indirect = q.makeIndirectObject(page);
    QPDFPageDocumentHelper helper(q);
    placePage(helper, m_state->pages(), QPDFPageObjectHelper(indirect), index);
    m_state->changed();
    return Page(std::make_shared<PageRef>(PageRef{m_state, indirect}));
}

void Document::prepareLayers(std::span<const Page> pages)
{
    if (!m_state->qpdf)
        return;
    for (const Page& page : pages) {
        const PageRef& ref = *page.m_ref;
        if (ref.document.get() == m_state.get() || !ref.document->qpdf)
            continue;
        try {
            m_state->formOf(ref);
        } catch (const std::exception&) {
            // Composing meets the same damage and handles it there.
        }
    }
}

bool Document::write(const std::filesystem::path& file, const WriteOptions& options) const
{
    if (!m_state->qpdf)
        return false;
    // Written beside the destination, checked and moved into place: the
    // destination may be the very file qpdf is still reading pages from, and
    // a failed write must leave whatever was there.
    try {
        // Pictures are re-encoded in a copy, so that the document (and
        // whatever renders from it) keeps its own: the file opened once more
        // when the document is as it was read, else a copy made through
        // memory.
        std::shared_ptr<Buffer> copyBytes;  // read by the copy until it is written
        std::unique_ptr<QPDF> recompressed;
        if (options.images) {
            if (!m_state->modified && !m_state->file.empty()) {
                recompressed = openQPDF(m_state->file, m_state->password);
            } else {
                QPDFWriter copier(*m_state->qpdf);
                copier.setOutputMemory();
                copier.setPreserveEncryption(false);
                copier.write();
                copyBytes = copier.getBufferSharedPointer();
                recompressed = std::make_unique<QPDF>();
                recompressed->setSuppressWarnings(true);
                recompressed->processMemoryFile("recompressed", reinterpret_cast<const char*>(copyBytes->getBuffer()),
                                                copyBytes->getSize());
            }
            recompressImages(*recompressed, *options.images, file.parent_path());
        }
        QPDF& written = recompressed ? *recompressed : *m_state->qpdf;
        PDFOutput output(file, options.defersSync ? foundation::files::Durability::deferred
                                                  : foundation::files::Durability::synced);
        QPDFWriter writer(written);
        writer.setOutputPipeline(&output);
        writer.setPreserveEncryption(false);
        if (recompressed) {
            writer.setCompressStreams(true);
            writer.setObjectStreamMode(qpdf_o_generate);
        }
        // The protection a copy carries over is the source's encryption
        // dictionary and file key, as the source was opened: no password is
        // needed for it, and the owner's restrictions stay as they were.
        QPDF* protection = options.protectionOf ? options.protectionOf->m_state->qpdf.get() : m_state->qpdf.get();
        if (options.clear || options.setsPassword() || !protection || !protection->isEncrypted())
            protection = nullptr;
        if (protection)
            writer.copyEncryptionParameters(*protection);
        if (options.setsPassword()) {
            const std::string user = options.userPassword.value_or("");
            const std::string owner = options.ownerPassword.value_or(user);
            const std::uint32_t bits = options.accessPermissions.value_or(access::all);
            const qpdf_r3_print_e print = (bits & access::highQualityPrinting) ? qpdf_r3p_full
                : (bits & access::lowQualityPrinting)                          ? qpdf_r3p_low
                                                                                : qpdf_r3p_none;
            writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), (bits & access::contentAccessibility) != 0,
                                             (bits & access::contentCopying) != 0, (bits & access::documentAssembly) != 0,
                                             (bits & access::commenting) != 0, (bits & access::formFieldEntry) != 0,
                                             (bits & access::documentChanges) != 0, print, true);
        }
        writer.write();
        // Whatever opens the copy again: the new passwords, or those the
        // document and the source of its protection were opened with.
        std::vector<std::string> passwords;
        for (const auto& password : {options.userPassword, options.ownerPassword})
            if (password)
                passwords.push_back(*password);
        passwords.push_back(m_state->password);
        if (options.protectionOf)
            passwords.push_back(options.protectionOf->m_state->password);
        output.commit(passwords, static_cast<int>(QPDFPageDocumentHelper(written).getAllPages().size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillo::pdfdoc
