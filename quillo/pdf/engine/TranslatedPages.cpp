// Translated pages: a page's paragraphs, a preview of one translated page,
// and the translated document.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/text/PageTextLines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quillo::pdf {

namespace {

// Pages are enlarged at most this many times, however large a preview is asked for.
constexpr double kMaximumPreviewScale = 3;
constexpr double kPreviewQuality = 0.9;

}  // namespace

Task<std::vector<pdf::TranslationBlock>> PDFEngine::translationBlocks(PageTextLines& finder,
                                                                            std::filesystem::path file, int pageIndex,
                                                                            std::optional<std::string> password)
{
    // The finder is held by reference across this suspension, so the caller must keep it alive
    // until the task has ended.
    const auto lines = co_await finder.lines(file, pageIndex, std::move(password));
    co_return pdf::TranslationBlock::blocks(lines, pageIndex);
}

Task<std::vector<std::uint8_t>> PDFEngine::translatedPagePreview(std::filesystem::path file, int pageIndex,
                                                                 std::vector<pdf::TranslationBlock> blocks,
                                                                 pdf::TranslationRenderer::Layout layout,
                                                                 bool rightToLeft, double maxDimension,
                                                                 std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    const auto page = document->page(pageIndex);
    if (!page)
        throw PDFEngineFailure::pageIndexOutOfRange(pageIndex, document->pageCount());
    const graphics::Size size = PDFGeometry::displaySize(*page);
    const double longer = std::max(size.width, size.height);
    // The longer side is fitted to `maxDimension`. A page of 600 by 800 with 1600 asked for is
    // scaled by 2; one of 100 by 200 would need 8, is held at 3 and comes out at 300 by 600. A
    // scale that is not a number, zero or negative gives no pixel size and ends in the error
    // below.
    const double s = std::min(maxDimension / longer, kMaximumPreviewScale);
    const auto pixels = std::isfinite(s) && s > 0 ? cappedPixelSize(size.width * s, size.height * s) : std::nullopt;
    if (!pixels)
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);

    graphics::BitmapContext bitmap(pixels->width, pixels->height);
    if (!bitmap.isValid())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    auto& canvas = bitmap.canvas();
    // JPEG has no transparency, so the ground is painted first. It also stays as the page when no
    // picture of it can be made, and the translation is then drawn on plain white.
    canvas.setFillColor(graphics::Color::white());
    canvas.fillRect({0, 0, double(pixels->width), double(pixels->height)});
    if (const auto picture = page->thumbnail(pdfdoc::Box::media, pixels->width, pixels->height))
        canvas.drawImage(*picture, {0, 0, double(pixels->width), double(pixels->height)});
    canvas.save();
    // The blocks are laid out in page units while the bitmap counts pixels. Each axis has its own
    // factor because whole pixel counts need not keep the exact proportions of the page.
    canvas.scale(pixels->width / size.width, pixels->height / size.height);
    pdf::TranslationRenderer::draw(blocks, layout, rightToLeft, canvas, size.width, size.height);
    canvas.restore();
    auto jpeg = imaging::encodeJPEG(bitmap.image(), kPreviewQuality);
    if (!jpeg || jpeg->empty())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    co_return std::move(*jpeg);
}

