/*
 * Makes ID photos and their print sheets on one serial executor. render decodes the picture,
 * measures the head, replaces the background and softens, storing the outcome in the m_prepared
 * members; it then crops, scales and encodes from that stored image. Measuring comes before the
 * background change because both use the faces it finds. printSheet and printPack share
 * writeSheets, which places finished photo bytes on pages and doesn't touch the prepared state.
 */
#include "quillo/capture/PortraitStudio.h"

#include "platform/imageproc/Compositing.h"
#include "platform/imageproc/ImageProcessor.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/PhotoSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillo::capture {

namespace {

constexpr double kPortraitJPEGQuality = 0.95;
// An ID photo is a few hundred to a few thousand pixels a side; anything
// beyond this comes from a resolution that is not one.
constexpr double kMaximumPhotoSide = 20'000;
constexpr double kBlurShare = 0.0035;     // of the larger side
constexpr double kSoftLayerOpacity = 0.35;
constexpr double kBrightening = 0.1;      // exposure value
constexpr SheetOutline kCutGuide{0, 0.3, 0.7};

}  // namespace

PortraitStudio::PortraitStudio(storage::FileStore store) : m_store(std::move(store)) {}

PortraitStudio& PortraitStudio::shared()
{
    // Built on the first call; the language guarantees a single initialisation even when threads
    // race.
    static PortraitStudio studio(storage::FileStore::shared());
    return studio;
}

std::optional<HeadMeasurement> PortraitStudio::measureHead(const std::vector<vision::FaceObservation>& faces,
                                                           SizeF imageSize)
{
    if (faces.empty())
        return std::nullopt;
    // Areas are in units of the whole image. Scaling to pixels would multiply them all by the same
    // factor, so the comparison needs no conversion.
    const auto area = [](const vision::FaceObservation& f) { return f.boundingBox.width * f.boundingBox.height; };
    const vision::FaceObservation* face = &faces.front();
    for (const auto& candidate : faces)
        if (area(candidate) > area(*face))
            face = &candidate;

    const double W = imageSize.width, H = imageSize.height;
    std::vector<graphics::Point> eyes;
    // The points of both eyes are pooled, so one detected eye is enough for the landmark path.
    for (const auto* region : {&face->leftEye, &face->rightEye})
        for (const auto& p : *region)
            eyes.push_back({p.x * W, p.y * H});
    if (!eyes.empty() && !face->faceContour.empty()) {
        double chinY = -std::numeric_limits<double>::infinity();
        for (const auto& p : face->faceContour)
            chinY = std::max(chinY, p.y * H);
        // y grows downwards, so the largest contour y is the chin. The eye line and the horizontal
        // centre are the averages of the pooled points.
        double eyeY = 0, eyeX = 0;
        for (const auto& p : eyes) {
            eyeY += p.y;
            eyeX += p.x;
        }
        eyeY /= static_cast<double>(eyes.size());
        eyeX /= static_cast<double>(eyes.size());
        const double d = chinY - eyeY;
        // Eyes at 400 and chin at 600 give d = 200 and a crown at 200. When the chin is not more
        // than a pixel below the eyes, the crown is put 2 pixels above it, so the head height
        // stays positive.
        return HeadMeasurement{d > 1 ? chinY - 2 * d : chinY - 2, chinY, eyeX};
    }
    const auto& b = face->boundingBox;
    const double top = b.y * H, bh = b.height * H;
    // A box from 300 to 500 is 200 high, which puts the crown at 244 and the chin at 500.
    return HeadMeasurement{top - 0.28 * bh, top + bh, b.midX() * W};
}

