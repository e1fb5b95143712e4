// The document layer's side of drawing pages and reading their text
// layers: which pages the renderer may be given, which of a document's
// versions it reads, and what its lines and pictures are in page space. The
// renderer itself is a module loaded at the first use (RendererModule.h), so
// that programs that only read or rearrange pages never load it.

#include "platform/pdf/Document.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/RenderLimits.h"
#include "platform/pdf/RendererModule.h"
#include "platform/pdf/RenderWatch.h"
#include "platform/pdf/TextLines.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace quillo::pdfdoc {

namespace {

constexpr std::uint64_t kMaxRenderPixels = 200'000'000;
// What one page may make the renderer decode. Poppler takes no budget, so a
// page beyond these is never handed to it: its content streams (forms
// included) decoded together, one picture's pixels, and how deeply forms may
// nest. Whatever else a page makes it do is bounded by the render's time
// limit (RenderLimits.h).
constexpr std::uint64_t kMaxDecodedPageBytes = 256ull << 20;
constexpr std::uint64_t kMaxImagePixels = 150'000'000;
constexpr int kMaxFormDepth = 16;
constexpr int kMaxRenderSide = 32'767;

// Counts decoded bytes against a shared budget and stops the decoding once
// it is spent.
class BudgetPipeline final : public Pipeline {
public:
    BudgetPipeline(std::uint64_t& left, const RenderWatch& watch)
        : Pipeline("render budget", nullptr), m_left(left), m_watch(watch)
    {
    }
    void write(unsigned char const*, size_t length) override
    {
        if (m_watch.stopped())
            throw std::runtime_error("the render was stopped");
        if (length > m_left) {
            exceeded = true;
            m_left = 0;
            throw std::length_error("the page decodes to more than its bound");
        }
        m_left -= length;
    }
    void finish() override { }
    bool exceeded = false;

private:
    std::uint64_t& m_left;
    const RenderWatch& m_watch;
};

// Whether the renderer may be given the page: every content stream decodes
// within the page's budget and no picture has more pixels than the bound.
// A stream that does not decode at all is the renderer's to report. The
// decoding ends early when the render is stopped.
bool withinRenderBounds(const PageRef& page, const RenderWatch& watch)
{
    std::uint64_t left = kMaxDecodedPageBytes;
    std::set<QPDFObjGen> seen;
    const auto decodes = [&](QPDFObjectHandle stream) {
        BudgetPipeline budget(left, watch);
        try {
            stream.pipeStreamData(&budget, 0, qpdf_dl_generalized, true);
        } catch (const std::exception&) {
        }
        return !budget.exceeded;
    };
    std::function<bool(QPDFObjectHandle, int)> resourcesFit = [&](QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary())
            return true;
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return true;
        for (const std::string& key : xobjects.getKeys()) {
            QPDFObjectHandle xobject = xobjects.getKey(key);
            if (!xobject.isStream() || (xobject.isIndirect() && !seen.insert(xobject.getObjGen()).second))
                continue;
            QPDFObjectHandle dictionary = xobject.getDict();
            const std::string subtype = dictionary.getKey("/Subtype").isName() ? dictionary.getKey("/Subtype").getName() : "";
            if (subtype == "/Image") {
                long long width = 0, height = 0;
                dictionary.getKey("/Width").getValueAsInt(width);
                dictionary.getKey("/Height").getValueAsInt(height);
                if (width > 0 && height > 0 && std::uint64_t(width) * std::uint64_t(height) > kMaxImagePixels)
                    return false;
            } else if (subtype == "/Form") {
                if (depth >= kMaxFormDepth || !decodes(xobject) || !resourcesFit(dictionary.getKey("/Resources"), depth + 1))
                    return false;
            }
        }
        return true;
    };
    try {
        QPDFObjectHandle contents = page.object.getKey("/Contents");
        std::vector<QPDFObjectHandle> streams =
            contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
        for (QPDFObjectHandle& stream : streams)
            if (stream.isStream() && !decodes(stream))
                return false;
        return resourcesFit(page.inherited("/Resources"), 0);
    } catch (const std::exception&) {
        return true;  // the renderer meets the damage and draws what it can
    }
}


