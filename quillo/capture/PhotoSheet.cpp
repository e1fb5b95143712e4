/*
 * Draws prepared photo pages into a PDF and offers the fitting calculation for placing a picture
 * in a cell. writePhotoSheets opens the context, paints the pages in order and then finishes the
 * file; a failure at either end becomes the same FileError.
 */
#include "quillo/capture/PhotoSheet.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <system_error>

namespace quillo::capture {

void writePhotoSheets(const std::filesystem::path& location, const std::vector<PhotoSheetPage>& pages,
                      const SheetOutline& outline, const std::function<void(std::size_t)>& pageDone)
{
    const auto writeFailure = [&] {
        return foundation::files::FileError(foundation::files::FileOperation::write,
                                            std::make_error_code(std::errc::io_error), location);
    };
    // Without pages there is no front() to read, so A4 in points stands in.
    graphics::PDFContext context(location, pages.empty() ? graphics::Size{595, 842} : pages.front().size);
    if (!context.isValid())
        throw writeFailure();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const PhotoSheetPage& page = pages[index];
        graphics::Canvas& canvas = context.beginPage(page.size);
        canvas.setFillColor(graphics::Color::white());
        // The white goes down first, since a later fill would cover the photos.
        canvas.fillRect({0, 0, page.size.width, page.size.height});
        for (const PlacedPhoto& photo : page.photos) {
            canvas.drawEncodedImage(photo.data, photo.rect);
            if (!photo.outline)
                continue;
            // Stroked after its image so that the line stays visible on top, half of its width
            // falling inside the rectangle.
            canvas.setStrokeColor({outline.grey, outline.grey, outline.grey, 1});
            canvas.setLineWidth(outline.lineWidth);
            canvas.beginPath();
            if (outline.cornerRadius > 0)
                canvas.addRoundedRect(*photo.outline, outline.cornerRadius);
            else
                canvas.addRect(*photo.outline);
            canvas.strokePath();
        }
        if (pageDone)
            pageDone(index);
    }
    // Finishing can still fail after pageDone has reported the last page, so those calls don't
    // mean the file is complete.
    if (!context.finish())
        throw writeFailure();
}

graphics::Rect aspectFit(graphics::Size size, const graphics::Rect& cell)
{
    // Written as a negated test so that NaN also takes this way out.
    if (!(size.width > 0) || !(size.height > 0))
        return cell;
    // The smaller ratio wins: 400 × 300 in a 100 × 100 cell scales by 0.25 to 100 × 75, leaving
    // 12.5 above and below.
    const double scale = std::min(cell.width / size.width, cell.height / size.height);
    const double w = size.width * scale, h = size.height * scale;
    return {cell.midX() - w / 2, cell.midY() - h / 2, w, h};
}

}  // namespace quillo::capture
