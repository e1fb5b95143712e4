// Paper size fitting: every page redrawn on a sheet of a chosen size.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "quillo/pdf/engine/PDFGeometry.h"

#include <cmath>

namespace quillo::pdf {

namespace {

struct FitRow {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
};

constexpr FitRow kFits[] = {
    {"fit", "Fit", "Whole page, with margins where the shapes differ."},
    {"fill", "Fill", "Fills the sheet; edges may be cropped."},
    {"center", "Centre", "Keeps the original size, centred."},
};

const FitRow& row(PaperFit fit) { return kFits[static_cast<std::size_t>(fit)]; }

}  // namespace

std::string_view rawValue(PaperFit fit) { return row(fit).raw; }
std::string_view title(PaperFit fit) { return row(fit).title; }
std::string_view detail(PaperFit fit) { return row(fit).detail; }

std::optional<PaperFit> paperFitFromRawValue(std::string_view raw)
{
    for (const PaperFit fit : kAllPaperFits)
        if (row(fit).raw == raw)
            return fit;
    return std::nullopt;
}

PDFEngine::PaperPlacement PDFEngine::paperPlacement(graphics::Size shown, PaperSize size, PaperFit fit, double margin)
{
    const graphics::Size portrait = pointSize(size);
    // The sheet takes the page's orientation; a square page gets a portrait sheet.
    const graphics::Size sheet = shown.height < shown.width ? graphics::Size{portrait.height, portrait.width}
                                                            : portrait;
    const graphics::Rect content = graphics::Rect{0, 0, sheet.width, sheet.height}.insetBy(margin, margin);
    double scale = 1;
    if (fit != PaperFit::center) {
        const double sx = content.width / shown.width, sy = content.height / shown.height;
        scale = fit == PaperFit::fit ? std::min(sx, sy) : std::max(sx, sy);
    }
    const double tw = shown.width * scale, th = shown.height * scale;
    // Centred on the content box.
    return {sheet, {content.midX() - tw / 2, content.midY() - th / 2, tw, th}};
}

Task<std::filesystem::path> PDFEngine::fitToPaper(std::filesystem::path file, PaperSize size, PaperFit fit,
                                                  double margin, std::string outputName,
                                                  std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const graphics::Size portrait = pointSize(size);
    // A margin of half the sheet or more leaves no content box: the scale
    // would be zero or negative and the page mirrored. A negative margin
    // counts as none.
    if (std::isnan(margin) || margin * 2 >= std::min(portrait.width, portrait.height))
        throw PDFEngineFailure::noInputProvided();
    margin = std::max(margin, 0.0);

    const auto document = openDocument(file, password);
    const int count = document->pageCount();
    const auto output = pdfdoc::Document::create();
    for (int i = 0; i < count; ++i) {
        co_await concurrency::checkCancellation();
        const auto page = document->page(i);
        if (page) {
            const graphics::Size shown = PDFGeometry::displaySize(*page);
            if (shown.width > 0 && shown.height > 0 && std::isfinite(shown.width) && std::isfinite(shown.height)) {
                const auto [sheet, placed] = paperPlacement(shown, size, fit, margin);
                const double scale = placed.width / shown.width;
                // In the sheet's own space (y up); what lies beyond the sheet
                // is cut off by its media box.
                const double left = placed.x;
                const double bottom = sheet.height - placed.maxY();
                const pdfdoc::PageLayer layers[] = {
                    {*page, graphics::AffineTransform::scaling(scale, scale).then(
                                graphics::AffineTransform::translation(left, bottom))}};
                output->insertComposedPage(output->pageCount(), sheet, layers);
            }
        }
        concurrency::report(progress, double(i + 1) / double(count) * 0.95);
    }
    // The same document on other paper: its information stays.
    output->keepInformationOf(*document);
    co_return writePages(*output, *document, file, password, outputName, progress);
}

}  // namespace quillo::pdf
