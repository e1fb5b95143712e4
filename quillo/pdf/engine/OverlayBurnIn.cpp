// Overlay items burnt into pages, blur items pixelated first.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include "platform/graphics/Canvas.h"
#include "platform/imageproc/RegionFilters.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/overlay/OverlayRenderer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>

namespace quillo::pdf {

namespace {

constexpr double kBlurDPI = 200;

// A page's items made ready to draw, with what its blurs were cut from.
struct PreparedPage {
    std::vector<OverlayItem> items;
    std::vector<bool> fromBlur;  // per item: a picture made from a blur item
    std::optional<imaging::Image> picture;  // the page at kBlurDPI, when it had blur items
    graphics::Size pageSize;

    bool hasBlurPictures() const { return std::find(fromBlur.begin(), fromBlur.end(), true) != fromBlur.end(); }
};

PreparedPage prepare(const std::vector<OverlayItem>& items, const std::filesystem::path& file, int pageIndex,
                     const std::optional<std::string>& password)
{
    PreparedPage out;
    if (std::none_of(items.begin(), items.end(), [](const OverlayItem& item) { return item.isBlur(); })) {
        out.items = items;
        out.fromBlur.assign(items.size(), false);
        return out;
    }
    const auto document = PDFEngine::openDocument(file, password);
    const auto page = document->page(pageIndex);
    if (!page)
        throw PDFEngineFailure::pageIndexOutOfRange(pageIndex, document->pageCount());
    out.pageSize = PDFGeometry::displaySize(*page);
    const auto size = PDFEngine::renderSize(out.pageSize, kBlurDPI);
    if (size)
        out.picture = page->thumbnail(pdfdoc::Box::media, size->width, size->height);
    if (!out.picture || out.picture->isEmpty())
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    out.picture->hasAlpha = false;  // drawn over white
    const double p = out.picture->width, q = out.picture->height;

    for (const auto& item : items) {
        const auto* blur = std::get_if<OverlayItem::Blur>(&item.kind);
        if (!blur) {
            out.items.push_back(item);
            out.fromBlur.push_back(false);
            continue;
        }
        // The item's unrotated box in whole pixels, within the picture.
        const double x1 = std::floor((item.center.x - item.size.width / 2) * p);
        const double y1 = std::floor((item.center.y - item.size.height / 2) * q);
        const double x2 = std::ceil((item.center.x + item.size.width / 2) * p);
        const double y2 = std::ceil((item.center.y + item.size.height / 2) * q);
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            continue;
        const double left = std::max(0.0, x1), top = std::max(0.0, y1);
        const double width = std::min(p, x2) - left, height = std::min(q, y2) - top;
        if (!(width > 2) || !(height > 2))
            continue;
        const imageproc::PixelRect r{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                     static_cast<int>(height)};
        imaging::Image crop = imageproc::cropped(*out.picture, r);
        if (crop.isEmpty())
            continue;
        const double block = std::max(blur->intensity * std::min(width, height), 4.0);
        imageproc::pixelate(crop, {0, 0, crop.width, crop.height}, block, crop.width / 2.0, crop.height / 2.0);
        auto png = imaging::encodePNG(crop);
        if (!png)
            continue;
        OverlayItem picture = item;
        picture.kind = OverlayItem::Image{OverlayItem::ImagePayload(std::move(*png), false)};
        out.items.push_back(std::move(picture));
        out.fromBlur.push_back(true);
    }
    return out;
}

// The corners of an item's box turned about its centre, on a page of `size`
// points: where its picture shows.
std::array<graphics::Point, 4> shownCorners(const OverlayItem& item, graphics::Size size)
{
    const graphics::Rect r = item.frame(size);
    const double angle = item.rotation * std::numbers::pi / 180;
    const double c = std::cos(angle), s = std::sin(angle);
    std::array<graphics::Point, 4> corners;
    const double dx[] = {-1, 1, 1, -1}, dy[] = {-1, -1, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = dx[i] * r.width / 2, y = dy[i] * r.height / 2;
        corners[i] = {r.midX() + x * c - y * s, r.midY() + x * s + y * c};
    }
    return corners;
}

// Whether a turned box and an upright rectangle share some area: no axis of
// either separates them.
bool overlaps(const std::array<graphics::Point, 4>& turned, const graphics::Rect& box)
{
    const std::array<graphics::Point, 4> upright{{{box.minX(), box.minY()}, {box.maxX(), box.minY()},
                                                  {box.maxX(), box.maxY()}, {box.minX(), box.maxY()}}};
    auto separates = [&](graphics::Point axis) {
        double a1 = INFINITY, a2 = -INFINITY, b1 = INFINITY, b2 = -INFINITY;
        for (const auto& p : turned) {
            const double v = p.x * axis.x + p.y * axis.y;
            a1 = std::min(a1, v), a2 = std::max(a2, v);
        }
        for (const auto& p : upright) {
            const double v = p.x * axis.x + p.y * axis.y;
            b1 = std::min(b1, v), b2 = std::max(b2, v);
        }
        return a2 <= b1 || b2 <= a1;
    };
    const graphics::Point axes[] = {{1, 0},
                                    {0, 1},
                                    {turned[1].x - turned[0].x, turned[1].y - turned[0].y},
                                    {turned[3].x - turned[0].x, turned[3].y - turned[0].y}};
    return std::none_of(std::begin(axes), std::end(axes), separates);
}

// The page as its picture with the blur pictures drawn on it: what the
// renderer shows of the page under its items.
imaging::Image basePicture(const PreparedPage& page)
{
    const imaging::Image& picture = *page.picture;
    graphics::BitmapContext context(picture.width, picture.height);
    if (!context.isValid())
        throw PDFEngineFailure(PDFEngineError::writeFailed, std::filesystem::path("/"));
    graphics::Canvas& canvas = context.canvas();
    canvas.drawImage(picture, {0, 0, double(picture.width), double(picture.height)});
    canvas.scale(picture.width / page.pageSize.width, picture.height / page.pageSize.height);
    std::vector<OverlayItem> blurs;
    for (std::size_t i = 0; i < page.items.size(); ++i)
        if (page.fromBlur[i])
            blurs.push_back(page.items[i]);
    OverlayRenderer::draw(blurs, canvas, page.pageSize);
    return context.image();
}

// The text the page still shows: its characters that no blur picture
// covers, even in part. A word a blur cuts keeps the letters left in view,
// as a reader sees them, and nothing of what the blur hides.
std::vector<pdfdoc::InvisibleText> wordsOutsideBlurs(const pdfdoc::Page& page, const PreparedPage& prepared)
{
    std::vector<std::array<graphics::Point, 4>> hidden;
    for (std::size_t i = 0; i < prepared.items.size(); ++i)
        if (prepared.fromBlur[i])
            hidden.push_back(shownCorners(prepared.items[i], prepared.pageSize));
    return page.words([&](const graphics::Rect& glyph) {
        return std::none_of(hidden.begin(), hidden.end(), [&](const auto& area) { return overlaps(area, glyph); });
    });
}

}  // namespace

std::vector<OverlayItem> PDFEngine::pixelateBlurItems(const std::vector<OverlayItem>& items,
                                                      const std::filesystem::path& file, int pageIndex,
                                                      const std::optional<std::string>& password)
{
    return prepare(items, file, pageIndex, password).items;
}

Task<std::filesystem::path> PDFEngine::renderOverlays(OverlayPages pages, std::filesystem::path file,
                                                      std::optional<std::string> password, std::string outputName)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    std::erase_if(pages, [](const auto& entry) { return entry.second.empty(); });
    if (pages.empty())
        throw PDFEngineFailure::noInputProvided();

