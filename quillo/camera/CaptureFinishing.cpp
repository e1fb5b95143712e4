/*
 * Turns the session's pages into the outcome of its mode. finish() prepares the frames and hands
 * them to runRoute(), which picks the processing by the mode's route; the results are documents,
 * image files, text or a code. Images on their way to a PDF are first written as numbered
 * temporary files. The session counts as working throughout, and an exception from any step comes
 * back to finish(), which turns it into an error message and an empty outcome.
 */
#include "quillo/camera/CaptureSessionModel.h"

#include "quillo/camera/RunOn.h"
#include "quillo/capture/CardComposer.h"
#include "quillo/capture/ImageStitcher.h"
#include "quillo/capture/PortraitStudio.h"
#include "quillo/capture/SpreadSplitter.h"
#include "quillo/capture/TimestampStamper.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/FileStore.h"

#include <exception>

namespace quillo::camera {

using capture::CaptureMode;
using Route = capture::ProcessingRoute::Kind;

namespace {

// "scan" for the scan mode, "camera-<mode>" for the others.
std::string usageRoute(CaptureMode mode)
{
    if (mode == CaptureMode::scan)
        return "scan";
    return "camera-" + std::string(capture::rawValue(mode));
}

// Shared by the PDFs that go through makePDF(); the card sheet and the ID-photo sheet are made by
// their own services without it.
pdf::ImageToPDFConfig pageConfig()
{
    pdf::ImageToPDFConfig config;
    config.sizing = pdf::PDFPageSizing::fitImage();
    config.marginFraction = 0;
    config.imageQuality = 0.85;
    return config;
}

capture::TimestampStyle clockInStyle(std::optional<std::string> place, QPointF position)
{
    // Only the place and the position vary from stamp to stamp.
    capture::TimestampStyle style;
    style.label = "Clock-in";
    style.corner = capture::StampCorner::bottomLeft;
    style.accentColor = {0.078, 0.722, 0.651, 1};
    style.showsWeekday = true;
    style.placeName = std::move(place);
    style.note = std::nullopt;
    style.widthFraction = 0.52;
    style.position = graphics::Point{position.x(), position.y()};
    return style;
}

}  // namespace

concurrency::Task<CaptureOutcome> CaptureSessionModel::finish(std::string name)
{
    // Leaves before anything is touched, so an earlier error message stays.
    if (m_pages.isEmpty())
        co_return CaptureOutcome::none();
    setWorking(true);
    setErrorMessage(std::nullopt);
    std::exception_ptr failure;
    try {
        auto frames = co_await preparedFrames();
        // Recorded between preparation and processing: a run whose route then fails is still
        // counted, one whose preparation fails is not.
        if (m_services.usage)
            m_services.usage(record::RecordEvent::usedTool(usageRoute(m_mode)));
        auto outcome = co_await runRoute(std::move(frames), name);
        setWorking(false);
        co_return outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    // The message is set before the working flag falls, so whoever reacts to the end of the work
    // already finds it.
    setErrorMessage(design::userMessage(failure));
    setWorking(false);
    co_return CaptureOutcome::none();
}

concurrency::Task<std::vector<std::filesystem::path>>
CaptureSessionModel::writeNumbered(const std::vector<Bytes>& images, const std::string& prefix)
{
    std::vector<std::filesystem::path> locations;
    // Written one after another, so the paths keep the order of the images, and the names count
    // from 1: "page-1", "page-2". The images are held by reference, so the caller must keep them
    // alive until this task is done.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto location = m_services.files.temporaryURL(prefix + "-" + std::to_string(i + 1), "jpg");
        // Capturing by reference works because the loop waits for each write before it moves on.
        co_await runOn(concurrency::ThreadPool::shared(), [&] {
            m_services.writeImage(location, images[i]);
            return 0;
        });
        locations.push_back(location);
    }
    co_return locations;
}

concurrency::Task<std::filesystem::path> CaptureSessionModel::makePDF(std::vector<std::filesystem::path> images,
                                                                     std::string name)
{
    co_return co_await m_services.engine.makePDF(std::move(images), pageConfig(), std::move(name));
}

concurrency::Task<CaptureOutcome> CaptureSessionModel::runRoute(std::vector<Bytes> frames, const std::string& name)
{
    const auto route = capture::route(m_mode);
    switch (route.kind) {
    case Route::document: {
        auto files = co_await writeNumbered(frames, "page");
        co_return CaptureOutcome::document(co_await makePDF(std::move(files), name));
    }
    case Route::bookSpread: {
        std::vector<Bytes> pages;
        for (auto& frame : frames) {
            // Without splitting, a frame becomes one page as it is. With it, the halves follow in
            // the order the splitter returns them: three frames of two halves each make
            // "book-page-1" to "book-page-6".
            if (!m_bookSplitsSpread) {
                pages.push_back(std::move(frame));
                continue;
            }
            auto halves = co_await m_services.splitter.split(std::move(frame), m_bookSplitHorizontal, m_bookRightToLeft);
            for (auto& half : halves)
                pages.push_back(std::move(half));
        }
        auto files = co_await writeNumbered(pages, "book-page");
        co_return CaptureOutcome::document(co_await makePDF(std::move(files), name));
    }
    case Route::cards: {
        // In the ID-card mode the template chosen in the session counts; other modes on this route
        // bring their own card.
        const auto card = m_mode == CaptureMode::idCard ? m_cardTemplate : route.card;
        co_return CaptureOutcome::document(
            co_await m_services.composer.composeSheet(std::move(frames), card, capture::PaperSize::a4, name, 10, 15));
    }
    case Route::idPhoto: {
        // Only the first frame is used, and front() on an empty vector is undefined.
        if (frames.empty())
            co_return CaptureOutcome::none();
        auto photo = co_await m_services.studio.render(std::move(frames.front()), m_idPhotoSpec,
                                                       capture::IDPhotoBackground::white, false,
                                                       capture::IDPhotoAdjustment{0, 1}, 600);
        // Laid out from the finished photo, not from the frame. The image data is copied, not
        // moved, because it is needed again for the photo's own file.
        auto sheet = co_await m_services.studio.printSheet(photo.imageData, photo.spec, capture::PaperSize::fourBySix,
                                                           name + " sheet", 3, 5);
        std::vector<Bytes> photos(1, photo.imageData);
        auto files = co_await writeNumbered(photos, "id-photo");
        // The photo comes first in the outcome and the print sheet second.
        files.push_back(std::move(sheet));
        co_return CaptureOutcome::images(std::move(files));
    }
    case Route::timestamp: {
        if (frames.empty())
            co_return CaptureOutcome::none();
        auto place = m_timestampPlace;
        // The place service is asked only when the session has no place, and its answer serves
        // this stamp alone; it isn't stored in the session.
        if (!place && m_services.placeName)
            place = co_await m_services.placeName();
        // The clock is read here, after any wait for the place, so the stamp shows the time of
        // stamping, not of the call to finish().
        auto stamped = co_await m_services.stamper.stamp(std::move(frames.front()), m_services.now(),
                                                         clockInStyle(std::move(place), m_timestampPosition));
        std::vector<Bytes> images(1, std::move(stamped));
        auto files = co_await writeNumbered(images, "timestamped");
        co_return CaptureOutcome::document(co_await makePDF(std::move(files), name));
    }
    case Route::stitch: {
        // All frames become one image, which is returned as an image file and not as a PDF.
        auto result = co_await m_services.stitcher.stitch(std::move(frames), route.axis);
        std::vector<Bytes> images(1, std::move(result.imageData));
        co_return CaptureOutcome::images(co_await writeNumbered(images, "stitched"));
    }
    case Route::text: {
        std::string text;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Recognition runs behind the engine's other work, on its executor.
            const auto blocks = co_await runOn(m_services.engine.executor(), [&] {
                return pdf::PDFEngine::recognizeText(frames[i], {});
            });
            std::string page;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                if (b > 0)
                    page += '\n';
                page += blocks[b].string;
            }
            // Blocks are joined by a line break and pages by an empty line: "A" and "B" on the
            // first page and "C" on the second give "A\nB\n\nC". A page with no text still adds
            // its separator.
            if (i > 0)
                text += "\n\n";
            text += page;
        }
        // Stored before the move on the next line, which would leave nothing to store.
        setExtractedText(text);
        co_return CaptureOutcome::ofText(std::move(text));
    }
    case Route::liveCode:
        // The frames play no part here; the outcome is the code held by the session, if there is
        // one.
        co_return m_scannedCode ? CaptureOutcome::code(*m_scannedCode) : CaptureOutcome::none();
    case Route::liveTranslate: co_return CaptureOutcome::none();
    }
    co_return CaptureOutcome::none();
}

}  // namespace quillo::camera
