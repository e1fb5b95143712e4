/*
 * Registers fixtures that put the camera screen into a chosen state without a real camera. Each
 * fixture builds a stage: a virtual clock, a played camera, a controller on it and the screen's
 * model. The stage steps the clock and lets the work of each step finish until the wanted state
 * holds, then hands the model to the view. Some fixtures go on from there, by changing settings,
 * taking shots or waiting on the loaded view. Scene time moves only when the code here advances
 * it, so a state once reached can be held while it is drawn.
 */
#include "quillo/app/CameraFixtures.h"

#include "quillo/app/CaptureFixtures.h"

#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ControllerCamera.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"
#include "quillo/translate/LiveTranslateModel.h"
#include "quillo/translate/LiveTranslation.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <QVariant>

#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

namespace quillo::app {

namespace {

using capture::CameraController;
using capture::CaptureMode;
using namespace std::chrono_literals;

// Everything one camera fixture needs, kept as long as the rendered screen.
struct CameraStage final : QObject {
    // Declared first so that it is destroyed last: the cameras, the controller and the screen all
    // work with this clock.
    concurrency::VirtualClock clock;
    std::unique_ptr<cameradevice::SyntheticCamera> device;
    std::unique_ptr<cameradevice::CameraDevice> played;  // films a picture in place of the synthetic scene
    std::unique_ptr<CameraController> controller;
    std::unique_ptr<camera::ControllerCamera> adapter;
    // The screen's environment refers to these settings, so they stand before the screen and
    // outlive it.
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<camera::CameraScreenModel> screen;

    // Takes the stage down from the top: the screen first, as it works through the adapter, then
    // the adapter, then the controller it refers to. The played camera goes after the controller,
    // which holds a plain pointer to it; the synthetic one follows with the remaining members.
    ~CameraStage() override
    {
        screen.reset();
        controller->stop(std::nullopt);
        // Lets work still queued at the stop run out while the adapter and controller it may touch
        // exist.
        settle();
        adapter.reset();
        controller.reset();
        played.reset();
    }

    // Waits until the work queued so far is done. A marker job is posted to each queue and waited
    // for, which relies on a queue running its jobs in order. The main executor comes last, so
    // results the queues posted to it are handled before this returns. Calling it from one of the
    // two queues would block for good, since the marker could not run.
    void settle()
    {
        // The session queue is first, so that what its jobs hand to the video queue lies ahead of
        // the second marker.
        for (auto* queue : {&controller->sessionQueue(), &controller->videoQueue()}) {
            std::promise<void> done;
            queue->post([&] { done.set_value(); });
            done.get_future().wait();
        }
        concurrency::MainExecutor::shared().runUntilIdle();
    }

