#include "platform/pdf/Document.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/PageGeometry.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

// Composition: pages drawn as forms, placed as layers of a new page or of an
// annotation's appearance, and written out as form objects for another file.

namespace quillo::pdfdoc {

namespace {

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

// The pages' forms first, one for each page in order, then every object
// they need, each written once however many of the pages share it.
std::vector<Page::NumberedObject> formObjectsOf(const std::vector<const PageRef*>& refs,
                                                const std::function<std::int64_t()>& newNumber)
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
    std::vector<std::int64_t> forms;
    for (std::size_t i = 0; i < refs.size(); ++i)
        forms.push_back(newNumber());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const PageRef& ref = *refs[i];
        std::string content;
        Pl_String sink("form content", nullptr, content);
        QPDFPageObjectHelper(ref.object).pipeContents(&sink);
        const Rect media = ref.mediaBox();
        std::string head = "<< /Type /XObject /Subtype /Form /BBox [ ";
        for (double v : {media.minX(), media.minY(), media.maxX(), media.maxY()}) {
            appendNumber(head, v);
            head += ' ';
        }
        head += "] /Resources " + objectText(ref.inherited("/Resources"), numberOf) + " /Length "
            + std::to_string(content.size()) + " >>";
        out.push_back({forms[i], head + "\nstream\n" + content + "\nendstream"});
    }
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
        return formObjectsOf({m_ref.get()}, newNumber);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<Page::NumberedObject> Page::formObjects(std::span<const Page> pages,
                                                    const std::function<std::int64_t()>& newNumber)
{
    std::vector<const PageRef*> refs;
    for (const Page& page : pages)
        refs.push_back(page.m_ref.get());
    try {
        return formObjectsOf(refs, newNumber);
    } catch (const std::exception&) {
        return {};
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
        QPDFObjectHandle resources = ref.inherited("/Resources");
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
            drawing += ref.inherited("/Resources").unparseResolved() + ' ' + stored->getDict().getKey("/Filter").unparse()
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
        QPDFObjectHandle resources = ref.inherited("/Resources");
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

}  // namespace quillo::pdfdoc
