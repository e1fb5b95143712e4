// Feeds arbitrary bytes, as a file, to extraction's page loop with the
// renderer's text layer: the content-stream interpreter, fonts, character
// maps, forms and annotations, the text layer's lines and characters, the
// character repairs, the census and the page description. Any answer but a
// crash is fine.
//
// The document layer's own reading of the file (qpdf's objects behind the
// pages) has its own target (pdf_document_fuzzer). Its part in extraction is
// a page's media box and rotation, read here from the same objects the
// interpreter reads.

#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/extraction/MuRaw.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/TextLines.h"

#include <poppler.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& inputFile()
{
    static const std::filesystem::path file = [] {
        std::string name = (std::filesystem::temp_directory_path() / "quillo-extract-fuzz-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd >= 0)
            close(fd);
        return std::filesystem::path(name);
    }();
    return file;
}

// The page's media box as the document layer reads it: four numbers, else a
// letter page.
quillo::graphics::Rect mediaBoxOf(const quillo::pdfcontent::Object& page)
{
    const auto box = page.key("MediaBox");
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = box.at(i).number();
        if (box.size() != 4 || !n)
            return {0, 0, 612, 792};
        v[i] = *n;
    }
    return quillo::graphics::Rect{v[0], v[1], v[2] - v[0], v[3] - v[1]}.standardized();
}

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& file = inputFile();
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    using namespace quillo;
    const auto content = pdfcontent::ContentFile::open(file);
    if (!content)
        return 0;
    GBytes* bytes = g_bytes_new(data, size);
    std::unique_ptr<PopplerDocument, GObjectDeleter> renderer(poppler_document_new_from_bytes(bytes, nullptr, nullptr));
    g_bytes_unref(bytes);
    const int rendered = renderer ? poppler_document_get_n_pages(renderer.get()) : 0;
    const auto document = convert::PDFExtractor::extractPages(file, content->pageCount(), [&](int index)
                                                                  -> std::optional<convert::PDFExtractor::PageText> {
        if (index >= rendered)
            return std::nullopt;
        std::unique_ptr<PopplerPage, GObjectDeleter> page(poppler_document_get_page(renderer.get(), index));
        if (!page)
            return std::nullopt;
        const auto object = content->page(index);
        const auto media = mediaBoxOf(object);
        const int rotation = pdfdoc::normalizedRotation(static_cast<int>(object.key("Rotate").integer().value_or(0) % 360));
        auto layer = pdfdoc::textlines::characterLayer(page.get(), media, rotation);
        return convert::PDFExtractor::PageText{media, std::move(layer.text), std::move(layer.boxes)};
    });
    for (const auto& page : document.pages)
        (void)convert::MuRaw::json(convert::MuRaw::lines(page, std::vector<convert::MuRaw::LinkArea>{}));
    (void)document.profile().productionQuality();
    return 0;
}
