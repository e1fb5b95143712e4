// The renderer's side of documents and pages: pictures of pages and the
// text on them, through Poppler's core (its Splash rasteriser and its text
// layer). Kept apart from the objects' side so that programs that only
// rearrange pages never load the renderer.

#include "platform/pdf/Document.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/RenderLimits.h"
#include "platform/pdf/RenderWatch.h"
#include "platform/pdf/TextLines.h"

#include <Annot.h>
#include <Gfx.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

// Where a renderer document's bytes come from: a file read at offsets, or
// bytes in memory.
class RendererBytes {
public:
    virtual ~RendererBytes() = default;
    Goffset size() const { return m_size; }
    // The bytes from `at` on, at most `room` of them: pointed to where they
    // are in memory, else read into `into`. Their count, 0 at the end or
    // where the read failed.
    virtual std::size_t read(Goffset at, unsigned char* into, std::size_t room, const unsigned char*& bytes) = 0;
    // Whether `read` needs room of its own to read into.
    virtual bool readsIntoRoom() const = 0;

protected:
    Goffset m_size = 0;
};

class FileBytes final : public RendererBytes {
public:
    explicit FileBytes(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info {};
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0)
            m_size = info.st_size;
    }
    ~FileBytes() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    std::size_t read(Goffset at, unsigned char* into, std::size_t room, const unsigned char*& bytes) override
    {
        std::size_t got = 0;
        while (got < room) {
            const ssize_t n = ::pread(m_fd, into + got, room - got, static_cast<off_t>(at) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes = into;
        return got;
    }
    bool readsIntoRoom() const override { return true; }

private:
    int m_fd;
};

class MemoryBytes final : public RendererBytes {
public:
    MemoryBytes(std::shared_ptr<const void> owner, const unsigned char* data, std::size_t size)
        : m_owner(std::move(owner)), m_data(data)
    {
        m_size = static_cast<Goffset>(size);
    }

    std::size_t read(Goffset at, unsigned char*, std::size_t room, const unsigned char*& bytes) override
    {
        bytes = m_data + at;
        return static_cast<std::size_t>(std::min<Goffset>(static_cast<Goffset>(room), m_size - at));
    }
    bool readsIntoRoom() const override { return false; }

private:
    std::shared_ptr<const void> m_owner;
    const unsigned char* m_data;
};

// The stream the renderer reads a document through, and each of its objects'
// streams: a window on the document's bytes that comes to its end once the
// document's stop is set, so that a stopped render finds nothing more to
// read and ends soon after.
class StoppableStream final : public BaseStream {
public:
    StoppableStream(std::shared_ptr<RendererBytes> bytes, std::shared_ptr<RenderStop> stop, Goffset start, Goffset lengthA,
                    Object&& dictA)
        : BaseStream(std::move(dictA), lengthA), m_bytes(std::move(bytes)), m_stop(std::move(stop)), m_start(start)
    {
        seek(m_start);
    }

    BaseStream* copy() override { return new StoppableStream(m_bytes, m_stop, m_start, length, dict.copy()); }

    Stream* makeSubStream(Goffset start, bool limited, Goffset lengthA, Object&& dictA) override
    {
        const Goffset whole = m_bytes->size();
        start = std::clamp<Goffset>(start, 0, whole);
        const Goffset end = limited && lengthA >= 0 && lengthA <= whole - start ? start + lengthA : whole;
        return new StoppableStream(m_bytes, m_stop, start, end - start, std::move(dictA));
    }

    StreamKind getKind() const override { return strWeird; }
    void reset() override { seek(m_start); }
    void close() override { }
    int getChar() override { return m_next < m_end || fill() ? *m_next++ : EOF; }
    int lookChar() override { return m_next < m_end || fill() ? *m_next : EOF; }
    Goffset getPos() override { return m_windowStart + static_cast<Goffset>(m_next - m_window); }

    void setPos(Goffset pos, int dir = 0) override
    {
        const Goffset at = dir >= 0 ? pos : m_start + length - pos;
        seek(std::clamp<Goffset>(at, m_start, m_start + length));
    }

    Goffset getStart() override { return m_start; }

    void moveStart(Goffset delta) override
    {
        m_start += delta;
        length -= delta;
        seek(m_start);
    }

    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    static constexpr std::size_t kWindow = 16 * 1024;

    void seek(Goffset at)
    {
        m_windowStart = at;
        m_window = m_next = m_end = nullptr;
    }

    bool fill()
    {
        const Goffset at = getPos();
        const Goffset end = std::min(m_start + length, m_bytes->size());
        if (at >= end || m_stop->isSet())
            return false;
        const auto room = static_cast<std::size_t>(std::min<Goffset>(static_cast<Goffset>(kWindow), end - at));
        if (m_bytes->readsIntoRoom() && !m_room)
            m_room = std::make_unique<unsigned char[]>(kWindow);
        const unsigned char* bytes = nullptr;
        const std::size_t got = m_bytes->read(at, m_room.get(), room, bytes);
        if (got == 0)
            return false;
        m_windowStart = at;
        m_window = m_next = bytes;
        m_end = bytes + got;
        return true;
    }

    bool hasGetChars() override { return true; }

    int getChars(int count, unsigned char* into) override
    {
        int n = 0;
        while (n < count && (m_next < m_end || fill())) {
            const int part = static_cast<int>(std::min<std::ptrdiff_t>(m_end - m_next, count - n));
            std::memcpy(into + n, m_next, static_cast<std::size_t>(part));
            m_next += part;
            n += part;
        }
        return n;
    }

    std::shared_ptr<RendererBytes> m_bytes;
    std::shared_ptr<RenderStop> m_stop;
    Goffset m_start;
    Goffset m_windowStart = 0;
    const unsigned char* m_window = nullptr;
    const unsigned char* m_next = nullptr;
    const unsigned char* m_end = nullptr;
    std::unique_ptr<unsigned char[]> m_room;  // for bytes read from a file
};

bool stopIsSet(void* stop) { return static_cast<const RenderStop*>(stop)->isSet(); }

// A renderer document and what draws its pages: the rasteriser keeps the
// fonts it made for one page for the next.
struct RendererDocument {
    std::unique_ptr<PDFDoc> pdf;
    std::unique_ptr<SplashOutputDev> painter;  // made for the first picture; goes before the document

    SplashOutputDev& rasteriser()
    {
        if (!painter) {
            SplashColor white = {255, 255, 255, 255};
            // Blue, green, red and a fourth byte a pixel: on a little-endian
            // machine the words of an image, once the fourth byte is opaque.
            painter = std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, white, true);
            painter->setFontAntialias(true);
            painter->setVectorAntialias(true);
            painter->setFreeTypeHinting(false, false);
            painter->startDoc(pdf.get());
        }
        return *painter;
    }
};