    // Keys the document cannot have are still prepared (a blur there is
    // pageIndexOutOfRange) but never drawn.
    std::map<int, PreparedPage> prepared;
    std::set<int> drawn;
    for (const auto& [key, items] : pages) {
        cancellation.check();
        const int index = static_cast<int>(std::clamp<std::int64_t>(key, -1, INT_MAX));
        auto page = prepare(items, file, index, password);
        if (key >= 0 && key < INT_MAX) {
            drawn.insert(index);
            prepared.emplace(index, std::move(page));
        }
    }

    // A page with blur pictures is replaced, before it is stamped, by its
    // picture with the blurs and the words outside them as text: the page's
    // own content would keep what the blurs hide readable beneath them.
    std::filesystem::path source = file;
    std::optional<files::RemoveOnExit> pictures, flattened;
    if (std::any_of(prepared.begin(), prepared.end(), [](const auto& entry) { return entry.second.hasBlurPictures(); })) {
        const auto document = openDocument(file, password);
        pictures.emplace();
        pictures->file = temporaryURL(outputName + " pictures", "pdf");
        std::map<int, int> pictureOf;
        {
            graphics::PDFContext context(pictures->file);
            if (!context.isValid())
                throw PDFEngineFailure(PDFEngineError::writeFailed, pictures->file);
            for (const auto& [index, page] : prepared) {
                if (!page.hasBlurPictures())
                    continue;
                cancellation.check();
                const imaging::Image picture = basePicture(page);
                context.beginPage(page.pageSize).drawImage(picture, {0, 0, page.pageSize.width, page.pageSize.height});
                pictureOf[index] = static_cast<int>(pictureOf.size());
            }
            if (!context.finish())
                throw PDFEngineFailure(PDFEngineError::writeFailed, pictures->file);
        }
        const auto laid = pdfdoc::Document::open(pictures->file);
        if (!laid || laid->pageCount() != static_cast<int>(pictureOf.size()))
            throw PDFEngineFailure(PDFEngineError::writeFailed, pictures->file);
        for (const auto& [index, at] : pictureOf) {
            cancellation.check();
            laid->page(at)->addInvisibleText(wordsOutsideBlurs(*document->page(index), prepared.at(index)));
        }
        const auto whole = pdfdoc::Document::create();
        for (int i = 0; i < document->pageCount(); ++i) {
            const auto found = pictureOf.find(i);
            if (found != pictureOf.end())
                whole->insertPage(*laid->page(found->second), whole->pageCount());
            else if (const auto page = document->page(i))
                whole->insertPage(*page, whole->pageCount());
        }
        whole->keepInformationOf(*document);
        flattened.emplace();
        flattened->file = temporaryURL(outputName + " flattened", "pdf");
        // Protected as the source is, so the pass opens it with the same password.
        pdfdoc::WriteOptions protection;
        protection.protectionOf = document.get();
        if (!whole->write(flattened->file, protection))
            throw PDFEngineFailure(PDFEngineError::writeFailed, flattened->file);
        source = flattened->file;
    }

    // The pass meets the selected pages in ascending order, so the n-th page
    // it redraws is the n-th of `drawn` (those beyond the document come last
    // and are never met).
    const std::vector<int> order(drawn.begin(), drawn.end());
    co_return stampNow(source, password, PageScope::pages(drawn), outputName, {},
                       [&](graphics::Canvas& canvas, int ordinal, int, graphics::Size size) {
                           if (ordinal < 0 || ordinal >= static_cast<int>(order.size()))
                               return;
                           const auto found = prepared.find(order[static_cast<std::size_t>(ordinal)]);
                           if (found != prepared.end())
                               OverlayRenderer::draw(found->second.items, canvas, size);
                       },
                       cancellation, false, true);
}

Task<std::filesystem::path> PDFEngine::renderOverlays(std::vector<OverlayItem> items, int pageIndex,
                                                      std::filesystem::path file, std::optional<std::string> password,
                                                      std::string outputName)
{
    if (items.empty())
        throw PDFEngineFailure::noInputProvided();
    OverlayPages pages;
    pages.emplace(pageIndex, std::move(items));
    co_return co_await renderOverlays(std::move(pages), std::move(file), std::move(password), std::move(outputName));
}

}  // namespace quillo::pdf
