#pragma once

// For the document layer's own code: between the documents' objects and the
// renderer. Pages are drawn and their text layers read by Poppler's core,
// whose libraries (fonts, colour management, picture codecs, signatures:
// some twenty) a program maps only once it draws or reads a page's text
// layer. They live in a module of their own (libquillo_pdf_renderer), loaded
// by the first such call (see renderer::module) or ahead of it
// (renderer::preload).

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/RenderWatch.h"
#include "platform/pdf/TextLines.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdfdoc::renderer {

// A region of page space, as the renderer takes it: its corners.
struct Region {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One document open in the renderer. Every read of its bytes fails once its
// stop is set, so that a stopped render ends soon after. Used by one thread
// at a time.
class Document {
public:
    virtual ~Document() = default;
    virtual int pageCount() = 0;
    // Page `number` (from 1) drawn over opaque white paper into an image of
    // the given size: `region` fills the image, turned by `rotation` (0, 90,
    // 180 or 270 degrees clockwise), clipped to the page's crop box, its
    // annotations drawn as a screen shows them.
    virtual std::optional<imaging::Image> render(int number, const Region& region, int rotation, int pixelWidth,
                                                 int pixelHeight) = 0;
    // The page's text layer in lines (textlines::pageLines); `shown` is the
    // page's upright size.
    virtual std::optional<std::vector<textlines::GlyphLine>> lines(int number, Size shown) = 0;
    // The page's characters (textlines::characterLayer).
    virtual std::optional<Page::CharacterLayer> characters(int number, const Rect& media, int rotation) = 0;
};

// Where a document's bytes are: a file, or bytes in memory kept alive by
// `owner`.
struct Bytes {
    std::filesystem::path file;
    std::shared_ptr<const void> owner;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

inline constexpr int kInterfaceVersion = 1;
// The module's one exported symbol, of type EntryFunction.
inline constexpr const char* kEntryPoint = "quillo_pdf_renderer";

struct Interface {
    // Null when the bytes are no document the renderer reads, or `password`
    // does not unlock it (UTF-8; tried as Latin-1 first when it can be).
    std::unique_ptr<Document> (*open)(const Bytes& bytes, std::shared_ptr<RenderStop> stop, const std::string& password);
};

// The module's interface for that version; null for another.
using EntryFunction = const Interface* (*)(int interfaceVersion);

// The module, loaded at the first call and kept for the process; null when
// it cannot be loaded (nothing is drawn then, and no text layer read).
const Interface* module();
// Starts loading the module on a thread of its own, for a program that will
// draw a page soon: module() then waits for that load instead of starting
// one. Does nothing once the module is loaded or loading.
void preload();
// Whether the module has been loaded in this process.
bool isLoaded();

}  // namespace quillo::pdfdoc::renderer
