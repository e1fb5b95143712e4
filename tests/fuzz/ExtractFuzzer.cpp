// Feeds arbitrary bytes, as a file, to the page loop of extraction: the
// content-stream interpreter, fonts, character maps, forms and annotations,
// the character repairs, the census and the page description. The text layer
// is the glyphs' own text at their boxes, so the repairs see what the file
// drew. Any answer but a crash is fine.

#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/extraction/MuRaw.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "platform/pdf/ContentStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& file = inputFile();
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    using namespace quillo::convert;
    const auto content = quillo::pdfcontent::ContentFile::open(file);
    if (!content)
        return 0;
    // First pass: the glyphs of each page become its text layer.
    const auto drawn = PDFExtractor::extractPages(file, content->pageCount(), [](int) {
        return PDFExtractor::PageText{{0, 0, 612, 792}, {}, {}};
    });
    const auto document = PDFExtractor::extractPages(file, content->pageCount(), [&](int index) {
        PDFExtractor::PageText text{{0, 0, 612, 792}, {}, {}};
        for (const auto& page : drawn.pages) {
            if (page.index != index)
                continue;
            for (const auto& g : page.glyphs) {
                text.text += g.text.value_or("?");
                text.boxes.push_back({g.origin.x, g.origin.y, g.end.x - g.origin.x, g.size});
            }
        }
        return std::optional(text);
    });
    for (const auto& page : document.pages)
        (void)MuRaw::json(MuRaw::lines(page, std::vector<MuRaw::LinkArea>{}));
    (void)document.profile().productionQuality();
    return 0;
}
