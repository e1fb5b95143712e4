/*
 * Brings the models behind the after-capture screens into chosen states, using drawn photos
 * instead of a camera, and registers them by name for a light and a dark look. A registered
 * callback sets the style, feeds a session or model with synthetic input and, where the state
 * depends on asynchronous work, blocks or runs the main executor until that work has got far
 * enough. It then puts the model into the context's properties under a short key, with the
 * context's owner passed as parent. Fixtures that need storage share one document store in a
 * temporary home, which must be set up before anything reads the environment.
 */
#include "quillo/app/CaptureFixtures.h"

#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/CodeResultModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/IDPhotoEditorModel.h"
#include "quillo/camera/IDPhotoSizesModel.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/camera/SavedScreenModel.h"
#include "quillo/camera/StitchEditorModel.h"
#include "quillo/camera/TextResultModel.h"
#include "quillo/camera/TimestampSaveModel.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/design/Theme.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"

#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>

namespace quillo::app {

namespace {

using camera::Bytes;

// A sheet of paper with lines of "text" on a grey desk, its tint varied per page.
Bytes pagePhoto(int seed)
{
    constexpr int w = 600, h = 800;
    imaging::Image image(w, h);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF5A5F66u);
    // The sheet narrows from both sides as the seed grows: seed 0 spans x 70 to 530, seed 2 spans
    // 82 to 522. This and the tint keep pages of one session distinguishable.
    const int x0 = 70 + seed * 6, y0 = 60, x1 = 530 - seed * 4, y1 = 740;
    // The tint is lowered by 6 in each of the three low bytes per seed, so seed 1 gives
    // 0xFFEEEBE4. The subtraction works on the whole word, so a seed above 39 would borrow from
    // the neighbouring byte and shift the hue.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image.at(x, y) = 0xFFF4F1EAu - static_cast<std::uint32_t>(seed) * 0x00060606u;
    for (int line = 0; line < 18; ++line) {
        const int y = y0 + 60 + line * 34;
        const int end = x1 - 40 - ((line * 37 + seed * 13) % 140);
        for (int dy = 0; dy < 9; ++dy)
            for (int x = x0 + 40; x < end; ++x)
                image.at(x, y + dy) = 0xFF2B2D33u;
    }
    return imaging::encodeJPEG(image, 0.9).value();
}

// A head and shoulders before a flat backdrop, drawn pixel by pixel: an oval
// face with two dark eyes, brows and a mouth, under a cap of hair.
Bytes portraitPhoto()
{
    constexpr int w = 720, h = 960;
    imaging::Image image(w, h);
    // Ellipse test: offsets are divided by the radii, so a point on the outline gives exactly 1
    // and counts as inside. Both radii must be non-zero.
    auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour is decided by painting order: a later match replaces an earlier one, so
            // the tests run from back to front. Moving the hair below the face, for instance,
            // would cover the eyes and mouth.
            std::uint32_t c = 0xFF6E8FA8u;  // backdrop
            // The ellipse is centred at y 930 with a vertical radius of 190, so the shoulders
            // begin at 740 and run off the bottom of the picture. They win over the neck where the
            // two overlap, because the neck is the else branch.
            if (inside(x, y, 360, 930, 300, 190))
                c = 0xFF2E3A5Cu;  // shoulders
            else if (x > 320 && x < 400 && y > 540 && y < 760)
                c = 0xFFC4957Au;  // neck
            if (inside(x, y, 360, 380, 135, 170))
                c = 0xFF33241Cu;  // hair
            // The cut at y 300 leaves the hair above it as a straight fringe. Below it, the hair's
            // wider radius, 135 against 118, still shows at the sides.
            if (inside(x, y, 360, 420, 118, 150) && y > 300)
                c = 0xFFD9AE90u;  // face
            // Mirrors the features about the middle of the face at x 360, giving centres at 312
            // and 408. The iris comes after the eye so that it lies on top.
            for (int side : {-1, 1}) {
                if (inside(x, y, 360 + side * 48, 372, 32, 8))
                    c = 0xFF4A3328u;  // brow
                if (inside(x, y, 360 + side * 48, 400, 25, 12))
                    c = 0xFFEDEDED;  // eye
                if (inside(x, y, 360 + side * 48, 400, 10, 10))
                    c = 0xFF18202Au;  // iris
            }
            if (inside(x, y, 360, 452, 15, 11))
                c = 0xFFB98A70u;  // nose
            if (inside(x, y, 360, 500, 38, 11))
                c = 0xFF9C4E4Eu;  // mouth
            image.at(x, y) = c;
        }
    return imaging::encodeJPEG(image, 0.92).value();
}