std::optional<HeadMeasurement> PortraitStudio::measureFromMask(const vision::ForegroundMask& mask, SizeF imageSize)
{
    const int mw = mask.width, mh = mask.height;
    // The size check covers all the indexing below; a mask with too few values is refused, not
    // read past its end.
    if (mw <= 0 || mh <= 0 || mask.values.size() < static_cast<std::size_t>(mw) * static_cast<std::size_t>(mh))
        return std::nullopt;
    // Counts sampled columns, not pixels. A mask 640 wide has 160 samples per row and needs 9 of
    // them, so a few stray pixels above the head don't pass for the crown.
    const int needed = mw >= 320 ? mw / 80 + 1 : 4;  // more than mw / 80, or at least 4
    std::optional<int> crownRow;
    double columnSum = 0;
    long count = 0;
    for (int y = 0; y < mh; y += 4) {
        int set = 0;
        for (int x = 0; x < mw; x += 4) {
            if (mask.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(mw) + static_cast<std::size_t>(x)] >
                128) {
                ++set;
                columnSum += x;
                ++count;
            }
        }
        // Just the first qualifying row is kept, but the scan runs on to the bottom because the
        // mean column uses the samples of all rows.
        if (!crownRow && set >= needed)
            crownRow = y;
    }
    if (!crownRow || count == 0)
        return std::nullopt;
    const double W = imageSize.width, H = imageSize.height;
    const double crownY = *crownRow * (H / mh);
    // Mask rows and columns are scaled to image pixels. With a mask 256 high, an image 1024 high
    // and crown row 40, the crown is at 160 and the chin at 160 + 0.36 × 864, about 471.
    return HeadMeasurement{crownY, crownY + 0.36 * (H - crownY), columnSum / static_cast<double>(count) * (W / mw)};
}

PrintSheetLayout PortraitStudio::printSheetLayout(const IDPhotoSpec& format, PaperSize paper, double spacingMM,
                                                  double marginMM)
{
    const double k = kPointsPerMillimetre;
    const double pW = format.sizeMM.width * k, pH = format.sizeMM.height * k;
    const double s = spacingMM * k, m = marginMM * k;
    PrintSheetLayout layout;
    layout.pageSize = pointSize(paper);
    const double pageW = layout.pageSize.width, pageH = layout.pageSize.height;
    const auto fitting = [](double room, double each) {
        // Division by zero gives infinity or NaN, which fall back to 1, and the cap of 1000 keeps
        // the conversion to int in range.
        const double n = std::trunc(room / each);
        return std::isfinite(n) && n >= 1 ? static_cast<int>(std::min(n, 1000.0)) : 1;
    };
    // n photos have n - 1 gaps, so one extra gap is added to the room and each photo is counted
    // with its gap. For 35 × 45 mm on A4 with 2 mm gaps and 5 mm margins, 572.3 / 104.9 gives 5
    // columns and 819.3 / 133.2 gives 6 rows.
    const int columns = fitting(pageW - 2 * m + s, pW + s);
    const int rows = fitting(pageH - 2 * m + s, pH + s);
    // Centres the grid on the page itself. If a photo is larger than the page, its single copy
    // gets a negative start and hangs over equally on both sides.
    const double x0 = (pageW - (columns * pW + (columns - 1) * s)) / 2;
    const double y0 = (pageH - (rows * pH + (rows - 1) * s)) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            layout.copies.push_back({x0 + c * (pW + s), y0 + r * (pH + s), pW, pH});
    return layout;
}

// Fills `faces` for the caller as well as returning the head, because replaceBackground needs the
// same observations for its mask.
std::optional<HeadMeasurement> PortraitStudio::measureHead(const imaging::Image& bitmap,
                                                           std::vector<vision::FaceObservation>& faces)
{
    const SizeF size{static_cast<double>(bitmap.width), static_cast<double>(bitmap.height)};
    try {
        faces = m_faces.perform(bitmap);
    } catch (const vision::VisionError&) {
        faces.clear();  // a request that cannot run finds nothing
    }
    if (const auto head = measureHead(faces, size))
        return head;
    // Without a face the person mask has no seed, so it finds no one either;
    // asked all the same, so that a better mask needs no change here.
    if (const auto mask = m_masks.perform(bitmap, faces))
        return measureFromMask(*mask, size);
    return std::nullopt;
}