// A page of a renderer document, with the stop its work watches.
struct RendererPage {
    RendererDocument& document;
    ::Page& page;
    int number;  // from 1
    RenderStop& stop;
};

// The page's text layer, its reading stopped with the page's document.
textlines::TextPagePtr textPageOf(RendererPage& p) { return textlines::readTextPage(p.page, stopIsSet, &p.stop); }

// The page drawn over opaque white paper into a bitmap of the given size:
// `box` (in page space) fills the bitmap, turned by `rotation` (0, 90, 180
// or 270 degrees clockwise), clipped to the page's crop box; annotations
// are drawn as a screen shows them.
std::optional<imaging::Image> renderOverWhite(RendererPage& p, const PDFRectangle& box, int rotation, int pixelWidth,
                                              int pixelHeight)
{
    const bool sideways = rotation == 90 || rotation == 270;
    const double shownWidth = sideways ? box.y2 - box.y1 : box.x2 - box.x1;
    const double shownHeight = sideways ? box.x2 - box.x1 : box.y2 - box.y1;
    if (!(shownWidth > 0) || !(shownHeight > 0))
        return std::nullopt;
    SplashOutputDev& painter = p.document.rasteriser();
    {
        // Drawn as a page is displayed; the bitmap is laid over the paper
        // as the drawing ends.
        Gfx gfx(p.document.pdf.get(), &painter, p.number, p.page.getResourceDict(), 72.0 * pixelWidth / shownWidth,
                72.0 * pixelHeight / shownHeight, &box, p.page.getCropBox(), rotation, stopIsSet, &p.stop);
        Object contents = p.page.getContents();
        if (!contents.isNull()) {
            gfx.saveState();
            gfx.display(&contents);
            gfx.restoreState();
        } else {
            painter.dump();
        }
        if (Annots* annotations = p.page.getAnnots(); annotations && !annotations->getAnnots().empty()) {
            for (Annot* annotation : annotations->getAnnots())
                annotation->draw(&gfx, false);
            painter.dump();
        }
    }
    const std::unique_ptr<SplashBitmap> bitmap(painter.takeBitmap());
    if (!bitmap || bitmap->getMode() != splashModeXBGR8)
        return std::nullopt;
    imaging::Image image(pixelWidth, pixelHeight);  // white where the bitmap falls short
    const int width = std::min(pixelWidth, bitmap->getWidth()), height = std::min(pixelHeight, bitmap->getHeight());
    const unsigned char* rows = bitmap->getDataPtr();
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = rows + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize();
        std::uint32_t* to = &image.at(0, y);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(to, from, std::size_t(width) * 4);
            for (int x = 0; x < width; ++x)
                to[x] |= 0xFF000000u;
        } else {
            for (int x = 0; x < width; ++x, from += 4)
                to[x] = 0xFF000000u | std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
        }
    }
    return image;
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
    std::optional<RendererDocument> asReadDocument;      // the file as read
    std::optional<RendererDocument> mediaBoxesDocument;  // the copy

    // The document to draw `page` from; null when it cannot be read.
    RendererDocument* document(DocumentState& state, const PageRef& page);