// The renderer's documents, and the stop that their reads take. The
// renderer draws a page's crop box; to draw media boxes, a page whose crop box
// is another is drawn from a copy in which every crop box is the media box,
// as is every page of a document changed in memory or whose page tree had
// to be repaired (so that the renderer finds the pages where we do). The
// others are drawn from the file as it is.
struct RendererDocuments final : RendererState {
    // Set, every read of both documents comes to its end, which ends a
    // render (see RenderWatch).
    std::shared_ptr<RenderStop> renderStop = std::make_shared<RenderStop>();
    std::unique_ptr<renderer::Document> asReadDocument;      // the file as read
    std::unique_ptr<renderer::Document> mediaBoxesDocument;  // the copy

    // The document to draw `page` from; null when it cannot be read.
    renderer::Document* document(DocumentState& state, const PageRef& page);

private:
    renderer::Document* asRead(DocumentState& state);
    renderer::Document* withMediaBoxes(DocumentState& state);
};

RendererDocuments& rendererOf(DocumentState& state)
{
    if (!state.rendering)
        state.rendering = std::make_unique<RendererDocuments>();
    return static_cast<RendererDocuments&>(*state.rendering);
}

// What `work` makes of the renderer's document and the page's number in it
// (from 1), watched by a RenderWatch from the bounds check on; absent when
// the page is beyond the render bounds, has no renderer page, or the work
// was stopped. A render that was stopped at any point, whatever step it then
// failed or finished, drops the renderer (the stop stays set on the renderer
// document's reads, and its parsed state may miss what it could not read); a
// page that ran out of time is not tried again.
template <class Work>
auto withRendererPage(const PageRef& ref, Work&& work)
    -> std::optional<std::invoke_result_t<Work, renderer::Document&, int>>
{
    using Result = std::optional<std::invoke_result_t<Work, renderer::Document&, int>>;
    const auto& document = ref.document;
    const auto& object = ref.object;
    QPDFObjGen id;
    try {
        id = object.getObjGen();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (document->timedOutPages.count(id))
        return std::nullopt;
    RendererDocuments& renderer = rendererOf(*document);
    const std::shared_ptr<RenderStop> stop = renderer.renderStop;
    RenderWatch watch(stop);
    Result result = [&]() -> Result {
        auto known = document->withinBounds.find(id);
        if (known == document->withinBounds.end()) {
            const bool within = withinRenderBounds(ref, watch);
            if (watch.stopped())
                return std::nullopt;  // the check did not finish
            known = document->withinBounds.emplace(id, within).first;
        }
        if (!known->second)
            return std::nullopt;
        renderer::Document* doc = renderer.document(*document, ref);
        const int i = ref.index();
        if (watch.stopped() || !doc || i < 0 || i >= doc->pageCount())
            return std::nullopt;
        return work(*doc, i + 1);
    }();
    watch.end();
    if (watch.stopped()) {
        if (watch.timedOut())
            document->timedOutPages.insert(id);
        document->dropRenderer();
        return std::nullopt;
    }
    return result;
}

// Display space of the renderer (top-left origin, upright media box) to
// page space, and back.
Rect pageRectFromRendererRect(const PageRef& ref, double x1, double y1, double x2, double y2)
{
    return pdfdoc::pageRectFromRendererRect(x1, y1, x2, y2, ref.mediaBox(), normalizedRotation(ref.storedRotation()));
}


textlines::GlyphBox rendererRectFromPageRect(const Rect& media, int rotation, const Rect& rect)
{
    const Size shown = displaySize(media, rotation);
    const Rect display = displayRectFromPageRect(rect.standardized().offsetBy(-media.x, -media.y), rotation, media);
    textlines::GlyphBox out;
    out.x1 = display.minX();
    out.x2 = display.maxX();
    out.y1 = shown.height - display.maxY();
    out.y2 = shown.height - display.minY();
    return out;
}

textlines::GlyphBox rendererRectFromPageRect(const PageRef& ref, const Rect& rect)
{
    return rendererRectFromPageRect(ref.mediaBox(), normalizedRotation(ref.storedRotation()), rect);
}

renderer::Document* RendererDocuments::document(DocumentState& state, const PageRef& page)
{
    if (!state.qpdf)
        return nullptr;
    bool boxesAgree = false;
    try {
        auto crop = page.inherited("/CropBox");
        const auto media = rectOf(page.inherited("/MediaBox"));
        const auto cropRect = rectOf(crop);
        boxesAgree = crop.isNull() || (media && cropRect && *media == *cropRect);
    } catch (const std::exception&) {
    }
    if (!state.modified && !state.file.empty() && !state.repairedTree && boxesAgree)
        return asRead(state);
    return withMediaBoxes(state);
}

renderer::Document* RendererDocuments::asRead(DocumentState& state)
{
    if (asReadDocument)
        return asReadDocument.get();
    const renderer::Interface* module = renderer::module();
    if (!module)
        return nullptr;
    // Read through streams that take the render's stop: once it is set,
    // every read comes to its end, and the renderer ends its work soon after.
    renderer::Bytes bytes;
    bytes.file = std::filesystem::absolute(state.file);
    asReadDocument = module->open(bytes, renderStop, state.password);
    return asReadDocument.get();
}

renderer::Document* RendererDocuments::withMediaBoxes(DocumentState& state)
{
    if (mediaBoxesDocument)
        return mediaBoxesDocument.get();
    const renderer::Interface* module = renderer::module();
    if (!module)
        return nullptr;
    try {
        // Every page carries its own boxes after the walk: its crop box is
        // swapped out for the write, and back afterwards.
        const auto& all = state.pages();
        std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> saved;
        for (auto page : all) {
            saved.emplace_back(page, page.getKey("/CropBox"));
            if (page.hasKey("/MediaBox"))
                page.replaceKey("/CropBox", page.getKey("/MediaBox").shallowCopy());
            else
                page.removeKey("/CropBox");
        }
        const auto restore = [&] {
            for (auto& [page, crop] : saved)
                crop.isNull() ? page.removeKey("/CropBox") : page.replaceKey("/CropBox", crop);
        };
        std::shared_ptr<Buffer> written;
        try {
            QPDFWriter writer(*state.qpdf);
            writer.setOutputMemory();
            writer.setPreserveEncryption(false);
            writer.write();
            written = writer.getBufferSharedPointer();
        } catch (...) {
            restore();
            throw;
        }
        restore();
        renderer::Bytes bytes;
        bytes.owner = written;
        bytes.data = written->getBuffer();
        bytes.size = written->getSize();
        mediaBoxesDocument = module->open(bytes, renderStop, {});
    } catch (const std::exception&) {
        // The stop stays: a render may be watching it.
        mediaBoxesDocument.reset();
    }
    return mediaBoxesDocument.get();
}

}  // namespace

