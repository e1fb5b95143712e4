#include "QuilloConvert/docx/DocxWriter.h"

#include "QuilloConvert/docx/HybridDocument.h"
#include "QuilloConvert/port/PortDocxMaker.h"

namespace quillo::convert::DocxWriter {

// The layout engines this build links, bound here and nowhere else: an
// engine's library sets its member and joins quillo_convert_docx_writer's
// dependencies.
const Engines& installedEngines()
{
    static const Engines engines{
        .hybrid = [](const HybridInput& in, BodyOut& out) { hybridDocument(out, in); },
        .port =
            [](const PortInput& in, BodyOut& out) {
                const PageProgress onPage = in.onPage ? *in.onPage : PageProgress{};
                if (in.stream)
                    PortDocxMaker::streamedDocument(out, *in.stream, in.detectRTL, onPage, pageHelpers(in.stream->count));
                else
                    PortDocxMaker::document(out, in.document, in.detectRTL, in.images, onPage,
                                            pageHelpers(in.document.pages.size()));
            },
    };
    return engines;
}

}  // namespace quillo::convert::DocxWriter