private:
    RendererDocument* asRead(DocumentState& state);
    RendererDocument* withMediaBoxes(DocumentState& state);
};

RendererDocuments& rendererOf(DocumentState& state)
{
    if (!state.rendering)
        state.rendering = std::make_unique<RendererDocuments>();
    return static_cast<RendererDocuments&>(*state.rendering);
}

// What `work` makes of the renderer's page, watched by a RenderWatch
// from the bounds check on; absent when the page is beyond the render
// bounds, has no renderer page, or the work was stopped. A render that was
// stopped at any point, whatever step it then failed or finished, drops the
// renderer (the stop stays set on the renderer document's reads, and its
// parsed state may miss what it could not read); a page that ran out of
// time is not tried again.
template <class Work>
auto withRendererPage(const PageRef& ref, Work&& work) -> std::optional<std::invoke_result_t<Work, RendererPage&>>
{
    using Result = std::optional<std::invoke_result_t<Work, RendererPage&>>;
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
        RendererDocument* doc = renderer.document(*document, ref);
        const int i = ref.index();
        if (watch.stopped() || !doc || i < 0 || i >= doc->pdf->getNumPages())
            return std::nullopt;
        ::Page* page = doc->pdf->getPage(i + 1);
        if (!page)
            return std::nullopt;
        RendererPage rendererPage{*doc, *page, i + 1, *stop};
        return work(rendererPage);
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

// The renderer's messages about damaged files go nowhere: a page that cannot
// be read comes back without a picture or text.
void ignoreMessage(ErrorCategory, Goffset, const char*) { }

// A renderer document read through `bytes`, unlocked with `password` if it
// takes one; null when it cannot be read.
std::unique_ptr<PDFDoc> openRendererDocument(std::shared_ptr<RendererBytes> bytes, const std::shared_ptr<RenderStop>& stop,
                                             const std::string& password)
{
    const auto open = [&](const std::optional<GooString>& unlocking) {
        auto* stream = new StoppableStream(bytes, stop, 0, bytes->size(), Object(objNull));
        return std::make_unique<PDFDoc>(stream, unlocking, unlocking);  // owns the stream
    };
    if (password.empty()) {
        auto doc = open(std::nullopt);
        return doc->isOk() ? std::move(doc) : nullptr;
    }
    // Passwords of the older encryptions are Latin-1; those of AES-256 are
    // UTF-8. A password of Latin-1 characters alone is tried as Latin-1
    // first.
    std::optional<std::string> latin1 = std::string();
    for (const char32_t c : foundation::unicode::decodeUtf8(password)) {
        if (c > 0xFF) {
            latin1.reset();
            break;
        }
        latin1->push_back(static_cast<char>(c));
    }
    if (latin1 && *latin1 != password) {
        auto doc = open(GooString(*latin1));
        if (doc->isOk() || doc->getErrorCode() != errEncrypted)
            return doc->isOk() ? std::move(doc) : nullptr;
    }
    auto doc = open(GooString(password));
    return doc->isOk() ? std::move(doc) : nullptr;
}

// Poppler's global settings are made once a process (they read its encoding
// and CMap folders) and kept for it. Poppler also sets up colour-management
// state that every document shares the first time a page is read or drawn,
// without a lock: the first pages read on several threads at once, each from
// a document of its own, could free that state under each other (a double
// free). A page of a blank document is read and drawn here, once a process,
// before any document is opened for the renderer.
void preparePoppler()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        static const GlobalParamsIniter* const settings = new GlobalParamsIniter(ignoreMessage);  // for the process
        (void)settings;
        setErrorCallback(ignoreMessage);
        auto pdf = std::make_shared<std::string>("%PDF-1.4\n");
        std::vector<std::size_t> offsets;
        for (const char* object : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] >>"}) {
            offsets.push_back(pdf->size());
            *pdf += std::to_string(offsets.size()) + " 0 obj " + object + " endobj\n";
        }
        const std::size_t xref = pdf->size();
        *pdf += "xref\n0 4\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            *pdf += entry;
        }
        *pdf += "trailer << /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        auto bytes = std::make_shared<MemoryBytes>(pdf, reinterpret_cast<const unsigned char*>(pdf->data()), pdf->size());
        auto stop = std::make_shared<RenderStop>();
        RendererDocument blank{openRendererDocument(bytes, stop, {}), nullptr};
        if (!blank.pdf)
            return;
        if (::Page* page = blank.pdf->getPage(1)) {
            RendererPage blankPage{blank, *page, 1, *stop};
            textPageOf(blankPage);
            renderOverWhite(blankPage, *page->getCropBox(), 0, 8, 8);
        }
    });
}

