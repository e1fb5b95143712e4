#include "platform/pdf/Document.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

// A page's annotations: reading them (with the form fields of widgets),
// adding them with their appearance, and taking them away.

namespace quillo::pdfdoc {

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
            if (a.subtype == "Widget") {
                QPDFFormFieldObjectHelper field(annot);
                a.fieldName = field.getFullyQualifiedName();
                auto type = inherited(annot, "/FT");
                a.fieldType = type.isName() ? type.getName().substr(1) : "";
                // Only a button's appearances are named by its states; any
                // other widget's is one stream, not read here.
                // The names are read without the appearances they name: a
                // reference is never followed (a direct null names nothing).
                if (a.fieldType == "Btn") {
                    auto normal = annot.getKey("/AP").getKey("/N");
                    if (normal.isDictionary() && !normal.isStream()) {
                        for (auto& [key, value] : normal.getDictAsMap())
                            if (key != "/Off" && (value.isIndirect() || !value.isNull()))
                                a.onStates.push_back(key.substr(1));
                    }
                }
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

}  // namespace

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

}  // namespace quillo::pdfdoc
