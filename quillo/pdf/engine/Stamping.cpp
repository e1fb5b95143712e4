// The stamping pass, and the page numbers, watermarks and signatures it draws.

#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"

#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/Formatters.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/TextHelpers.h"
#include "platform/foundation/Files.h"
#include "platform/pdf/CheckedPDF.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/pdf/objects/PageCopy.h"

#include <cmath>
#include <numbers>

namespace quillo::pdf {

namespace {

// rawValue indexes this table with the enumerator's numeric value, so the names must stand in the
// order in which PageNumberPosition declares its values: bottomLeft has the value 3 and reads the
// fourth name.
constexpr std::string_view kPositionNames[] = {"topLeft", "topCenter", "topRight", "bottomLeft", "bottomCenter",
                                               "bottomRight"};

void replaceAll(std::string& text, std::string_view token, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that itself holds the token is not
    // expanded again. The token must not be empty: an empty one is found at every position and the
    // loop would not end.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

// Draws one page of each size into `file`, as vectors, each drawing told its
// ordinal; the pass's stamps, read back as pages to lay over others.
void drawStamps(const std::filesystem::path& file, const std::vector<graphics::Size>& sizes,
                const std::vector<int>& ordinals, int count, const PageDrawing& draw,
                const concurrency::CancellationToken& cancellation)
{
    graphics::PDFContext context(file);
    if (!context.isValid())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    try {
        // Page d of the file belongs to sizes[d] and ordinals[d], so both vectors must have the
        // same length; callers later find a drawing again by this position.
        for (std::size_t d = 0; d < sizes.size(); ++d) {
            cancellation.check();
            graphics::Canvas& canvas = context.beginPage(sizes[d]);
            // Saving and restoring around the callback undoes the canvas state a drawing leaves
            // changed before the next page begins.
            canvas.save();
            draw(canvas, ordinals[d], count, sizes[d]);
            canvas.restore();
        }
    } catch (...) {
        // Reached by a cancellation as well as by a failing drawing. The context is closed first
        // and its result ignored, so the caller sees the first error and not a follow-up one.
        context.finish();
        throw;
    }
    // Without sizes no page was begun, and a failed finish is let pass: the callers open the file
    // only when they asked for at least one drawing.
    if (!context.finish() && !sizes.empty())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
}

graphics::TextStyle singleLine(graphics::Font font, graphics::Color color)
{
    graphics::TextStyle style;
    style.font = std::move(font);
    style.color = color;
    // Left-aligned and unwrapped because the callers measure the text and work out its rectangle
    // themselves; centring happens in that rectangle's origin.
    style.alignment = graphics::TextAlignment::left;
    style.wraps = false;
    return style;
}

}  // namespace

// --- page numbers ---

std::string_view rawValue(PageNumberPosition position) { return kPositionNames[static_cast<std::size_t>(position)]; }

std::optional<PageNumberPosition> pageNumberPositionFromRawValue(std::string_view raw)
{
    // Compares through rawValue, so both directions share the one name table and cannot drift
    // apart. Text that matches no name gives an empty optional.
    for (const PageNumberPosition position : kAllPageNumberPositions)
        if (rawValue(position) == raw)
            return position;
    return std::nullopt;
}

bool isTopPosition(PageNumberPosition position)
{
    return position == PageNumberPosition::topLeft || position == PageNumberPosition::topCenter
        || position == PageNumberPosition::topRight;
}

std::string PageNumberConfig::label(int pageIndex, int total) const
{
    std::string text = format;
    // Widened before the addition, so a large starting number cannot overflow int. With the format
    // "{n} / {total}", pageIndex 2, startingNumber 5 and total 10 the label reads "7 / 10": the
    // starting number shifts only the first figure, never the total.
    replaceAll(text, "{n}", std::to_string(static_cast<long long>(pageIndex) + startingNumber));
    replaceAll(text, "{total}", std::to_string(total));
    return text;
}

graphics::TextStyle PageNumberConfig::textStyle() const
{
    return singleLine({graphics::FontFace::system, {}, fontSize, isBold ? 700 : 400, false}, textColor);
}

// Places the text box by its measured size, without clamping it to the page. A 40 × 14 label at
// bottomCenter on a 600 × 800 page with a vertical margin of 20 gets x = (600 - 40) / 2 = 280 and
// y = 800 - 14 - 20 = 766.
graphics::Rect PageNumberConfig::labelRect(graphics::Size text, graphics::Size pageSize) const
{
    double x = 0;
    switch (position) {
    case PageNumberPosition::topLeft:
    case PageNumberPosition::bottomLeft:
        x = horizontalMargin;
        break;
    case PageNumberPosition::topCenter:
    case PageNumberPosition::bottomCenter:
        x = (pageSize.width - text.width) * 0.5;
        break;
    case PageNumberPosition::topRight:
    case PageNumberPosition::bottomRight:
        x = pageSize.width - text.width - horizontalMargin;
        break;
    }
    const double y = isTopPosition(position) ? verticalMargin : pageSize.height - text.height - verticalMargin;
    return {x, y, text.width, text.height};
}

void PageNumberConfig::draw(int pageIndex, int total, graphics::Canvas& canvas, graphics::Size pageSize) const
{
    const std::string text = label(pageIndex, total);
    const graphics::TextStyle style = textStyle();
    // Measured with the same style it is drawn with below; a different font or weight in either
    // place would put right-aligned and centred labels off their mark.
    const graphics::Rect rect = labelRect(canvas.measureText(text, style), pageSize);
    if (backgroundColor) {
        // The negative inset grows the box by 4 points on each side, so a 40 × 14 label gets a 48
        // × 22 capsule with a corner radius of 11. The margins hold for the text, which means the
        // capsule reaches 4 points closer to the page edge than they say.
        const graphics::Rect capsule = rect.insetBy(-4, -4);
        canvas.save();
        canvas.setFillColor(*backgroundColor);
        canvas.beginPath();
        canvas.addRoundedRect(capsule, capsule.height / 2);
        canvas.fillPath(graphics::FillRule::winding);
        canvas.restore();
    }
    // Drawn after the capsule, which would otherwise cover it.
    canvas.drawText(text, style, rect);
}

// --- watermark ---

graphics::TextStyle WatermarkConfig::textStyle() const
{
    return singleLine({graphics::FontFace::system, {}, fontSize, 700, false}, color);
}

void WatermarkConfig::draw(graphics::Canvas& canvas, graphics::Size pageSize) const
{
    canvas.save();
    canvas.setAlpha(opacity);
    // The origin moves to the page centre before the rotation, so the turn pivots there. In the
    // opposite order the shift itself would be turned and the text would land away from the
    // centre.
    canvas.translate(pageSize.width * 0.5, pageSize.height * 0.5);
    canvas.rotate(rotation * std::numbers::pi / 180);
    const graphics::TextStyle style = textStyle();
    const graphics::Size size = canvas.measureText(text, style);
    // The box is centred on the moved origin: text measuring 200 × 50 starts at (-100, -25).
    canvas.drawText(text, style, {-size.width * 0.5, -size.height * 0.5, size.width, size.height});
    canvas.restore();
}

// --- signature ---

std::optional<std::string> SignaturePlacement::caption(std::chrono::system_clock::time_point now) const
{
    std::vector<std::string> parts;
    // The blank check only decides whether the name appears; the name is then written as it was
    // given.
    if (signerName && nilIfBlank(*signerName))
        parts.push_back("Signed by " + *signerName);
    if (includesDate) {
        // Built once, when the first caption with a date is asked for, and reused by later calls;
        // the language makes this initialisation safe across threads.
        static const foundation::DateFormatter formatter =
            foundation::DateFormatter::withStyles(foundation::DateStyle::mediumStyle, foundation::DateStyle::none);
        parts.push_back(formatter.format(now));
    }
    if (parts.empty())
        return std::nullopt;
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        joined += " · " + parts[i];
    return joined;
}

void SignaturePlacement::draw(const std::optional<std::string>& captionText, graphics::Canvas& canvas,
                              graphics::Size pageSize) const
{
    // Clamped before scaling, so the image's rectangle comes from the bounded frame and not from
    // the raw values. The frame holds shares of the page: x 0.5 and width 0.25 on a page 600
    // points wide give 300 and 150 points.
    const NormalizedRect f = frame.clamped();
    const graphics::Rect r{f.x * pageSize.width, f.y * pageSize.height, f.width * pageSize.width,
                           f.height * pageSize.height};
    canvas.drawEncodedImage(imageData, r);
    if (!captionText)
        return;
    const graphics::TextStyle style =
        singleLine({graphics::FontFace::system, {}, 8, 400, false}, graphics::Color{0.4, 0.4, 0.4, 1});
    const graphics::Size size = canvas.measureText(*captionText, style);
    // On a page 800 high with a caption 10 high, an image ending at 700 puts the caption at 704,
    // while one ending at 795 gives min(790, 799) = 790, over the image's lower part. The width is
    // the larger of text and image, so a caption longer than the image is wide keeps its full
    // width.
    canvas.drawText(*captionText, style,
                    {r.x, std::min(pageSize.height - size.height, r.maxY() + 4), std::max(size.width, r.width),
                     size.height});
}

// --- the pass ---

std::filesystem::path PDFEngine::writePages(const pdfdoc::Document& output, const pdfdoc::Document& source,
                                            const std::filesystem::path& file,
                                            const std::optional<std::string>& password,
                                            const std::string& outputName, const ProgressHandler& progress)
{
    // Checked before a temporary location is asked for. The input file is used here only to name
    // it in the error.
    if (output.pageCount() == 0)
        throw PDFEngineFailure(PDFEngineError::documentHasNoPages, file);
    const auto location = temporaryURL(outputName, "pdf");
    write(output, source, location, password);
    // The page loop in stampNow stops at 0.95; the rest is kept for the write, so 1.0 is reported
    // only once the file is written.
    concurrency::report(progress, 1.0);
    return location;
}

std::filesystem::path PDFEngine::stampNow(const std::filesystem::path& file, const std::optional<std::string>& password,
                                          const PageScope& scope, const std::string& outputName,
                                          const ProgressHandler& progress, const PageDrawing& draw,
                                          const concurrency::CancellationToken& cancellation, bool drawsAlike,
                                          bool keepsInformation)
{
    // A plain file's pages are copied as they are stored, the stamped ones
    // drawn as forms under their stamps; any other file goes through the
    // document layer, as does a page that cannot be copied so.
    if (const auto copies = PageCopySource::open(file)) {
        // An empty result means that the pages could not be copied this way, and the work starts
        // over below. Exceptions, such as a cancellation or an empty selection, pass straight
        // through without a second attempt. Because of the restart, `draw` can be called twice for
        // a page and must give the same result each time, and progress can fall back.
        if (auto stamped = stampCopies(copies, password, scope, outputName, progress, draw, cancellation, drawsAlike,
                                       keepsInformation))
            return *stamped;
    }
    const auto document = openDocument(file, password);
    const int count = document->pageCount();
    const std::set<int> selected = scope.resolved(count);
    if (selected.empty())
        throw PDFEngineFailure::emptyPageSelection();

    // First the drawings, one page each, as vectors in a file of their own;
    // then every selected page becomes the source page with its drawing laid
    // over it, both kept as forms, so nothing is rasterised. The drawing
    // needs only the pages' sizes, so it runs beside the making of the
    // source pages' forms, which needs only the pages.
    const files::RemoveOnExit drawings{temporaryURL(outputName + " stamps", "pdf")};
    // Maps a page index to its page in the drawings file, -1 for none. With five pages, 1 and 3
    // selected and page 1 without area, it becomes {-1, -1, -1, 0, -1}, while sizes holds one
    // entry.
    std::vector<int> drawingOf(static_cast<std::size_t>(count), -1);
    std::vector<graphics::Size> sizes;  // of the selected pages that have area, in order
    std::vector<pdfdoc::Page> stamped;
    for (const int i : selected) {
        const auto page = document->page(i);
        if (!page)
            continue;
        const graphics::Size size = PDFGeometry::displaySize(*page);
        if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) {
            // Taken before the push, so it is the index the size is about to get. sizes, stamped
            // and the drawings file's pages all share this order.
            drawingOf[static_cast<std::size_t>(i)] = static_cast<int>(sizes.size());
            sizes.push_back(size);
            stamped.push_back(*page);
        }
    }
    // Ordinals count every selected page that is there, drawn or not.
    std::vector<int> ordinals;
    {
        int ordinal = 0;
        // Walks the selection in the same order as the loop above, so ordinals lines up with sizes
        // entry by entry. In the example with pages 1 and 3, page 1 uses up ordinal 0 without a
        // drawing and page 3 gets ordinal 1.
        for (const int i : selected)
            if (i >= 0 && i < count && document->page(i)) {
                if (drawingOf[static_cast<std::size_t>(i)] >= 0)
                    ordinals.push_back(ordinal);
                ++ordinal;
            }
    }
    const int drawn = static_cast<int>(sizes.size());
    const auto output = pdfdoc::Document::create();
    // The two tasks touch separate data: one reads sizes and ordinals and writes the drawings
    // file, the other works on output and the stamped pages. Both lists must be complete before
    // this point.
    concurrency::parallelFor(2, drawn > 0 ? 1 : 0, [&](std::size_t task, unsigned) {
        if (task == 0)
            drawStamps(drawings.file, sizes, ordinals, count, draw, cancellation);
        else
            output->prepareLayers(stamped);
    });
    // Opened only after both tasks are done, since the drawings file is finished by one of them.
    // Null when no selected page has area, and then every page below is inserted unchanged.
    const auto overlays = drawn > 0 ? pdfdoc::Document::open(drawings.file) : nullptr;