// ---------------------------------------------------------------------------

std::string Page::text() const
{
    std::string out;
    for (const auto& line : lines())
        out += (out.empty() ? "" : "\n") + line.string;
    return out;
}

std::vector<TextSelection> Page::lines() const
{
    std::vector<TextSelection> out;
    const Size shown = displaySize(m_ref->mediaBox(), m_ref->storedRotation());
    const auto lines = withRendererPage(*m_ref, [&](renderer::Document& doc, int number) { return doc.lines(number, shown); })
                            .value_or(std::nullopt);
    if (!lines)
        return out;
    for (const auto& line : *lines) {
        // The median height of the line's characters against the line's own.
        std::vector<double> heights;
        for (const auto& g : line.glyphs)
            if (g.utf8 != " ")
                heights.push_back(std::abs(g.box.y2 - g.box.y1));
        const double tall = line.y2 - line.y1;
        double share = 1;
        if (!heights.empty() && tall > 0) {
            std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
            share = std::clamp(heights[heights.size() / 2] / tall, 0.0, 1.0);
        }
        out.push_back({line.text(), pageRectFromRendererRect(*m_ref, line.x1, line.y1, line.x2, line.y2),
                       share > 0 ? share : 1});
    }
    return out;
}

std::vector<InvisibleText> Page::words(const std::function<bool(const Rect&)>& keeps) const
{
    std::vector<InvisibleText> out;
    const Size shown = displaySize(m_ref->mediaBox(), m_ref->storedRotation());
    const auto lines = withRendererPage(*m_ref, [&](renderer::Document& doc, int number) { return doc.lines(number, shown); })
                            .value_or(std::nullopt);
    if (!lines)
        return out;
    for (const auto& line : *lines) {
        // A word is drawn from the right when it has right-to-left letters:
        // a number on a right-to-left line still reads from the left.
        bool rightToLeft = false;
        InvisibleText word;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        auto flush = [&] {
            if (!word.string.empty()) {
                word.box = {x1, y1, x2 - x1, y2 - y1};
                word.rightToLeft = rightToLeft;
                rightToLeft = false;
                out.push_back(std::move(word));
            }
            word = InvisibleText{};
        };
        for (const auto& g : line.glyphs) {
            if (g.utf8 == " ") {
                flush();
                continue;
            }
            const textlines::GlyphBox& r = g.box;
            const double gx1 = std::min(r.x1, r.x2), gx2 = std::max(r.x1, r.x2);
            const double gy1 = std::min(r.y1, r.y2), gy2 = std::max(r.y1, r.y2);
            if (keeps && !keeps(Rect{gx1, gy1, gx2 - gx1, gy2 - gy1})) {
                flush();
                continue;
            }
            // A glyph that reads next but stands apart (a stop read after a
            // row of the other direction) is laid as a word of its own.
            if (!word.string.empty() && std::max(x1, gx1) - std::min(x2, gx2) > 0.25 * (line.y2 - line.y1))
                flush();
            if (word.string.empty())
                x1 = gx1, y1 = gy1, x2 = gx2, y2 = gy2;
            else
                x1 = std::min(x1, gx1), y1 = std::min(y1, gy1), x2 = std::max(x2, gx2), y2 = std::max(y2, gy2);
            word.string += g.utf8;
            rightToLeft = rightToLeft || textlines::GlyphLine::isRightToLeftLetter(textlines::firstCharacter(g.utf8));
        }
        flush();
    }
    return out;
}