Task<std::filesystem::path> PDFEngine::renderTranslation(std::filesystem::path file,
                                                         std::vector<pdf::TranslationBlock> blocks,
                                                         pdf::TranslationRenderer::Layout layout,
                                                         bool rightToLeft, double dpi, std::string outputName,
                                                         std::optional<std::string> password,
                                                         ProgressHandler progress)
{
    // Blocks without a translation go before the grouping, so a page that has only such blocks
    // never enters `byPage` and is taken over from the source as it is.
    std::erase_if(blocks, [](const auto& block) { return block.translatedText.empty(); });
    if (blocks.empty())
        throw PDFEngineFailure::noInputProvided();
    co_await concurrency::on(m_executor);
    // Fetched once here because the stamping and the page loop below are plain code that cannot
    // await; they ask this object instead.
    const auto cancellation = co_await concurrency::currentCancellation();

    // Blocks keep their given order within a page. They are moved out, so `blocks` holds nothing
    // usable from here on.
    std::map<std::int64_t, std::vector<pdf::TranslationBlock>> byPage;
    for (auto& block : blocks)
        byPage[block.pageIndex].push_back(std::move(block));

    const auto document = openDocument(file, password);
    const int count = document->pageCount();

    // A page with no text of its own (a photo, a scan without its text) keeps
    // its content as it is stored, its pictures in their own encoding and at
    // their own size, and the translation is laid over it. A page with text is
    // redrawn as a picture under its translation, so that its own words leave
    // the text layer.
    std::set<int> laidOver;
    for (const auto& [index, pageBlocks] : byPage) {
        // Indexes outside the document are passed over, here and in the loops below, and are not
        // reported as an error.
        if (index < 0 || index >= count)
            continue;
        // The test is for no text at all. A page whose text is only white space counts as having
        // text and is redrawn.
        if (const auto page = document->page(static_cast<int>(index)); page && page->text().empty())
            laidOver.insert(static_cast<int>(index));
    }
    const auto layOver = [&](const std::filesystem::path& source, const std::string& name) {
        // The drawing callback is told a page's place among the chosen pages, not its index. The
        // set is sorted, so this copy turns one into the other: with pages 2 and 5 laid over,
        // ordinal 1 leads to the blocks of page 5.
        const std::vector<int> order(laidOver.begin(), laidOver.end());
        return stampNow(source, password, PageScope::pages(laidOver), name, {},
                        [&](graphics::Canvas& canvas, int ordinal, int, graphics::Size size) {
                            if (ordinal < 0 || ordinal >= static_cast<int>(order.size()))
                                return;
                            pdf::TranslationRenderer::draw(byPage.at(order[static_cast<std::size_t>(ordinal)]),
                                                                 layout, rightToLeft, canvas, size.width, size.height);
                        },
                        cancellation);
    };
    // When every translated page inside the document is laid over, nothing has to be redrawn: the
    // source is stamped directly and the work below is skipped. Indexes outside the document do
    // not stand in the way of this.
    if (!laidOver.empty() && std::all_of(byPage.begin(), byPage.end(), [&](const auto& entry) {
            return entry.first < 0 || entry.first >= count || laidOver.contains(static_cast<int>(entry.first));
        })) {
        auto result = layOver(file, outputName);
        concurrency::report(progress, 1.0);
        co_return result;
    }

    // The translated pages are drawn one after another into one file that
    // streams each page out as it ends, so memory holds one page picture at
    // a time however many pages there are; the output then takes them and
    // the untouched pages from the source by reference.
    files::RemoveOnExit pictures{temporaryURL(outputName + " pages", "pdf")};
    // From the index of a source page to its place in the file of pictures, which holds only the
    // redrawn pages.
    std::map<int, int> pictureOf;
    {
        // The block ends the context's life before the same file is opened for reading below.
        graphics::PDFContext context(pictures.file);
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, pictures.file);
        for (int i = 0; i < count; ++i) {
            cancellation.check();
            const auto page = document->page(i);
            if (!page)
                continue;
            const auto found = byPage.find(i);
            if (found != byPage.end() && !laidOver.contains(i)) {
                const graphics::Size size = PDFGeometry::displaySize(*page);
                // The resolution settles how fine the picture is, not how large the page becomes:
                // it is drawn into the page's own display size.
                const auto png = pngData(*page, dpi);
                if (!png)
                    throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
                auto& canvas = context.beginPage(size);
                if (!canvas.drawEncodedImage(*png, {0, 0, size.width, size.height}))
                    throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
                pdf::TranslationRenderer::draw(found->second, layout, rightToLeft, canvas, size.width,
                                                     size.height);
                // The right side of an assignment is evaluated first, so the size is read before
                // the new entry exists. The first redrawn page gets 0, the next 1, in the order in
                // which the pages were begun.
                pictureOf[i] = static_cast<int>(pictureOf.size());
            }
            // Drawing takes the first 0.95; the rest is left for putting the output together and
            // writing it.
            concurrency::report(progress, double(i + 1) / double(count) * 0.95);
        }
        if (!context.finish())
            throw PDFEngineFailure(PDFEngineError::writeFailed, pictures.file);
    }
    cancellation.check();

    const auto drawn = pictureOf.empty() ? nullptr : pdfdoc::Document::open(pictures.file);
    // The loop below takes pages out of this file without testing them, so the file must hold
    // exactly as many as were drawn. With no pictures `drawn` is null, and is not touched because
    // no index is found in `pictureOf`.
    if (!pictureOf.empty() && (!drawn || drawn->pageCount() != static_cast<int>(pictureOf.size())))
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    const auto output = pdfdoc::Document::create();
    // Pages are appended in source order, each either as its redrawn picture or from the source.
    // Pages to be laid over come from the source here and get their translation last.
    for (int i = 0; i < count; ++i) {
        const auto found = pictureOf.find(i);
        if (found != pictureOf.end())
            output->insertPage(*drawn->page(found->second), output->pageCount());
        else if (const auto page = document->page(i))
            output->insertPage(*page, output->pageCount());
    }
    if (laidOver.empty())
        co_return writePages(*output, *document, file, password, outputName, progress);
    // With both kinds of page, this file is only a step on the way: it is stamped under the final
    // name and removed when the function is left, after layOver has read it.
    const files::RemoveOnExit redrawn{writePages(*output, *document, file, password, outputName + " redrawn", progress)};
    co_return layOver(redrawn.file, outputName);
}

}  // namespace quillo::pdf