// Overlapping strips of one page photo, as a mega scan takes them.
std::vector<Bytes> flatStrips()
{
    // Each strip is a single flat colour, 4 darker per channel than the one before: 0xFFF1EEE6,
    // 0xFFEDEAE2, 0xFFE9E6DE. No strip has detail that could be matched with its neighbour, which
    // is what the unaligned stitch fixture needs, so adding texture here would change that scene.
    std::vector<Bytes> strips;
    for (int i = 0; i < 3; ++i) {
        imaging::Image image(600, 400);
        std::fill(image.pixels.begin(), image.pixels.end(), 0xFFF1EEE6u - static_cast<std::uint32_t>(i) * 0x00040404u);
        strips.push_back(imaging::encodeJPEG(image, 0.9).value());
    }
    return strips;
}

// Makes a session in the given mode holding the first pages of pagePhoto, seeds 0 up to pages - 1.
// With 0 pages it still runs addPages, with an empty list, and returns an empty session.
camera::CaptureSessionModel* session(FixtureContext& context, capture::CaptureMode mode, int pages)
{
    // Called for its side effect: the first call points QUILLO_HOME at the temporary directory,
    // and this has to happen before the session is created.
    fixtureStore();
    auto* s = new camera::CaptureSessionModel(&context.owner);
    s->setMode(mode);
    std::vector<Bytes> photos;
    for (int i = 0; i < pages; ++i)
        photos.push_back(pagePhoto(i));
    // Blocks until the pages are in, so callers can build a review on the session straight away.
    concurrency::syncWait(s->addPages(std::move(photos)));
    return s;
}

camera::DocumentReviewModel::Environment editorEnvironment()
{
    // Only the store is supplied; the other members stay null or empty, so an editor made with
    // this has no further services from its environment.
    return {fixtureStore(), nullptr, nullptr, {}, {}, {}, {}};
}

// Runs the main executor instead of sleeping, so that work queued on it can move on and make the
// condition true. The wait is limited to 60 seconds.
void waitFor(const std::function<bool()>& done)
{
    concurrency::MainExecutor::shared().runUntil(done, std::chrono::seconds(60));
}

camera::IDPhotoEditorModel* idPhotoEditor(FixtureContext& context, Bytes photo, capture::IDPhotoBackground background)
{
    std::vector<Bytes> photos(1, std::move(photo));
    auto* s = new camera::CaptureSessionModel(&context.owner);
    s->setMode(capture::CaptureMode::idPhoto);
    concurrency::syncWait(s->addPages(std::move(photos)));
    // The editor receives the session by reference, so the session has to live as long as the
    // editor. Both are given the same owner for that reason.
    auto* editor = new camera::IDPhotoEditorModel(*s, {}, editorEnvironment(), &context.owner);
    // Set before appear() so that the work started there already uses the requested background.
    editor->setBackground(background);
    editor->appear();
    // Being idle is not enough by itself, as a model that has not begun is idle too. The wait
    // therefore also asks for a result and at least one finished render.
    waitFor([editor] { return editor->result() && !editor->isWorking() && editor->finishedRenders() > 0; });
    return editor;
}

// Builds the review model for a session and returns it once there is a preview for every entry of
// kReviewFilters, so the picture is not taken with a half-filled filter row. The limit here is 30
// seconds. The session is passed by reference and must outlive the model.
camera::DocumentReviewModel* review(FixtureContext& context, camera::CaptureSessionModel& s)
{
    auto* model = new camera::DocumentReviewModel(s, camera::DocumentReviewModel::PageSource::camera, {},
                                                  {fixtureStore(), nullptr, nullptr, {}, {}, {}, {}}, &context.owner);
    concurrency::MainExecutor::shared().runUntil(
        [model] { return model->previewedFilters().size() == camera::kReviewFilters.size(); },
        std::chrono::seconds(30));
    return model;
}