struct Page::TextLayout::Lines {
    std::vector<textlines::GlyphLine> lines;
};

namespace {
std::atomic<std::uint64_t> g_textLayouts{0};
}  // namespace

std::uint64_t Page::textLayoutsMade() { return g_textLayouts; }

Page::TextLayout Page::textLayout() const
{
    TextLayout layout;
    layout.m_media = m_ref->mediaBox();
    layout.m_rotation = normalizedRotation(m_ref->storedRotation());
    const Size shown = displaySize(layout.m_media, layout.m_rotation);
    ++g_textLayouts;
    if (auto lines = withRendererPage(*m_ref, [&](renderer::Document& doc, int number) { return doc.lines(number, shown); })
                            .value_or(std::nullopt))
        layout.m_lines = std::make_shared<const TextLayout::Lines>(TextLayout::Lines{std::move(*lines)});
    return layout;
}

std::string Page::TextLayout::text(const Rect& pageRect) const
{
    // The characters whose centres lie inside the rectangle, line by line.
    // (Poppler's own area query follows a drag selection through the reading
    // order, which on turned pages runs into the next line.)
    if (!m_lines)
        return {};
    const textlines::GlyphBox area = rendererRectFromPageRect(m_media, m_rotation, pageRect);
    std::string out;
    for (const auto& line : m_lines->lines) {
        std::string kept;
        for (const auto& g : line.glyphs) {
            const textlines::GlyphBox& r = g.box;
            const double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
            if (cx >= area.x1 && cx <= area.x2 && cy >= area.y1 && cy <= area.y2 && !(kept.empty() && g.utf8 == " "))
                kept += g.utf8;
        }
        while (!kept.empty() && kept.back() == ' ')
            kept.pop_back();
        if (!kept.empty())
            out += (out.empty() ? "" : "\n") + kept;
    }
    return out;
}