    // Frame by frame, each through detection, until `done` holds (a minute of scene time at most).
    void playUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each step, so one that already holds costs no frame. 600
        // steps of 100 ms make the 60 seconds; running out of them is not reported, and the caller
        // goes on with the state as it is.
        for (int frame = 0; frame < 600 && !done(); ++frame) {
            clock.advance(100ms);
            settle();
        }
    }
};

// A camera screen in `mode` whose synthetic scene (or the picture `played`)
// is played until `ready`.
CameraStage& stage(FixtureContext& context, CaptureMode mode, const std::function<bool(CameraStage&)>& ready,
                   cameradevice::SyntheticSubject subject = cameradevice::SyntheticSubject::page,
                   cameradevice::CameraAuthorization access = cameradevice::CameraAuthorization::authorized, bool withDevice = true,
                   const std::filesystem::path& played = {})
{
    fixtureStore();  // the screenshot's own home first
    // Owned by the fixture's owner object, which keeps the returned reference valid after this
    // function ends.
    auto* s = new CameraStage;
    s->setParent(&context.owner);
    auto script = cameradevice::defaultSyntheticScript();
    script.subject = subject;
    script.videoSize = {480, 640};
    script.photoSize = {1500, 2000};
    // Ten frames a second matches the 100 ms step of playUntil: each step brings one frame.
    script.fps = 10;
    // Made even when a picture is played or no device is wanted, because the controller takes its
    // camera access from this object.
    s->device = std::make_unique<cameradevice::SyntheticCamera>(std::move(script), s->clock);
    s->device->access().setStatus(access);
    if (!played.empty())
        s->played = cameradevice::makeCamera(cameradevice::CameraChoice{cameradevice::CameraChoice::Kind::file, 0, played}, s->clock);
    cameradevice::CameraDevice* device = s->played ? s->played.get() : s->device.get();
    // Without a device the controller gets null but still the access status set above, so "no
    // camera" and "not allowed" can be staged apart.
    s->controller = std::make_unique<CameraController>(CameraController::Environment{
        withDevice ? device : nullptr, &s->device->access(), &s->clock, &concurrency::MainExecutor::shared(),
        [] { return std::string(); }});
    s->adapter = std::make_unique<camera::ControllerCamera>(*s->controller);
    // A settings file of its own, so choices made on one stage don't reach another.
    s->defaults = std::make_unique<foundation::UserDefaults>(storage::FileStore::shared().temporaryURL("defaults", "json"));
    // The shot of a fixture waits for a look from the user: manual capture.
    s->defaults->set("scan.autoCapture", false);
    camera::CameraScreenModel::Environment environment{
        *s->adapter,
        camera::CaptureServices::shared(),
        {fixtureStore(), nullptr, &s->clock, {}, {}, {}, {}},
        *s->defaults,
        s->clock,
        {},
        {}};
    s->screen = std::make_unique<camera::CameraScreenModel>(mode, std::function<void()>{}, std::move(environment));
    capture::CameraFrameProvider::install(context.engine, *s->controller);
    s->screen->appeared();
    s->screen->setActive(true);
    // With access denied or no device the camera can't reach the running state; waiting for it
    // would use up all 600 steps.
    const bool runs = access == cameradevice::CameraAuthorization::authorized && withDevice;
    // A live mode's camera stands down for its scanner and never runs.
    s->playUntil([s, &ready, runs] {
        // Both parts must hold in the same step: the camera runs, where it is expected to, and the
        // fixture's own condition is met. `ready` is captured by reference, which is enough
        // because playUntil calls it only before returning.
        return (!runs || s->screen->usesLiveScanner() ||
                s->controller->status().kind == capture::CameraStatus::Kind::running) &&
               ready(*s);
    });
    context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(s->screen.get()));
    return *s;
}

// A page outline is found and has been steady for more than half of the progress that stability
// counts.
bool outlined(CameraStage& s) { return s.controller->detectedQuad() && s.controller->stabilityProgress() > 0.5; }
// The viewfinder's reveal has ended at exactly 1 and more than five preview frames have come, so
// the picture is drawn in full.
bool revealed(CameraStage& s) { return s.screen->viewfinder().reveal() == 1 && s.controller->previewFrame() > 5; }

// Shoots until the session holds `count` pages.
void shootPages(CameraStage& s, int count)
{
    // The next shot waits until the last one has added its page and shooting is over. With a count
    // of 2 on an empty session that is two rounds; with 0 the loop is skipped. A shot that adds no
    // page is followed by another, as only the page count ends the loop.
    while (s.screen->session().pageCount() < count) {
        const int before = s.screen->session().pageCount();
        s.screen->shooting().shootLater();
        s.playUntil([&s, before] { return s.screen->session().pageCount() > before && !s.screen->shooting().isShooting(); });
    }
    // A page counts as soon as it is in the session; this waits for the work still done on it.
    s.playUntil([&s] { return !s.screen->session().isWorking(); });
}

bool statusShown(CameraStage& s) { return !s.screen->statusPanelQt().isEmpty(); }