// Publishes the model under the name the scene looks it up by. The variant is made explicitly from
// a QObject pointer, so it holds that type and not the derived model's. The name is read as
// Latin-1.
void hand(FixtureContext& context, const char* property, QObject* model)
{
    context.properties.insert(QString::fromLatin1(property), QVariant::fromValue<QObject*>(model));
}

}  // namespace

// A library home of the screenshot's own, with a store the review can save into.
storage::DocumentStore& fixtureStore()
{
    // The order of these statics matters. The directory must exist before its path goes into
    // QUILLO_HOME, and the variable must be set before FileStore::fromEnvironment() runs.
    // Destruction goes the other way, so the store is gone before the page counter, the sidecars
    // and finally the directory it writes to.
    static QTemporaryDir home;
    // A static initialised by a lambda makes the assignment run once, on the first call, however
    // often the store is asked for.
    static const bool set = [] {
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)set;
    static storage::QpdfPageCounter pages;
    static storage::NoEditSidecars edits;
    static storage::DocumentStore store(storage::FileStore::fromEnvironment(), pages, edits);
    return store;
}

// Sets the style for themes created afterwards, so a fixture calls it before building its models.
// The setting is shared and outlasts the fixture, which is why the light ones set it as well. A
// scheme other than "dark" gives light.
void useFixtureStyle(const char* scheme)
{
    design::Theme::setPreviewStyleForNewThemes(QLatin1String(scheme) == QLatin1String("dark")
                                                   ? design::InterfaceStyle::dark
                                                   : design::InterfaceStyle::light);
}

