// The renderer's side of documents and pages: pictures of pages and the
// text on them, through Poppler and cairo. Kept apart from the objects'
// side so that programs that only rearrange pages never load the renderer.

#include "platform/pdf/Document.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/RenderLimits.h"
#include "platform/pdf/RenderWatch.h"
#include "platform/pdf/TextLines.h"

#include <cairo.h>
#include <poppler.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>

namespace quillo::pdfdoc {

using textlines::pageLines;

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
constexpr int kMaxRenderSide = 32'767;  // cairo's limit

// The page drawn by the renderer through `matrix` (its upright, top-left
// space to pixels) into a bitmap of the given size, over opaque white paper.
std::optional<imaging::Image> renderOverWhite(PopplerPage* page, int pixelWidth, int pixelHeight, const cairo_matrix_t& matrix)
{
    imaging::Image image(pixelWidth, pixelHeight);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_matrix(cr, &matrix);
    poppler_page_render(page, cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!ok)
        return std::nullopt;
    return image;
}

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

struct PopplerDeleter {
    void operator()(PopplerPage* page) const { g_object_unref(page); }
};
using PopplerPagePtr = std::unique_ptr<PopplerPage, PopplerDeleter>;

// The renderer's documents, and the stop that their reads take. Poppler
// draws a page's crop box; to draw media boxes, a page whose crop box is
// another is drawn from a copy in which every crop box is the media box, as
// is every page of a document changed in memory or whose page tree had to be
// repaired (so that the renderer finds the pages where we do). The others
// are drawn from the file as it is.
struct PopplerState final : RendererState {
    PopplerDocument* poppler = nullptr;    // the file as read
    PopplerDocument* mediaBoxes = nullptr;  // the copy
    // What the renderer reads the document through: cancelled, every read
    // fails, which ends a render (see RenderWatch).
    GCancellable* renderStop = nullptr;

    ~PopplerState() override
    {
        if (poppler)
            g_object_unref(poppler);
        if (mediaBoxes)
            g_object_unref(mediaBoxes);
        if (renderStop)
            g_object_unref(renderStop);
    }

    GCancellable* stopHandle()
    {
        if (!renderStop)
            renderStop = g_cancellable_new();
        return renderStop;
    }

    // The document to draw `page` from; null when it cannot be read.
    PopplerDocument* document(DocumentState& state, const PageRef& page);

private:
    PopplerDocument* asRead(DocumentState& state);
    PopplerDocument* withMediaBoxes(DocumentState& state);
};

PopplerState& rendererOf(DocumentState& state)
{
    if (!state.rendering)
        state.rendering = std::make_unique<PopplerState>();
    return static_cast<PopplerState&>(*state.rendering);
}

// What `work` makes of the renderer's page, watched by a RenderWatch
// from the bounds check on; absent when the page is beyond the render
// bounds, has no renderer page, or the work was stopped. A render that was
// stopped at any point, whatever step it then failed or finished, drops the
// renderer (the stop stays set on the renderer document's reads, and its
// parsed state may miss what it could not read); a page that ran out of
// time is not tried again.
template <class Work>
auto withRendererPage(const PageRef& ref, Work&& work) -> std::optional<std::invoke_result_t<Work, PopplerPage*>>
{
    using Result = std::optional<std::invoke_result_t<Work, PopplerPage*>>;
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
    RenderWatch watch(rendererOf(*document).stopHandle());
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
        PopplerDocument* doc = rendererOf(*document).document(*document, ref);
        const int i = ref.index();
        if (watch.stopped() || !doc || i < 0 || i >= poppler_document_get_n_pages(doc))
            return std::nullopt;
        PopplerPagePtr page(poppler_document_get_page(doc, i));
        if (!page)
            return std::nullopt;
        return work(page.get());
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


PopplerRectangle rendererRectFromPageRect(const Rect& media, int rotation, const Rect& rect)
{
    const Size shown = displaySize(media, rotation);
    const Rect display = displayRectFromPageRect(rect.standardized().offsetBy(-media.x, -media.y), rotation, media);
    PopplerRectangle out;
    out.x1 = display.minX();
    out.x2 = display.maxX();
    out.y1 = shown.height - display.maxY();
    out.y2 = shown.height - display.minY();
    return out;
}

PopplerRectangle rendererRectFromPageRect(const PageRef& ref, const Rect& rect)
{
    return rendererRectFromPageRect(ref.mediaBox(), normalizedRotation(ref.storedRotation()), rect);
}

// Poppler sets up colour-management state that every document shares the
// first time a page is read or drawn, without a lock: the first pages read
// on several threads at once, each from a document of its own, could free
// that state under each other (a double free). A page of a blank document
// is read and drawn here, once a process, before any document is opened for
// the renderer. The blank document is kept: poppler builds its global
// settings (scanning its encoding and CMap folders) when the first document
// is made and drops them with the last one, so without it every document
// opened after the others were closed would build them again.
void preparePoppler()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        std::string pdf = "%PDF-1.4\n";
        std::vector<std::size_t> offsets;
        for (const char* object : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] >>"}) {
            offsets.push_back(pdf.size());
            pdf += std::to_string(offsets.size()) + " 0 obj " + object + " endobj\n";
        }
        const std::size_t xref = pdf.size();
        pdf += "xref\n0 4\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            pdf += entry;
        }
        pdf += "trailer << /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
        if (PopplerDocument* blank = poppler_document_new_from_bytes(bytes, nullptr, nullptr)) {
            if (PopplerPage* page = poppler_document_get_page(blank, 0)) {
                g_free(poppler_page_get_text(page));
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
                cairo_t* cairo = cairo_create(surface);
                poppler_page_render(page, cairo);
                cairo_destroy(cairo);
                cairo_surface_destroy(surface);
                g_object_unref(page);
            }
            static PopplerDocument* const kept = blank;  // for the process
            (void)kept;
        }
        g_bytes_unref(bytes);
    });
}