// A notice on a sheet of paper on a desk, photographed from above: English
// lines for the live translation to read.
std::filesystem::path noticeOnADesk()
{
    // The same 3:4 shape as the script's video (480x640) and photo (1500x2000) sizes.
    constexpr int width = 960, height = 1280;
    graphics::BitmapContext context(width, height);
    auto& canvas = context.canvas();
    canvas.setFillColor(graphics::Color::rgb(0x5C4E42));
    canvas.fillRect({0, 0, width, height});
    canvas.setFillColor(graphics::Color::rgb(0xF6F4EE));
    // The paper spans 70 to 890 across and 150 to 1130 down, which leaves desk visible on every
    // side.
    canvas.fillRect({70, 150, width - 140, height - 300});
    graphics::TextStyle style;
    style.font.family = "DejaVu Sans";
    style.font.size = 50;
    style.font.weight = 600;
    style.color = graphics::Color::rgb(0x1C1E22);
    // Each string stays on one row, in a box of its own measured size.
    style.wraps = false;
    style.alignment = graphics::TextAlignment::left;
    const char* lines[] = {"Good morning", "The library opens at nine", "Please return your books",
                           "The garden is closed today"};
    // Rows start at 300, 490, 680 and 870, so the last one still lies well above the paper's lower
    // edge at 1130.
    double y = 300;
    for (const char* line : lines) {
        const graphics::Size measured = canvas.measureText(line, style);
        canvas.drawText(line, style, {120, y, measured.width, measured.height});
        y += 190;
    }
    const auto path = storage::FileStore::shared().temporaryURL("notice", "png");
    const auto png = imaging::encodePNG(context.image());
    if (!png)
        throw std::runtime_error("fixture: cannot encode the notice");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                static_cast<std::streamsize>(png->size()));
    return path;
}

// Whether every line the live translation reads has its translation.
bool everyLineTranslated(CameraStage& s)
{
    const auto& live = s.screen->live().translation().model();
    // With nothing read yet the loop below would find no gap and report success, so an empty list
    // counts as not ready.
    if (live.items().empty())
        return false;
    // Translations are looked up by the text read, so a line read differently in a later frame
    // needs an entry of its own.
    for (const auto& item : live.items())
        if (!live.translations().contains(item.transcript))
            return false;
    return true;
}

}  // namespace