RendererDocument* RendererDocuments::document(DocumentState& state, const PageRef& page)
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

RendererDocument* RendererDocuments::asRead(DocumentState& state)
{
    if (asReadDocument)
        return &*asReadDocument;
    preparePoppler();
    // Read through streams that take the render's stop: once it is set,
    // every read comes to its end, and the renderer ends its work soon after.
    auto file = std::make_shared<FileBytes>(std::filesystem::absolute(state.file));
    if (!file->isOpen())
        return nullptr;
    if (auto pdf = openRendererDocument(std::move(file), renderStop, state.password))
        asReadDocument.emplace(RendererDocument{std::move(pdf), nullptr});
    return asReadDocument ? &*asReadDocument : nullptr;
}

RendererDocument* RendererDocuments::withMediaBoxes(DocumentState& state)
{
    if (mediaBoxesDocument)
        return &*mediaBoxesDocument;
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
        auto bytes = std::make_shared<MemoryBytes>(written, written->getBuffer(), written->getSize());
        if (auto pdf = openRendererDocument(std::move(bytes), renderStop, {}))
            mediaBoxesDocument.emplace(RendererDocument{std::move(pdf), nullptr});
    } catch (const std::exception&) {
        // The stop stays: a render may be watching it.
        mediaBoxesDocument.reset();
    }
    return mediaBoxesDocument ? &*mediaBoxesDocument : nullptr;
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
    const auto lines = withRendererPage(*m_ref, [&](RendererPage& page) { return pageLines(*textPageOf(page), shown); });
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
    const auto lines = withRendererPage(*m_ref, [&](RendererPage& page) { return pageLines(*textPageOf(page), shown); });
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
    if (auto lines = withRendererPage(*m_ref, [&](RendererPage& page) { return pageLines(*textPageOf(page), shown); }))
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
    const PDFRectangle drawn(region.minX(), region.minY(), region.maxX(), region.maxY());
    return withRendererPage(*m_ref, [&](RendererPage& page) {
            return renderOverWhite(page, drawn, rotation, pixelWidth, pixelHeight);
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
    const PDFRectangle drawn(region.minX(), region.minY(), region.maxX(), region.maxY());
    return withRendererPage(*m_ref, [&](RendererPage& page) {
            return renderOverWhite(page, drawn, 0, pixelWidth, pixelHeight);
        })
        .value_or(std::nullopt);
}

Page::CharacterLayer Page::characters() const
{
    const Rect media = m_ref->mediaBox();
    const int rotation = normalizedRotation(m_ref->storedRotation());
    auto layer = withRendererPage(*m_ref, 
        [&](RendererPage& page) { return textlines::characterLayer(*textPageOf(page), media, rotation); });
    if (!layer)
        return {};
    return std::move(*layer);
}

}  // namespace quillo::pdfdoc
