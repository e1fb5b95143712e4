#include "platform/pdf/RendererModule.h"

#include "platform/pdf/Document.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
namespace {

namespace fx = test::pdf;

// Whether the renderer module is mapped into this process (this program
// links the renderer's text layer for its own tests, so Poppler itself is).
bool rendererMapped() { return test::isMappedHere(QUILLO_PDF_RENDERER_FILE_NAME); }

// What a use of a document does with the renderer, each in a process of its
// own so that nothing is loaded before it: reading and rewriting the
// document's objects never loads it; drawing a page or reading its text
// layer loads it and gives the page's picture or text; a preload loads it
// ahead of the first draw.
TEST(RendererModule, loadsAtTheFirstPageDrawnOrTextLayerRead)
{
    struct Case {
        const char* name;
        // False when the use did not give what it should.
        std::function<bool(Document&, const std::filesystem::path& folder)> use;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"the objects read and written",
         [](Document& document, const std::filesystem::path& folder) {
             const auto page = document.page(0);
             return document.pageCount() == 1 && page && page->bounds(Box::media).width == 612
                 && page->annotations().empty() && document.write(folder / "copy.pdf");
         },
         false},
        {"a page drawn",
         [](Document& document, const std::filesystem::path&) {
             const auto picture = document.page(0)->thumbnail(Box::media, 61, 79);
             return picture && picture->width == 61 && picture->height == 79;
         },
         true},
        {"a page's text read",
         [](Document& document, const std::filesystem::path&) {
             return document.page(0)->text().find("Harbour") != std::string::npos;
         },
         true},
        {"a preload before anything is drawn",
         [](Document& document, const std::filesystem::path&) {
             renderer::preload();
             return renderer::module() != nullptr && document.pageCount() == 1;
         },
         true},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, nothing loaded before
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                test::TestHome home;
                const auto file = home.path() / "page.pdf";
                fx::writeTextPDF(file, {fx::FixturePage("Harbour lights at dusk")});
                const auto document = Document::open(file);
                if (!document || rendererMapped() || renderer::isLoaded())
                    std::_Exit(3);
                if (!c.use(*document, home.path()))
                    std::_Exit(2);
                std::_Exit(renderer::isLoaded() == c.loads && rendererMapped() == c.loads ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace quillo::pdfdoc
