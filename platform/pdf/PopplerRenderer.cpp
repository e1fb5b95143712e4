// The renderer: pictures of pages and their text layers, through Poppler's
// core (its Splash rasteriser and its text layer), built as a module of its
// own (see RendererModule.h) so that a program maps Poppler and the
// libraries under it only once it draws a page or reads its text layer.
// Documents come as bytes; what is read of their objects, and the bounds a
// page must keep to be drawn, are the document layer's (DocumentRendering.cpp).

#include "platform/pdf/RendererModule.h"

#include "platform/foundation/Unicode.h"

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

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace quillo::pdfdoc::renderer {

namespace {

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
    imaging::Image image;  // white where the bitmap falls short
    image.width = pixelWidth;
    image.height = pixelHeight;
    image.pixels.assign(std::size_t(pixelWidth) * std::size_t(pixelHeight), 0xFFFFFFFFu);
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


class PopplerDocument final : public Document {
public:
    PopplerDocument(std::unique_ptr<PDFDoc> pdf, std::shared_ptr<RenderStop> stop)
        : m_document{std::move(pdf), nullptr}, m_stop(std::move(stop))
    {
    }

    int pageCount() override { return m_document.pdf->getNumPages(); }

    std::optional<imaging::Image> render(int number, const Region& region, int rotation, int pixelWidth,
                                         int pixelHeight) override
    {
        return withPage(number, [&](RendererPage& page) {
                   return renderOverWhite(page, PDFRectangle(region.x1, region.y1, region.x2, region.y2), rotation,
                                          pixelWidth, pixelHeight);
               })
            .value_or(std::nullopt);
    }

    std::optional<std::vector<textlines::GlyphLine>> lines(int number, Size shown) override
    {
        return withPage(number, [&](RendererPage& page) { return textlines::pageLines(*textPageOf(page), shown); });
    }

    std::optional<Page::CharacterLayer> characters(int number, const Rect& media, int rotation) override
    {
        return withPage(number,
                        [&](RendererPage& page) { return textlines::characterLayer(*textPageOf(page), media, rotation); });
    }

private:
    template <class Work>
    auto withPage(int number, Work&& work) -> std::optional<std::invoke_result_t<Work, RendererPage&>>
    {
        if (number < 1 || number > m_document.pdf->getNumPages())
            return std::nullopt;
        ::Page* page = m_document.pdf->getPage(number);
        if (!page)
            return std::nullopt;
        RendererPage rendererPage{m_document, *page, number, *m_stop};
        return work(rendererPage);
    }

    RendererDocument m_document;
    std::shared_ptr<RenderStop> m_stop;
};

std::unique_ptr<Document> open(const Bytes& bytes, std::shared_ptr<RenderStop> stop, const std::string& password)
{
    preparePoppler();
    std::shared_ptr<RendererBytes> source;
    if (!bytes.file.empty()) {
        auto file = std::make_shared<FileBytes>(bytes.file);
        if (!file->isOpen())
            return nullptr;
        source = std::move(file);
    } else {
        source = std::make_shared<MemoryBytes>(bytes.owner, bytes.data, bytes.size);
    }
    auto pdf = openRendererDocument(std::move(source), stop, password);
    if (!pdf)
        return nullptr;
    return std::make_unique<PopplerDocument>(std::move(pdf), std::move(stop));
}

}  // namespace

}  // namespace quillo::pdfdoc::renderer

extern "C" __attribute__((visibility("default"))) const quillo::pdfdoc::renderer::Interface*
quillo_pdf_renderer(int interfaceVersion)
{
    static const quillo::pdfdoc::renderer::Interface interface{quillo::pdfdoc::renderer::open};
    return interfaceVersion == quillo::pdfdoc::renderer::kInterfaceVersion ? &interface : nullptr;
}
static_assert(std::is_same_v<decltype(&quillo_pdf_renderer), quillo::pdfdoc::renderer::EntryFunction>);
