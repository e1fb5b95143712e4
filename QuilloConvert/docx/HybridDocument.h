#pragma once

#include "QuilloConvert/docx/DocxWriter.h"
#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/layout/PageImage.h"
#include "QuilloConvert/layout/TableText.h"

#include <functional>
#include <optional>
#include <vector>

// The hybrid engine: each page analysed (ruled tables, lines, right-to-left
// canvases, side-by-side language columns), its lines grouped into
// label/value runs and prose, and then either handed to the port engine or
// written here from the top down as paragraphs and tables, after its
// pictures, or as floating text over background bands on a canvas page.
// Every page ends with a section of its own size.
namespace quillo::convert::DocxWriter {

// The analysis steps that read a page's rendering, each given the page's
// drawing as recognition sees it. The system's steps are the layout
// analysis; tests put their own in.
struct HybridAnalysis {
    using Lines = std::vector<BilingualPage::ResolvedLine>;
    // The page's ruled tables refilled from recognition, and its canvas lines.
    std::function<TableText::Refilled(std::vector<DetectedTable>, const ExtractedPage&, const PageImage&)> refillTables;
    // The lines of a page written as a canvas; absent for any other page.
    std::function<std::optional<Lines>(const ExtractedPage&, const PageImage&, ProductionQuality)> canvasTable;
    // The page as two side-by-side language columns, or absent.
    std::function<std::optional<BilingualPage::Layout>(const ExtractedPage&, const PageImage&)> bilingualLayout;
    // A page without text read from its recognised words alone, or absent.
    std::function<std::optional<Lines>(const ExtractedPage&, const PageImage&)> imagePageLines;
    // Whether the page is read from its own text layer as it stands (none
    // is refilled when this is empty).
    std::function<bool(const ExtractedPage&, const PageImage&, ProductionQuality)> keepsItsLayer;

    static HybridAnalysis system();
};

// The body of "word/document.xml" and the pictures placed, numbered across
// the document whichever engine wrote a page, written to `out` a page at a
// time. `recognizer` reads the pages'
// renderings when an analysis step asks (the system's when null); a page is
// recognised at most once. Never fails: without the PDF, or a page of it,
// the steps that read the rendering are left out.
//
// Pages are analysed side by side on `helpers` jobs of the shared pool
// besides the caller, each with the PDF opened anew, so with helpers the
// analysis steps and the recogniser are called from several threads at
// once; the pages are written in order on one thread at a time, and the body
// is the same for any number of helpers.
void hybridDocument(BodyOut& out, const HybridInput& input, const HybridAnalysis& analysis,
                    const VisionWords::Recognizer* recognizer = nullptr, unsigned helpers = 0);
// With the system's analysis and recogniser, and pageHelpers helpers.
void hybridDocument(BodyOut& out, const HybridInput& input);

}  // namespace quillo::convert::DocxWriter