// Adds 17 fixtures for each of the two schemes, named like "camera-scan-light". The lambdas run
// later, when a fixture is asked for, so they take the scheme by value; it points to a literal and
// stays valid.
void addCameraFixtures(FixtureRegistry& fixtures)
{
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Camera.CameraScreen.
        fixtures.add(QStringLiteral("camera-scan-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            stage(c, CaptureMode::scan, outlined);
        });
        fixtures.add(QStringLiteral("camera-passport-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // The outline alone could be there before the reveal has ended, so both are awaited.
            stage(c, CaptureMode::passport, [](CameraStage& x) { return revealed(x) && outlined(x); });
        });
        // Render it at 390x600: the top bar moves into the viewfinder.
        fixtures.add(QStringLiteral("camera-compact-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            stage(c, CaptureMode::scan, outlined);
        });
        fixtures.add(QStringLiteral("camera-settings-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // The settings are changed after the stage has settled, so they act on a screen that
            // is already running.
            auto& st = stage(c, CaptureMode::scan, revealed);
            st.screen->settings().setShowsGrid(true);
            st.screen->settings().toggleCaptureSettings();
        });
        fixtures.add(QStringLiteral("camera-banner-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // This mode uses the live scanner and the controller doesn't run, so the scanner's
            // readiness is what to wait for.
            auto& st = stage(c, CaptureMode::qrCode, [](CameraStage& x) { return x.screen->liveScannerReady(); });
            // The message is set directly; no image is read for it.
            st.screen->session().setErrorMessage(std::string("No code found in that image."));
        });
        fixtures.add(QStringLiteral("camera-processing-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::scan, outlined);
            st.screen->shooting().shootLater();
            // Only the main executor runs here, with the scene's clock still. playUntil would
            // settle the queues at every step and could run past the short state wanted, between
            // the shot and its finished page.
            concurrency::MainExecutor::shared().runUntil([&st] { return st.screen->shooting().isProcessingCapture(); }, 10s);
            // The shot's flash is over; the page is still being prepared.
            st.clock.advance(100ms);
            // Runs the jobs that the advanced clock made due, without settle's wait for the
            // camera's queues.
            concurrency::MainExecutor::shared().runUntilIdle();
        });
        // The capture menu opens on a tap of its capsule; automatic capture
        // is on, so its speeds show too.
        fixtures.add(QStringLiteral("camera-menu-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::scan, revealed);
            // Overrides the manual capture the stage starts with. The scene's clock is not
            // advanced after this, so no new frame sets off a shot.
            st.screen->settings().chooseAutoCapture(true);
            // The popup exists only once the view is loaded, so it is opened from this callback
            // and not from the fixture's body.
            c.shown = [](QObject& view) {
                if (QObject* menu = findFixtureObject(view, QStringLiteral("captureModeMenuPopup")))
                    QMetaObject::invokeMethod(menu, "open");
            };
            c.ready = [](QObject& view) {
                QObject* menu = findFixtureObject(view, QStringLiteral("captureModeMenuPopup"));
                // A popup not found or still opening keeps the fixture waiting.
                return menu && menu->property("opened").toBool();
            };
        });
        fixtures.add(QStringLiteral("camera-idphoto-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            stage(c, CaptureMode::idPhoto, revealed);
        });
        fixtures.add(QStringLiteral("camera-book-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::book, revealed);
            st.screen->flipBookOrder();
        });
        fixtures.add(QStringLiteral("camera-timestamp-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            stage(c, CaptureMode::timestamp, revealed);
        });
        fixtures.add(QStringLiteral("camera-idcard-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::idCard, revealed, cameradevice::SyntheticSubject::card);
            st.screen->selectCardTemplate(capture::CardTemplate::bankCard);
            st.screen->shooting().setCardSides(2);
        });
        // The camera films a notice of English lines; the overlay shows them
        // in Spanish once every line is translated and the boxes follow the view.
        fixtures.add(QStringLiteral("camera-translate-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::translate, [](CameraStage& x) { return x.screen->liveScannerReady(); },
                             cameradevice::SyntheticSubject::page, cameradevice::CameraAuthorization::authorized, true,
                             noticeOnADesk());
            st.screen->live().translation().model().setTarget(translate::TranslationLanguage{"es"});
            // Shared and not a plain local, because the callback outlives this body and must keep
            // the time from one call to the next.
            auto since = std::make_shared<std::optional<concurrency::Clock::TimePoint>>();
            c.ready = [&st, since](QObject&) {
                // Each frame drawn moves the scene a tenth of a second on.
                st.clock.advance(100ms);
                // Reading and translating take real work, so each call gives them a limited turn
                // and then lets the view draw again.
                concurrency::MainExecutor::shared().runUntil([&st] { return everyLineTranslated(st); }, 100ms);
                if (!everyLineTranslated(st))
                    return false;
                // Notes the first moment when every line had its translation. Each later call adds
                // 100 ms, so 15 more calls reach the 1500 ms. A line that then lacks its
                // translation delays the result, but the count is not started again.
                if (!*since)
                    *since = st.clock.now();
                return st.clock.now() - **since >= 1500ms;
            };
        });
        fixtures.add(QStringLiteral("camera-pagerow-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            auto& st = stage(c, CaptureMode::scan, outlined);
            st.screen->chooseBatch(1);
            shootPages(st, 2);
        });
        // With 0 strips shootPages takes no shot, which gives the screen before the first one;
        // with 2 it shows strips already taken.
        for (const int strips : {0, 2}) {
            fixtures.add(QStringLiteral("camera-megascan-%1-%2").arg(strips).arg(s), [scheme, strips](FixtureContext& c) {
                useFixtureStyle(scheme);
                auto& st = stage(c, CaptureMode::megaScan, revealed);
                shootPages(st, strips);
            });
        }
        fixtures.add(QStringLiteral("camera-denied-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // No frames come without access, so the status panel's text is the sign that the
            // screen is ready.
            stage(c, CaptureMode::scan, statusShown, cameradevice::SyntheticSubject::page, cameradevice::CameraAuthorization::denied);
        });
        fixtures.add(QStringLiteral("camera-unavailable-%1").arg(s), [scheme](FixtureContext& c) {
            useFixtureStyle(scheme);
            // Access is granted but `withDevice` is false, so the panel shown is due to the
            // missing camera.
            stage(c, CaptureMode::scan, statusShown, cameradevice::SyntheticSubject::page,
                  cameradevice::CameraAuthorization::authorized, false);
        });
    }
}

}  // namespace quillo::app