std::string Page::text(const Rect& pageRect) const
{
    return textLayout().text(pageRect);
}

std::optional<imaging::Image> Page::thumbnail(Box box, int pixelWidth, int pixelHeight) const
{
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > kMaxRenderSide || pixelHeight > kMaxRenderSide
        || std::uint64_t(pixelWidth) * std::uint64_t(pixelHeight) > kMaxRenderPixels)
        return std::nullopt;
    Rect media, region;
    int rotation = 0;
    try {
        media = m_ref->mediaBox();
        rotation = normalizedRotation(m_ref->storedRotation());
        region = media;
        if (box == Box::crop) {
            if (auto crop = m_ref->cropBox())
                region = *crop;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const Size shown = displaySize(media, rotation);
    if (!(shown.width > 0) || !(shown.height > 0))
        return std::nullopt;
    // The region in the renderer's space (upright, top-left origin).
    const textlines::GlyphBox area = rendererRectFromPageRect(*m_ref, region);
    const double areaW = area.x2 - area.x1, areaH = area.y2 - area.y1;
    if (!(areaW > 0) || !(areaH > 0))
        return std::nullopt;
    // The region shown upright, as the page is.
    const renderer::Region drawn{region.minX(), region.minY(), region.maxX(), region.maxY()};
    return withRendererPage(*m_ref, [&](renderer::Document& doc, int number) {
            return doc.render(number, drawn, rotation, pixelWidth, pixelHeight);
        })
        .value_or(std::nullopt);
}

std::optional<imaging::Image> Page::renderRegion(const Rect& regionIn, int pixelWidth, int pixelHeight) const
{
    const Rect region = regionIn.standardized();
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > kMaxRenderSide || pixelHeight > kMaxRenderSide
        || std::uint64_t(pixelWidth) * std::uint64_t(pixelHeight) > kMaxRenderPixels || !(region.width > 0)
        || !(region.height > 0))
        return std::nullopt;
    Rect media;
    int rotation = 0;
    try {
        media = m_ref->mediaBox();
        rotation = normalizedRotation(m_ref->storedRotation());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const Size shown = displaySize(media, rotation);
    if (!(shown.width > 0) || !(shown.height > 0))
        return std::nullopt;
    // The region as it stands in page space, the page's turn left out.
    const renderer::Region drawn{region.minX(), region.minY(), region.maxX(), region.maxY()};
    return withRendererPage(*m_ref, [&](renderer::Document& doc, int number) {
            return doc.render(number, drawn, 0, pixelWidth, pixelHeight);
        })
        .value_or(std::nullopt);
}

Page::CharacterLayer Page::characters() const
{
    const Rect media = m_ref->mediaBox();
    const int rotation = normalizedRotation(m_ref->storedRotation());
    auto layer = withRendererPage(*m_ref, [&](renderer::Document& doc, int number) {
        return doc.characters(number, media, rotation);
    }).value_or(std::nullopt);
    if (!layer)
        return {};
    return std::move(*layer);
}

}  // namespace quillo::pdfdoc