    // Runs over the whole document, not just the selection, so the output keeps the unselected
    // pages and the page order.
    for (int i = 0; i < count; ++i) {
        cancellation.check();
        if (const auto page = document->page(i)) {
            std::optional<pdfdoc::Page> overlay;
            if (overlays && drawingOf[static_cast<std::size_t>(i)] >= 0)
                overlay = overlays->page(drawingOf[static_cast<std::size_t>(i)]);
            if (overlay) {
                // The drawing is ours and small: drawn in the page's own
                // content, unless it is the same on many pages, which then
                // share it as one form (the document places a drawing it
                // has placed before as the form it made then).
                const pdfdoc::PageLayer layers[] = {{*page, {}}, {*overlay, {}, !drawsAlike}};
                output->insertComposedPage(output->pageCount(), PDFGeometry::displaySize(*page), layers);
            } else {
                // Outside the scope, without area, or a drawing that did not read back.
                output->insertPage(*page, output->pageCount());
            }
        }
        concurrency::report(progress, double(i + 1) / double(count) * 0.95);
    }
    if (keepsInformation)
        output->keepInformationOf(*document);
    return writePages(*output, *document, file, password, outputName, progress);
}

// Does the work of stampNow on the stored pages. It returns an empty optional when a page has no
// usable media box, the drawings do not read back in full, or the writer reports a
// PDFFormWriter::Failure; stampNow then takes the document route. Page selection, ordinals and the
// area test must match that route, or a file's labels would depend on which one handled it.
std::optional<std::filesystem::path> PDFEngine::stampCopies(const std::shared_ptr<const PageCopySource>& copies,
                                                            const std::optional<std::string>& password,
                                                            const PageScope& scope, const std::string& outputName,
                                                            const ProgressHandler& progress, const PageDrawing& draw,
                                                            const concurrency::CancellationToken& cancellation,
                                                            bool drawsAlike, bool keepsInformation)
{
    const int count = static_cast<int>(copies->pageCount());
    const std::set<int> selected = scope.resolved(count);
    if (selected.empty())
        throw PDFEngineFailure::emptyPageSelection();

    // Each selected page with area, its drawing's place and how it turns upright.
    struct Stamped {
        // Pages that keep -1 are copied without a stamp, and their identity matrix is not used.
        int drawing = -1;
        std::array<double, 6> upright{1, 0, 0, 1, 0, 0};
    };
    std::vector<Stamped> stamped(static_cast<std::size_t>(count));
    std::vector<graphics::Size> sizes;
    std::vector<int> ordinals;  // every selected page counts, drawn or not
    int ordinal = 0;
    for (const int i : selected) {
        // Indexes outside the document are passed over before the ordinal is raised, so they use
        // up no page number.
        if (i < 0 || i >= count)
            continue;
        const auto corners = copies->mediaBox(static_cast<std::size_t>(i));
        // Gives up on the whole file, not just this page. Nothing has been drawn or written yet.
        if (!corners)
            return std::nullopt;
        // The box is stored as two corners, which may come in either order: 600, 800, 0, 0 gives a
        // width of -600, and standardizing turns that into a 600 × 800 rectangle at the origin.
        const graphics::Rect media =
            graphics::Rect{(*corners)[0], (*corners)[1], (*corners)[2] - (*corners)[0], (*corners)[3] - (*corners)[1]}
                .standardized();
        const int rotation = copies->rotation(static_cast<std::size_t>(i));
        // The size after rotation, so that the drawing is laid out on the page as it is seen: a
        // 600 × 800 page turned by 90 degrees is drawn on as 800 × 600.
        const graphics::Size size = pdfdoc::displaySize(media, rotation);
        if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) {
            // Kept with the page because its stored content is still in unrotated coordinates,
            // while the drawing is made for the upright page.
            const auto t = pdfdoc::pageToDisplayTransform(rotation, media);
            stamped[static_cast<std::size_t>(i)] = {static_cast<int>(sizes.size()), {t.a, t.b, t.c, t.d, t.tx, t.ty}};
            sizes.push_back(size);
            ordinals.push_back(ordinal);
        }
        ++ordinal;
    }