void addCaptureFixtures(FixtureRegistry& fixtures)
{
    using capture::CaptureMode;
    // Registers 24 fixtures per scheme, 48 in all. The lambdas keep the scheme as a plain pointer,
    // which stays valid after the loop because it points to a string literal; a pointer into a
    // temporary string would not.
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Camera.DocumentReviewScreen.
        fixtures.add(QStringLiteral("capture-review-1-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            hand(c, "review", review(c, *session(c, CaptureMode::scan, 1)));
        });
        fixtures.add(QStringLiteral("capture-review-3-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 3));
            model->setCurrentIndex(1);
            // review() waited for the previews before the index moved to the second page. The wait
            // is repeated so that the set is complete again if the move makes the model start
            // over.
            concurrency::MainExecutor::shared().runUntil(
                [model] { return model->previewedFilters().size() == camera::kReviewFilters.size(); },
                std::chrono::seconds(30));
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-comparing-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 2));
            model->setComparing(true);
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-busy-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // Kept in a variable because the review and the finish below must act on the same
            // session.
            auto* ses = session(c, CaptureMode::scan, 2);
            auto* model = review(c, *ses);
            // A finish that has begun: the overlay stays while the picture is taken.
            concurrency::detach(
                [](camera::CaptureSessionModel* target) -> concurrency::Task<void> {
                    // The session comes in as a parameter, not a capture: coroutine parameters are
                    // copied into its frame, while captures would vanish with the temporary lambda
                    // as soon as this statement ends.
                    co_await target->finish("Busy");
                }(ses),
                &concurrency::MainExecutor::shared());
            // Stops as soon as the work has begun. Waiting for the finish itself, as syncWait
            // would, could miss the busy state this scene shows.
            concurrency::MainExecutor::shared().runUntil([ses] { return ses->isWorking(); }, std::chrono::seconds(5));
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-review-text-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto* model = review(c, *session(c, CaptureMode::scan, 1));
            // Awaited so that the page's text has been read before the model is handed over.
            concurrency::syncWait(model->readingPageText());
            hand(c, "review", model);
        });
        fixtures.add(QStringLiteral("capture-results-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto* ses = session(c, CaptureMode::qrCode, 1);
            // The drawn page contains no code, so the payload is put in by hand. It is set before
            // the review is built, so the model finds it from the start.
            ses->setScannedCode(std::string("https://example.org/menu?table=12"));
            auto* model = review(c, *ses);
            concurrency::syncWait(model->saving());
            hand(c, "review", model);
        });
        // Component Quillo.Camera.ManualCropScreen, a corner held down.
        fixtures.add(QStringLiteral("capture-crop-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto* crop = new camera::ManualCropModel(pagePhoto(0), std::nullopt, std::nullopt, {},
                                                     capture::DocumentDetector::shared(), &c.owner);
            concurrency::syncWait(crop->prepareCorners());
            // The corners must have been prepared first, or there would be nothing to drag. No
            // call that ends the drag follows, so the corner is still held when the model is
            // handed over. The 300 by 400 pair has the same proportions as the 600 by 800 photo.
            crop->dragCorner(0, {30, 40}, {300, 400});
            hand(c, "crop", crop);
        });
        // Component Quillo.Camera.CardSheetReviewScreen.
        fixtures.add(QStringLiteral("capture-card-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            fixtureStore();
            // Seeds 0 and 2 give two visibly different sides, 460 and 440 pixels wide and 12 steps
            // apart in tint.
            auto* card = new camera::CardSheetReviewModel(capture::CardTemplate::idCard, {pagePhoto(0), pagePhoto(2)},
                                                          {}, camera::CaptureServices::shared(), {}, &c.owner);
            concurrency::syncWait(card->refresh());
            hand(c, "card", card);
        });
        // Component Quillo.Camera.CodeResultSheet, one per kind.
        const std::pair<const char*, const char*> codes[] = {
            {"link", "https://example.org/menu?table=12"},
            {"wifi", "WIFI:T:WPA;S:Harbour Guest;P:tide-2026;;"},
            {"phone", "tel:+44 20 7946 0958"},
            {"email", "mailto:desk@example.org?subject=Hello"},
            {"contact", "BEGIN:VCARD\nVERSION:3.0\nFN:Ana Lima\nEND:VCARD"},
            {"text", "Locker 14 · level 2"},
        };
        for (const auto& [kind, payload] : codes) {
            // The payload is copied into a string owned by the lambda, since the callback may run
            // after the table of codes has gone. The kind is used for the name alone.
            fixtures.add(QStringLiteral("capture-code-%1-%2").arg(QLatin1String(kind), s),
                         [scheme, payload = std::string(payload)](FixtureContext& c) {
                             useFixtureStyle(scheme);
                             hand(c, "code", new camera::CodeResultModel(payload, "org.iso.QRCode", {}, false, &c.owner));
                         });
        }
        // Component Quillo.Camera.IDPhotoEditorScreen: a face found, and a picture without one.
        fixtures.add(QStringLiteral("capture-idphoto-ready-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            fixtureStore();
            hand(c, "editor", idPhotoEditor(c, portraitPhoto(), capture::IDPhotoBackground::white));
        });
        fixtures.add(QStringLiteral("capture-idphoto-warning-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            fixtureStore();
            // The sheet with text lines has no face in it, which is what brings out the warning.
            // The helper still waits for a result and a finished render.
            hand(c, "editor", idPhotoEditor(c, pagePhoto(1), capture::IDPhotoBackground::lightBlue));
        });
        // Component Quillo.Camera.IDPhotoSizesSheet, searching and finding nothing.
        for (const auto& [state, query] : {std::pair{"search", "35 × 45"}, std::pair{"nomatch", "35 x 45"}}) {
            // The two queries differ in one character: the first has the multiplication sign, the
            // second the letter x. Making them alike would turn both fixtures into the same scene.
            // The sign is outside ASCII, hence fromUtf8.
            fixtures.add(QStringLiteral("capture-sizes-%1-%2").arg(QLatin1String(state), s),
                         [scheme, query = QString::fromUtf8(query)](FixtureContext& c) {
                             useFixtureStyle(scheme);
                             auto* sheet = new camera::IDPhotoSizesModel("UK Passport", {}, {}, &c.owner);
                             sheet->setQuery(query);
                             hand(c, "sizes", sheet);
                         });
        }
        // Component Quillo.Camera.TextResultScreen, its text saved as a file.
        fixtures.add(QStringLiteral("capture-text-saved-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            fixtureStore();
            const auto services = camera::CaptureServices::shared();
            auto* text = new camera::TextResultModel({}, {}, {services.engine, services.files, services.writeImage, {}},
                                                     &c.owner);
            // The text has to be in place before save(), which writes what the model holds at that
            // moment.
            text->setText(QStringLiteral("Harbour Office\nOpening hours\nMonday to Friday 8:00 – 17:30\n\n"
                                         "Deliveries at the side entrance."));
            text->save();
            hand(c, "result", text);
        });
        // Component Quillo.Camera.TimestampSaveScreen, a capture that could not be saved.
        fixtures.add(QStringLiteral("capture-timestamp-failed-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // A session with no pages gives the saver nothing to save, so the run ends in the
            // failed state awaited below.
            auto* saver = new camera::TimestampSaveModel(*session(c, CaptureMode::timestamp, 0), {}, editorEnvironment(),
                                                         &c.owner);
            saver->appear();
            waitFor([saver] { return saver->failed(); });
            hand(c, "saver", saver);
        });
        // Component Quillo.Camera.StitchEditorScreen, frames with nothing to align.
        fixtures.add(QStringLiteral("capture-stitch-unaligned-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            fixtureStore();
            // Built here and not through session(), which would fill it with page photos whose
            // text lines offer detail to align.
            auto* ses = new camera::CaptureSessionModel(&c.owner);
            ses->setMode(CaptureMode::megaScan);
            concurrency::syncWait(ses->addPages(flatStrips()));
            auto* editor = new camera::StitchEditorModel(*ses, {}, editorEnvironment(), &c.owner);
            editor->appear();
            // Waits for the editor to become idle and asks for no result, since these strips are
            // not expected to join.
            waitFor([editor] { return !editor->isWorking(); });
            hand(c, "editor", editor);
        });
        // Component Quillo.Camera.SavedScreen: a rendered first page, two more files, two suggestions.
        fixtures.add(QStringLiteral("capture-saved-extras-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // Comes before CaptureServices::shared() so that QUILLO_HOME is already set when the
            // services are fetched.
            auto& store = fixtureStore();
            (void)store;
            const auto services = camera::CaptureServices::shared();
            std::vector<std::filesystem::path> pages;
            for (int i = 0; i < 2; ++i) {
                // Writes page-1.jpg and page-2.jpg. Both must be on disk before makePDF is given
                // their paths.
                pages.push_back(services.files.temporaryURL("page-" + std::to_string(i + 1), "jpg"));
                services.writeImage(pages.back(), pagePhoto(i));
            }
            pdf::ImageToPDFConfig config;
            config.sizing = pdf::PDFPageSizing::fitImage();
            // The fixed base name, in place of one taken from the clock, keeps the file name in
            // the summary from following the time of the run.
            const auto pdf = concurrency::syncWait(services.engine.makePDF(pages, config, "Quillo_Scan_20270115_0930"));
            camera::SavedScreenModel::Inputs inputs;
            inputs.title = "Saved";
            // The page count is written out by hand and has to be changed together with the loop
            // above.
            inputs.summary = pdf.filename().string() + " · 2 pages";
            inputs.fileURL = pdf;
            inputs.extraFiles = pages;
            inputs.suggestionsLabel = "Do more with this scan";
            inputs.suggestions = {{QUuid::createUuid(), "Add page", "plus.rectangle.on.rectangle", {}},
                                  {QUuid::createUuid(), "Open in Files", "folder", {}}};
            auto* saved = new camera::SavedScreenModel(std::move(inputs), {services.engine, {}, {}}, &c.owner);
            // Awaited so that the first page's thumbnail is there when the screen is drawn.
            concurrency::syncWait(saved->loadThumbnail());
            hand(c, "saved", saved);
        });
        // Component Quillo.Camera.CaptureReviewScreen at its stages.
        for (const char* stage : {"preparing", "empty"}) {
            // The stage is stored as a std::string, so the comparison with "empty" inside the
            // callback compares text and not pointers.
            fixtures.add(QStringLiteral("capture-router-%1-%2").arg(QLatin1String(stage), s),
                         [scheme, stage = std::string(stage)](FixtureContext& c) {
                             useFixtureStyle(scheme);
                             auto* ses = session(c, CaptureMode::qrCode, 0);
                             auto* router = new camera::CaptureReviewRouter(
                                 *ses, {}, {fixtureStore(), nullptr, nullptr, {}, {}, {}, {}}, {}, true, &c.owner);
                             // Both stages start from a session without pages. For "empty",
                             // prepare() runs to its end and finds none; for "preparing", it is
                             // not called, so the router stays in its initial state.
                             if (stage == "empty")
                                 concurrency::syncWait(router->prepare());
                             hand(c, "router", router);
                         });
        }
    }
}

}  // namespace quillo::app
