/*
 * Applies scan filters to encoded pictures, files or decoded images, and encodes the results. Each
 * filter is a list of processing steps from chainOf(), which full renders and previews share, so
 * both follow the same recipe. The public coroutines move to m_executor before doing any work, and
 * the two process() overloads then meet in run(). Failures of the image processor are translated
 * into ImagePipelineFailure, so callers need not know the processor's own error type.
 */
#include "quillo/capture/ImagePipeline.h"

#include "platform/foundation/Files.h"
#include "platform/imageproc/ImageProcessor.h"
#include "platform/imaging/Image.h"

#include <fstream>

namespace quillo::capture {

namespace {

namespace st = imageproc::step;
using Chain = std::vector<imageproc::FilterStep>;

Chain flattenThenClean(double strength) { return {st::FlattenShading{20}, st::CleanPage{strength}}; }

// Steps run in list order. Most recipes even out the shading first, so that the later steps see a
// uniform page; slides are denoised before that. An empty chain leaves the picture's content
// alone, but run() still passes it through the processor and encodes it anew.
Chain chainOf(ScanFilter filter)
{
    switch (filter) {
    case ScanFilter::original: return {};
    case ScanFilter::autoFilter: return flattenThenClean(1.0);
    case ScanFilter::noShadow: return {st::FlattenShading{20}};
    case ScanFilter::lighten: return {st::Exposure{0.6}, st::Gamma{0.85}};
    case ScanFilter::enhance: return {st::FlattenShading{20}, st::CleanPage{1.0}, st::UnsharpMask{1.6, 0.5}};
    case ScanFilter::grayscale: return {st::FlattenShading{20}, st::ColorControls{0, 0, 1.05}};
    // The grayscale recipe plus a threshold. Otsu's method picks one cut for the whole picture, so
    // shading left in place could turn a dim corner black.
    case ScanFilter::blackAndWhite:
        return {st::FlattenShading{20}, st::ColorControls{0, 0, 1.05}, st::OtsuThreshold{}};
    case ScanFilter::removeHandwriting: return {st::FlattenShading{20}, st::WhitenInk{0.22, 0.1}};
    case ScanFilter::eraseMarks: return {st::FlattenShading{20}, st::WhitenInk{0.3, 0.45}};
    case ScanFilter::whiteboard: return {st::FlattenShading{12}, st::WhitePoint{0.98}, st::Vibrance{0.4}};
    case ScanFilter::slides:
        return {st::Median3{}, st::NoiseReduction{0.02, 0.4}, st::FlattenShading{10}, st::CleanPage{0.7}};
    }
    return {};
}

ImagePipelineError fromImageProc(imageproc::ImageProcError e)
{
    switch (e) {
    case imageproc::ImageProcError::unreadableImage: return ImagePipelineError::unreadableImage;
    case imageproc::ImageProcError::renderFailed: return ImagePipelineError::renderFailed;
    case imageproc::ImageProcError::encodeFailed: return ImagePipelineError::encodeFailed;
    }
    return ImagePipelineError::renderFailed;
}

// A format given by the caller wins. Otherwise black and white becomes PNG, which is lossless and
// keeps hard edges free of JPEG artefacts, and the other filters become JPEG at 0.9.
imageproc::Encoding encodingFor(ScanFilter filter, const std::optional<ImageOutputFormat>& format)
{
    const ImageOutputFormat f = format ? *format
                                       : (filter == ScanFilter::blackAndWhite ? ImageOutputFormat::png()
                                                                              : ImageOutputFormat::jpeg(0.9));
    // For PNG the requested quality is ignored and a constant 1 is passed.
    return f.kind == ImageOutputFormat::Kind::png
               ? imageproc::Encoding{imageproc::Encoding::Format::png, 1}
               : imageproc::Encoding{imageproc::Encoding::Format::jpeg, f.quality};
}

// Does its work on the calling thread, so callers must already be on the executor. Only
// ImageProcFailure is translated; other exceptions pass through unchanged.
std::vector<std::uint8_t> run(std::span<const std::uint8_t> data, ScanFilter filter,
                              const std::optional<ImageOutputFormat>& format)
{
    const Chain chain = chainOf(filter);
    try {
        return imageproc::filtered(data, chain, encodingFor(filter, format));
    } catch (const imageproc::ImageProcFailure& failure) {
        throw ImagePipelineFailure(fromImageProc(failure.code));
    }
}

}  // namespace

std::string_view errorText(ImagePipelineError error)
{
    switch (error) {
    case ImagePipelineError::unreadableImage: return "This image could not be read.";
    case ImagePipelineError::renderFailed: return "This image could not be processed.";
    case ImagePipelineError::encodeFailed: return "This image could not be processed.";
    }
    return "This image could not be processed.";
}

ImagePipeline::ImagePipeline() = default;

ImagePipeline& ImagePipeline::shared()
{
    static ImagePipeline pipeline;
    return pipeline;
}

concurrency::Task<std::vector<std::uint8_t>> ImagePipeline::process(std::vector<std::uint8_t> data, ScanFilter filter,
                                                                    std::optional<ImageOutputFormat> format)
{
    // Data, filter and format are held by value in the coroutine's frame, so they stay valid after
    // the switch.
    co_await concurrency::on(m_executor);
    co_return run(data, filter, format);
}

concurrency::Task<std::filesystem::path> ImagePipeline::process(std::filesystem::path source,
                                                                std::filesystem::path destination, ScanFilter filter,
                                                                std::optional<ImageOutputFormat> format)
{
    co_await concurrency::on(m_executor);
    std::ifstream in(source, std::ios::binary);
    // A source that cannot be opened throws filesystem_error, not ImagePipelineFailure, so callers
    // of this overload must expect both.
    if (!in)
        throw std::filesystem::filesystem_error("cannot read", source, std::make_error_code(std::errc::io_error));
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Runs before the destination is touched, so a failed filter leaves an existing file there as
    // it was.
    const auto out = run(data, filter, format);
    // Written beside and moved into place, so a failed write leaves no half file.
    foundation::files::writeFileAtomically(
        destination, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
    co_return destination;
}

concurrency::Task<std::vector<std::pair<ScanFilter, std::vector<std::uint8_t>>>>
ImagePipeline::previews(std::vector<std::uint8_t> data, std::vector<ScanFilter> filters, double maxDimension)
{
    co_await concurrency::on(m_executor);
    std::vector<std::pair<ScanFilter, std::vector<std::uint8_t>>> out;
    // With no filters there is nothing to render, so the data is not even decoded and unreadable
    // data raises no error.
    if (filters.empty())
        co_return out;
    std::vector<Chain> chains;
    // Chains are built in the order of the filters, since the results are paired by index below. A
    // filter listed twice gets two entries.
    for (ScanFilter f : filters)
        chains.push_back(chainOf(f));
    std::vector<std::vector<std::uint8_t>> images;
    try {
        // One call renders all the chains, so a failure yields no previews at all rather than a
        // partial list.
        images = imageproc::previews(data, chains, maxDimension, 0.8);
    } catch (const imageproc::ImageProcFailure& failure) {
        throw ImagePipelineFailure(fromImageProc(failure.code));
    }
    for (std::size_t i = 0; i < filters.size(); ++i)
        out.emplace_back(filters[i], std::move(images[i]));
    co_return out;
}

std::int32_t ImagePipeline::orientation(std::span<const std::uint8_t> data) { return imaging::imageOrientation(data); }

concurrency::Task<imaging::Image> ImagePipeline::applyFilter(ScanFilter filter, imaging::Image image)
{
    co_await concurrency::on(m_executor);
    // Returns the image untouched, without a pass through the processor.
    if (filter == ScanFilter::original)
        co_return image;
    const Chain chain = chainOf(filter);
    try {
        co_return imageproc::filtered(image, chain);
    } catch (const imageproc::ImageProcFailure& failure) {
        throw ImagePipelineFailure(fromImageProc(failure.code));
    }
}

concurrency::Task<std::vector<std::uint8_t>> ImagePipeline::encode(imaging::Image image, ImageOutputFormat format)
{
    co_await concurrency::on(m_executor);
    // An empty image is reported as renderFailed before an encoder is called; encodeFailed is kept
    // for an encoder that gives no data or zero bytes.
    if (image.isEmpty())
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    auto data = format.kind == ImageOutputFormat::Kind::png ? imaging::encodePNG(image)
                                                            : imaging::encodeJPEG(image, format.quality);
    if (!data || data->empty())
        throw ImagePipelineFailure(ImagePipelineError::encodeFailed);
    // The explicit move is needed because *data is not the name of a local variable, so a plain
    // co_return would copy the bytes.
    co_return std::move(*data);
}

}  // namespace quillo::capture