    const files::RemoveOnExit drawings{temporaryURL(outputName + " stamps", "pdf")};
    drawStamps(drawings.file, sizes, ordinals, count, draw, cancellation);
    const auto overlays = sizes.empty() ? nullptr : PageCopySource::open(drawings.file);
    // Stamps are found by position, so a drawings file with a different number of pages could put
    // a stamp on the wrong page.
    if (!sizes.empty() && (!overlays || overlays->pageCount() != sizes.size()))
        return std::nullopt;

    const auto location = temporaryURL(outputName, "pdf");
    try {
        pdfdoc::writeCheckedPDF(location, foundation::files::Durability::deferred, [&](const pdfdoc::ByteSink& sink) {
            PageCopyWriter writer(sink);
            for (int i = 0; i < count; ++i) {
                // Checked before each page; the exception matches neither handler below and
                // reaches the caller, so a cancelled pass does not begin again on the other route.
                cancellation.check();
                const Stamped& page = stamped[static_cast<std::size_t>(i)];
                if (page.drawing >= 0)
                    writer.addStampedPage(copies, static_cast<std::size_t>(i), page.upright, overlays,
                                          static_cast<std::size_t>(page.drawing), drawsAlike);
                else
                    writer.addPage(copies, static_cast<std::size_t>(i));
                concurrency::report(progress, double(i + 1) / double(count) * 0.95);
            }
            if (keepsInformation)
                writer.keepInformationOf(copies);
            // Comes last, after all pages and the kept information have been handed to the writer.
            writer.finish(PDFMetadataWriter::producer());
        });
    } catch (const PDFFormWriter::Failure&) {
        // The writer could not handle these pages, which the document route may still manage. A
        // file error below is reported as a failed write instead of being retried.
        return std::nullopt;
    } catch (const foundation::files::FileError&) {
        throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    }
    // The stamp changes the finished file, so it comes before makeDurable; the write above
    // deferred durability to let this happen first.
    stampMetadata(location, std::nullopt, password, false);
    makeDurable({&location, 1});
    concurrency::report(progress, 1.0);
    return location;
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments: its
// frame owns these copies across the suspensions below.
Task<std::filesystem::path> PDFEngine::stampPages(std::filesystem::path file, std::optional<std::string> password,
                                                  PageScope scope, std::string outputName, ProgressHandler progress,
                                                  PageDrawing draw)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    co_return stampNow(file, password, scope, outputName, progress, draw, cancellation);
}