std::optional<imaging::Image> PortraitStudio::replaceBackground(const imaging::Image& bitmap,
                                                                const std::vector<vision::FaceObservation>& faces,
                                                                RGB colour)
{
    // Without a mask nothing is returned, and render keeps the original background.
    const auto mask = m_masks.perform(bitmap, faces);
    if (!mask)
        return std::nullopt;
    return imageproc::blendedWithMask(bitmap, colour.red, colour.green, colour.blue, mask->width, mask->height,
                                      mask->values);
}

imaging::Image PortraitStudio::beautify(const imaging::Image& image)
{
    // The radius follows the picture size so that the effect looks alike at any resolution: a
    // larger side of 4000 pixels gives 14.
    const double radius = kBlurShare * std::max(image.width, image.height);
    const imaging::Image soft = imageproc::mixed(image, imageproc::gaussianBlurred(image, radius), kSoftLayerOpacity);
    const imageproc::FilterStep brighten = imageproc::step::Exposure{kBrightening};
    return imageproc::filtered(soft, std::span(&brighten, 1));
}

concurrency::Task<IDPhotoResult> PortraitStudio::render(std::vector<std::uint8_t> data, IDPhotoSpec format,
                                                        IDPhotoBackground background, bool beauty,
                                                        IDPhotoAdjustment adjustment, double dpi)
{
    // From here the work runs on the serial executor, which guards the m_prepared members; they
    // have no lock of their own.
    co_await concurrency::on(m_executor);
    // A render its caller gave up while it waited is not worth doing: an
    // editor that re-renders on every slider step keeps one running and one
    // waiting, never a queue.
    co_await concurrency::checkCancellation();
    // Counted after the cancellation check, so an abandoned render leaves no trace. Nothing
    // suspends between here and co_return, so no other operation can change the preparation
    // midway.
    ++m_renders;
    // Background and beauty belong to the key because their effect is baked into the stored image.
    // Format, adjustment and dpi are left out, as they are applied afresh below.
    const PreparedKey key{crypto::sha256(data), background, beauty};
    if (!(m_preparedKey == key) || !m_preparedImage) {
        auto decoded = imaging::decode(data);
        if (!decoded || decoded->isEmpty())
            throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
        imaging::Image image = std::move(*decoded);
        // Taken from the decoded picture, the same pixels in which the head is measured, so the
        // crop below works in matching coordinates.
        const SizeF size{static_cast<double>(image.width), static_cast<double>(image.height)};
        std::vector<vision::FaceObservation> faces;
        const auto measurement = measureHead(image, faces);
        bool replaced = false;
        // A background choice without a colour skips this step. If blending yields nothing, the
        // render still goes on and `replaced` stays false for the result to report.
        if (const auto colour = rgb(background)) {
            if (auto blended = replaceBackground(image, faces, *colour)) {
                image = std::move(*blended);
                replaced = true;
            }
        }
        if (beauty) {
            try {
                image = beautify(image);
            } catch (const imageproc::ImageProcFailure&) {
                throw ImagePipelineFailure(ImagePipelineError::renderFailed);
            }
        }
        // Stored once all the steps have succeeded; a throw above leaves the former key and image
        // together as a matching pair.
        m_preparedKey = key;
        m_preparedImage = std::move(image);
        m_preparedPixelSize = size;
        m_preparedMeasurement = measurement;
        m_preparedBackgroundReplaced = replaced;
        ++m_preparations;
    }

    // Computed on each render, so a moved slider changes the crop without preparing again. With no
    // head found, the crop is centred and the adjustment has no effect.
    const graphics::Rect window =
        m_preparedMeasurement
            ? IDPhotoGeometry::headCrop(format, *m_preparedMeasurement, m_preparedPixelSize, adjustment)
            : IDPhotoGeometry::centredCrop(format, m_preparedPixelSize);
    // At 300 dpi, 35 × 45 mm becomes 413 × 531 pixels.
    const double pw = std::round(format.sizeMM.width / 25.4 * dpi);
    const double ph = std::round(format.sizeMM.height / 25.4 * dpi);
    // Must come before the casts to int, which are undefined for values out of range. The negated
    // form also rejects NaN from a bad dpi.
    if (!(pw >= 1 && ph >= 1 && pw <= kMaximumPhotoSide && ph <= kMaximumPhotoSide))
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    const imaging::Image photo =
        imageproc::croppedAndScaled(*m_preparedImage, window, static_cast<int>(pw), static_cast<int>(ph));
    if (photo.isEmpty())
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    auto jpeg = imaging::encodeJPEG(photo, kPortraitJPEGQuality);
    if (!jpeg || jpeg->empty())
        throw ImagePipelineFailure(ImagePipelineError::encodeFailed);

    IDPhotoResult result;
    result.imageData = std::move(*jpeg);
    // `format` is moved from here, so no line after this may read it.
    result.spec = std::move(format);
    result.pixelSize = {static_cast<double>(photo.width), static_cast<double>(photo.height)};
    // True whenever a head was measured, whichever of the two ways found it.
    result.faceDetected = m_preparedMeasurement.has_value();
    result.backgroundReplaced = m_preparedBackgroundReplaced;
    co_return result;
}

