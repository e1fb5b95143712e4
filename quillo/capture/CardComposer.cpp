/*
 * Works out where card photos go on sheets of paper and writes those sheets as a PDF. Millimetre
 * settings first become a page geometry in points, then each photo's size becomes a card size, and
 * the card sizes are stacked into pages of rectangles. The free layout function and the composer's
 * coroutine run through the same steps, so both place equal sizes alike. The composer decodes
 * photos only to learn their sizes, and it works on its own serial executor.
 */
#include "quillo/capture/CardComposer.h"

#include "platform/imaging/Image.h"
#include "quillo/capture/PhotoSheet.h"
#include "quillo/pdf/engine/PDFEngineError.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quillo::capture {

namespace {

constexpr double kCornerRadius = 6;
constexpr double kOutlineWidth = 0.5;
constexpr double kOutlineGrey = 0.75;

// Every length is in points. A geometry returned by sheetGeometry has usable sides above zero,
// which the scaling in cardSize relies on.
struct SheetGeometry {
    double width = 0, height = 0;  // the page
    double gap = 0, margin = 0;
    double usableWidth = 0, usableHeight = 0;
};

// Nothing can be placed when the margin eats the page or a length is not a
// sensible number; that is refused rather than drawn off the sheet.
std::optional<SheetGeometry> sheetGeometry(PaperSize paper, double spacing, double margin)
{
    // NaN compares false with everything, so the sign tests alone would let it through to the page
    // arithmetic.
    if (!std::isfinite(spacing) || !std::isfinite(margin) || spacing < 0 || margin < 0)
        return std::nullopt;
    const SizeF page = pointSize(paper);
    SheetGeometry g;
    g.width = page.width;
    g.height = page.height;
    g.gap = spacing * kPointsPerMillimetre;
    g.margin = margin * kPointsPerMillimetre;
    g.usableWidth = g.width - 2 * g.margin;
    g.usableHeight = g.height - 2 * g.margin;
    if (g.usableWidth <= 0 || g.usableHeight <= 0)
        return std::nullopt;
    return g;
}

SizeF cardSize(SizeF image, CardTemplate card, const SheetGeometry& g)
{
    const auto physical = physicalSize(card);
    // Without a physical size the card takes the full usable width and keeps the photo's
    // proportions: 1000 × 500 pixels on 400 usable points gives 400 × 200. The lower bound of 1
    // avoids a division by zero.
    if (!physical)
        return {g.usableWidth, g.usableWidth * image.height / std::max(image.width, 1.0)};
    double w = physical->width * kPointsPerMillimetre;
    double h = physical->height * kPointsPerMillimetre;
    // A photo held upright turns a landscape card, so 85.6 × 54 mm is placed as 54 × 85.6. A
    // format that is already portrait, such as the certificate, fails the second test and stays as
    // it is.
    if (image.width < image.height && h < w)
        std::swap(w, h);
    // This comes after the swap so that the width tested is the one placed. One factor for both
    // sides keeps the card's proportions.
    if (w > g.usableWidth) {
        const double factor = g.usableWidth / w;
        w *= factor;
        h *= factor;
    }
    return {w, h};
}

std::vector<std::vector<graphics::Rect>> layout(const std::vector<SizeF>& imageSizes, CardTemplate card,
                                                const SheetGeometry& g)
{
    std::vector<std::vector<SizeF>> pages;
    double used = 0;
    for (const SizeF& image : imageSizes) {
        const SizeF size = cardSize(image, card, g);
        // With 700 usable points, a gap of 20 and cards 300 high, the second card ends at 620 and
        // fits, while the third would need 940 and opens a new page. The gap counts only between
        // cards, never before the first.
        if (pages.empty() || (!pages.back().empty() && used + g.gap + size.height > g.usableHeight)) {
            pages.emplace_back();
            used = 0;
        }
        if (!pages.back().empty())
            used += g.gap;
        used += size.height;
        pages.back().push_back(size);
    }

    std::vector<std::vector<graphics::Rect>> placed;
    placed.reserve(pages.size());
    for (const auto& page : pages) {
        // A page is created only when a card is about to be put on it, so its size is at least one
        // and the unsigned subtraction cannot wrap.
        double stack = g.gap * static_cast<double>(page.size() - 1);
        for (const SizeF& size : page)
            stack += size.height;
        // A stack of 620 in 700 usable points starts 40 below the margin. The clamp makes a stack
        // taller than the usable height start at the margin instead of above it.
        double y = g.margin + std::max((g.usableHeight - stack) / 2, 0.0);
        auto& rects = placed.emplace_back();
        for (const SizeF& size : page) {
            rects.push_back({(g.width - size.width) / 2, y, size.width, size.height});
            y += size.height + g.gap;
        }
    }
    return placed;
}

}  // namespace

std::vector<std::vector<graphics::Rect>> cardSheetLayout(const std::vector<SizeF>& imageSizes, CardTemplate card,
                                                         PaperSize paper, double spacing, double margin)
{
    const auto g = sheetGeometry(paper, spacing, margin);
    if (!g)
        return {};
    return layout(imageSizes, card, *g);
}

CardComposer::CardComposer(storage::FileStore store) : m_store(std::move(store)) {}

CardComposer& CardComposer::shared()
{
    static CardComposer composer(storage::FileStore::shared());
    return composer;
}

concurrency::Task<std::filesystem::path> CardComposer::composeSheet(std::vector<std::vector<std::uint8_t>> images,
                                                                    CardTemplate card, PaperSize paper,
                                                                    std::string name, double spacing, double margin)
{
    co_await concurrency::on(m_executor);
    if (images.empty())
        throw pdf::PDFEngineFailure::noInputProvided();
    const auto geometry = sheetGeometry(paper, spacing, margin);
    if (!geometry)
        throw pdf::PDFEngineFailure::noInputProvided();

    // Only what decodes in full is placed; its upright size sets the card's
    // proportions. The pixels are not kept: the data itself is drawn, so that
    // JPEG photos go into the file as they are.
    std::vector<const std::vector<std::uint8_t>*> readable;
    // Grows in step with the readable list, so one index means the same photo in both. The
    // pointers there refer to the by-value parameter, which lives in the coroutine's frame until
    // it ends.
    std::vector<SizeF> sizes;
    for (const auto& data : images) {
        const auto image = imaging::decode(data);
        if (!image || image->isEmpty())
            continue;
        readable.push_back(&data);
        sizes.push_back({static_cast<double>(image->width), static_cast<double>(image->height)});
    }
    if (readable.empty())
        throw pdf::PDFEngineFailure(pdf::PDFEngineError::unreadableImage, "/");

    const auto placements = layout(sizes, card, *geometry);
    const std::filesystem::path location = m_store.temporaryURL(name, "pdf");
    const graphics::Size pageSize{geometry->width, geometry->height};
    std::vector<PhotoSheetPage> pages;
    // Runs on across pages without being reset. The layout yields one rectangle per size in the
    // order given, so this index pairs each rectangle with its photo.
    std::size_t next = 0;
    for (const auto& rects : placements) {
        auto& page = pages.emplace_back(PhotoSheetPage{pageSize, {}});
        for (const graphics::Rect& rect : rects)
            page.photos.push_back({*readable[next++], rect, rect});
    }
    writePhotoSheets(location, pages, {kCornerRadius, kOutlineWidth, kOutlineGrey});
    co_return location;
}

}  // namespace quillo::capture