Task<std::filesystem::path> PDFEngine::addPageNumbers(std::filesystem::path file, PageNumberConfig config,
                                                      std::optional<std::string> password, std::string outputName,
                                                      ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    // The lambda holds config by reference, which is sound because config lives in the coroutine's
    // frame and stampNow returns only after the last drawing. The ordinal counts numbered pages,
    // not document pages, so the first page in scope shows startingNumber wherever it stands.
    co_return stampNow(file, password, config.scope, outputName, progress,
                       [&config](graphics::Canvas& canvas, int ordinal, int total, graphics::Size size) {
                           config.draw(ordinal, total, canvas, size);
                       },
                       cancellation);
}

Task<std::filesystem::path> PDFEngine::addWatermark(std::filesystem::path file, WatermarkConfig config,
                                                    std::optional<std::string> password, std::string outputName,
                                                    ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    // Rejects blank text before the file is touched.
    if (!nilIfBlank(config.text))
        throw PDFEngineFailure::noInputProvided();
    const auto cancellation = co_await concurrency::currentCancellation();
    // The drawing ignores ordinal and total and depends only on the page size, which is what
    // allows the final `true`, drawsAlike, to let pages share one stamp. A watermark that varied
    // from page to page would have to drop it.
    co_return stampNow(file, password, config.scope, outputName, progress,
                       [&config](graphics::Canvas& canvas, int, int, graphics::Size size) { config.draw(canvas, size); },
                       cancellation, true);
}

Task<std::filesystem::path> PDFEngine::stampSignature(std::filesystem::path file, SignaturePlacement placement,
                                                      std::optional<std::string> password, std::string outputName,
                                                      ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    // Decoded only to find out whether it can be read; the result is dropped and the drawing uses
    // the encoded bytes.
    if (!imaging::decode(placement.imageData))
        throw PDFEngineFailure(PDFEngineError::unreadableImage, file);
    // Opened here just for the page count, so a wrong index is reported with its value and the
    // valid count before any stamping starts.
    const int count = openDocument(file, password)->pageCount();
    if (placement.pageIndex < 0 || placement.pageIndex >= count)
        throw PDFEngineFailure::pageIndexOutOfRange(placement.pageIndex, count);
    // Made once, before the pass, so a repeated drawing shows the same date.
    const auto caption = placement.caption();
    const auto cancellation = co_await concurrency::currentCancellation();
    co_return stampNow(file, password, PageScope::pages({placement.pageIndex}), outputName, progress,
                       [&](graphics::Canvas& canvas, int, int, graphics::Size size) {
                           placement.draw(caption, canvas, size);
                       },
                       cancellation);
}

}  // namespace quillo::pdf
