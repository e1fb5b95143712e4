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

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

void ignoreMessage(ErrorCategory, Goffset, const char*) { }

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
    static const GlobalParamsIniter settings(ignoreMessage);
    std::vector<char> bytes(data, data + size);
    PDFDoc renderer(new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
    const int rendered = renderer.isOk() ? renderer.getNumPages() : 0;
    const auto document = convert::PDFExtractor::extractPages(file, content->pageCount(), [&](int index)
                                                                  -> std::optional<convert::PDFExtractor::PageText> {
        if (index >= rendered)
            return std::nullopt;
        ::Page* page = renderer.getPage(index + 1);
        if (!page)
            return std::nullopt;
        const auto object = content->page(index);
        const auto media = mediaBoxOf(object);
        const int rotation = pdfdoc::normalizedRotation(static_cast<int>(object.key("Rotate").integer().value_or(0) % 360));
        auto layer = pdfdoc::textlines::characterLayer(*pdfdoc::textlines::readTextPage(*page), media, rotation);
        return convert::PDFExtractor::PageText{media, std::move(layer.text), std::move(layer.boxes)};
    });
    for (const auto& page : document.pages)
        (void)convert::MuRaw::json(convert::MuRaw::lines(page, std::vector<convert::MuRaw::LinkArea>{}));
    (void)document.profile().productionQuality();
    return 0;
}