PopplerDocument* PopplerState::document(DocumentState& state, const PageRef& page)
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

PopplerDocument* PopplerState::asRead(DocumentState& state)
{
    if (poppler)
        return poppler;
    preparePoppler();
    GError* error = nullptr;
    // Read through streams that take the render's stop: a stopped read
    // fails, and the renderer ends its work soon after.
    GCancellable* stop = stopHandle();
    const char* unlocking = state.password.empty() ? nullptr : state.password.c_str();
    GFile* source = g_file_new_for_path(std::filesystem::absolute(state.file).c_str());
    GFileInputStream* input = g_file_read(source, stop, &error);
    g_object_unref(source);
    if (input) {
        poppler = poppler_document_new_from_stream(G_INPUT_STREAM(input), -1, unlocking, stop, &error);
        g_object_unref(input);
    }
    if (error)
        g_error_free(error);
    return poppler;
}

PopplerDocument* PopplerState::withMediaBoxes(DocumentState& state)
{
    if (mediaBoxes)
        return mediaBoxes;
    preparePoppler();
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
        std::shared_ptr<Buffer> bytes;
        try {
            QPDFWriter writer(*state.qpdf);
            writer.setOutputMemory();
            writer.setPreserveEncryption(false);
            writer.write();
            bytes = writer.getBufferSharedPointer();
        } catch (...) {
            restore();
            throw;
        }
        restore();
        auto* holder = new std::shared_ptr<Buffer>(bytes);
        GBytes* data = g_bytes_new_with_free_func(bytes->getBuffer(), bytes->getSize(),
                                                  [](gpointer p) { delete static_cast<std::shared_ptr<Buffer>*>(p); }, holder);
        GInputStream* input = newStoppableMemoryStream(data);
        g_bytes_unref(data);
        GError* error = nullptr;
        mediaBoxes = poppler_document_new_from_stream(input, -1, nullptr, stopHandle(), &error);
        g_object_unref(input);
        if (error)
            g_error_free(error);
    } catch (const std::exception&) {
        // The stop handle stays: a render may be watching it.
        if (mediaBoxes)
            g_object_unref(mediaBoxes);
        mediaBoxes = nullptr;
    }
    return mediaBoxes;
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
    const auto lines = withRendererPage(*m_ref, [&](PopplerPage* page) { return pageLines(page, shown); });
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
    const auto lines = withRendererPage(*m_ref, [&](PopplerPage* page) { return pageLines(page, shown); });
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
            const PopplerRectangle& r = g.box;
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
            rightToLeft = rightToLeft || textlines::GlyphLine::isRightToLeftLetter(g_utf8_get_char(g.utf8.c_str()));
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
    if (auto lines = withRendererPage(*m_ref, [&](PopplerPage* page) { return pageLines(page, shown); }))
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
    const PopplerRectangle area = rendererRectFromPageRect(m_media, m_rotation, pageRect);
    std::string out;
    for (const auto& line : m_lines->lines) {
        std::string kept;
        for (const auto& g : line.glyphs) {
            const PopplerRectangle& r = g.box;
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
    const PopplerRectangle area = rendererRectFromPageRect(*m_ref, region);
    const double areaW = area.x2 - area.x1, areaH = area.y2 - area.y1;
    if (!(areaW > 0) || !(areaH > 0))
        return std::nullopt;
    const double sx = pixelWidth / areaW, sy = pixelHeight / areaH;
    return withRendererPage(*m_ref, [&](PopplerPage* page) {
            return renderOverWhite(page, pixelWidth, pixelHeight, {sx, 0, 0, sy, -area.x1 * sx, -area.y1 * sy});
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
    // The renderer draws the upright page with its origin top-left. Page
    // space to that space, inverted, then page space to the bitmap.
    const AffineTransform toUpright = pageToDisplayTransform(rotation, media).then({1, 0, 0, -1, 0, shown.height});
    const std::optional<AffineTransform> inverse = toUpright.inverted();
    if (!inverse)
        return std::nullopt;
    const AffineTransform& fromUpright = *inverse;
    const double sx = pixelWidth / region.width, sy = pixelHeight / region.height;
    const AffineTransform toBitmap{sx, 0, 0, -sy, -region.x * sx, (region.y + region.height) * sy};
    const AffineTransform m = fromUpright.then(toBitmap);

    return withRendererPage(*m_ref, [&](PopplerPage* page) {
            return renderOverWhite(page, pixelWidth, pixelHeight, {m.a, m.b, m.c, m.d, m.tx, m.ty});
        })
        .value_or(std::nullopt);
}

Page::CharacterLayer Page::characters() const
{
    const Rect media = m_ref->mediaBox();
    const int rotation = normalizedRotation(m_ref->storedRotation());
    auto layer = withRendererPage(*m_ref, 
        [&](PopplerPage* page) { return textlines::characterLayer(page, media, rotation); });
    if (!layer)
        return {};
    return std::move(*layer);
}

}  // namespace quillo::pdfdoc