std::filesystem::path PortraitStudio::writeSheets(const std::vector<std::uint8_t>& photo, const IDPhotoSpec& format,
                                                  PaperSize paper, const std::string& name, double spacingMM,
                                                  double marginMM, bool withSingle)
{
    // The decoded image is dropped: this is just a check, made before any file is created, and the
    // pages get the original bytes.
    if (!imaging::probe(photo) || !imaging::decode(photo))
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
    const PrintSheetLayout sheet = printSheetLayout(format, paper, spacingMM, marginMM);
    std::vector<PhotoSheetPage> pages;
    // The single copy's page is the photo plus the margin on each side: 35 × 45 mm with a 5 mm
    // margin makes a page of 45 × 55 mm. Its rectangle doubles as the cut guide.
    if (withSingle) {
        const double k = kPointsPerMillimetre;
        const double pW = format.sizeMM.width * k, pH = format.sizeMM.height * k, m = marginMM * k;
        const graphics::Rect rect{m, m, pW, pH};
        pages.push_back({{pW + 2 * m, pH + 2 * m}, {{photo, rect, rect}}});
    }
    // The reference stays valid because no page is added after this one.
    auto& page = pages.emplace_back(PhotoSheetPage{sheet.pageSize, {}});
    for (const graphics::Rect& rect : sheet.copies)
        page.photos.push_back({photo, rect, rect});
    const std::filesystem::path location = m_store.temporaryURL(name, "pdf");
    writePhotoSheets(location, pages, kCutGuide);
    return location;
}

// Parameters are taken by value so that the coroutine owns them after the switch to the executor,
// when the caller's objects may be gone.
concurrency::Task<std::filesystem::path> PortraitStudio::printSheet(std::vector<std::uint8_t> photo, IDPhotoSpec format,
                                                                    PaperSize paper, std::string name,
                                                                    double spacingMM, double marginMM)
{
    co_await concurrency::on(m_executor);
    co_return writeSheets(photo, format, paper, name, spacingMM, marginMM, false);
}

concurrency::Task<std::filesystem::path> PortraitStudio::printPack(std::vector<std::uint8_t> photo, IDPhotoSpec format,
                                                                   PaperSize paper, std::string name,
                                                                   double spacingMM, double marginMM)
{
    co_await concurrency::on(m_executor);
    // The final `true` adds the single-copy page ahead of the sheet, the one difference from
    // printSheet.
    co_return writeSheets(photo, format, paper, name, spacingMM, marginMM, true);
}

}  // namespace quillo::capture
