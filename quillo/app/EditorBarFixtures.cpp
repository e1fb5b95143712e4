/*
 * Registers a screenshot fixture for each state of the editor's bars, sheets, overlays and
 * add-pages camera, in light and dark. barScreen opens a real editor over the sample document,
 * waits for its loading to end and drives it into the state through its models. The held scrubber
 * and the two sheets need a window, so they are set off by the context's shown callback and
 * awaited by its ready callback. The camera fixtures run the real controller on a synthetic
 * device, whose virtual clock moves on with each ready check.
 */
#include "quillo/app/EditorBarFixtures.h"

#include "quillo/app/EditorFixtures.h"
#include "quillo/camera/AddPagesCamera.h"
#include "quillo/camera/CaptureServices.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <future>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;
using capture::CameraController;

// The synthetic camera of a camera fixture, kept as long as the rendered screen.
struct BarCamera final : QObject {
    // Members are destroyed in reverse order: the controller goes first, then the device it uses,
    // then the clock both point to. Keep this order.
    concurrency::VirtualClock clock;
    std::unique_ptr<cameradevice::SyntheticCamera> device;
    std::unique_ptr<CameraController> controller;

    ~BarCamera() override
    {
        // Stopping may leave work on the queues, so they are drained while the device and the
        // clock still exist.
        controller->stop(std::nullopt);
        settle();
    }
    void settle()
    {
        // Posts a marker to each queue and waits until it has run, so work queued earlier is done
        // by then. The session queue comes before the video queue and the main executor last, to
        // catch what the earlier ones passed on. It must not be called on either queue, which
        // would then wait for itself.
        for (auto* queue : {&controller->sessionQueue(), &controller->videoQueue()}) {
            std::promise<void> done;
            queue->post([&] { done.set_value(); });
            done.get_future().wait();
        }
        concurrency::MainExecutor::shared().runUntilIdle();
    }
};

BarCamera* barCamera(FixtureContext& context, bool denied)
{
    // Given to the owner only once the screen is (barScreen): the owner
    // deletes its children in order, and the screen stops the camera as it goes.
    auto* c = new BarCamera;
    auto script = cameradevice::defaultSyntheticScript();
    script.videoSize = {480, 640};
    script.photoSize = {1500, 2000};
    // Ten pictures a second is one per 100 ms, the step cameraPlayed takes.
    script.fps = 10;
    // Both settings are needed: access is denied at the start, and asking for it does not grant it
    // either.
    if (denied) {
        script.authorization = cameradevice::CameraAuthorization::denied;
        script.grantOnRequest = false;
    }
    c->device = std::make_unique<cameradevice::SyntheticCamera>(std::move(script), c->clock);
    // The environment holds plain pointers into this object, so the device must exist first and
    // the object must stay where it is on the heap.
    c->controller = std::make_unique<CameraController>(CameraController::Environment{
        c->device.get(), &c->device->access(), &c->clock, &concurrency::MainExecutor::shared(),
        [] { return std::string(); }});
    capture::CameraFrameProvider::install(context.engine, *c->controller);
    return c;
}

editor::OverlayItem item(editor::OverlayItem::Kind kind, graphics::Point center, graphics::Size size)
{
    editor::OverlayItem made;
    made.kind = std::move(kind);
    made.center = center;
    made.size = size;
    return made;
}

// Returns the screen, which belongs to the context's owner, and sets camera to null for states
// without one.
editor::DocumentEditorScreen* barScreen(FixtureContext& context, const QString& state, BarCamera*& camera)
{
    // Called first because it sets QUILLO_HOME and writes the document opened below.
    auto& store = editorFixtureStore();
    static kit::EmptyLibraryListing library;
    static pdf::FormFieldDetector fields(pdf::PageTextFinder::shared());
    // Nothing advances this clock, so whatever the editor times by it does not run out before the
    // picture is taken. It is static, like the two above, because the screens keep using it after
    // this function returns.
    static concurrency::VirtualClock still;
    camera = state.startsWith(QLatin1String("camera"))
                            ? barCamera(context, state == QLatin1String("camera-denied"))
                            : nullptr;
    storage::StoredDocument document;
    // Must match the name of the file that editorFixtureStore writes.
    document.relativePath = "Tenancy terms.pdf";
    document.name = "Tenancy terms";
    editor::EditorServices editing{storage::FileStore::shared(), store, pdf::EditStore::shared(),
                                   pdf::PDFEngine::shared(), pdf::PageTextFinder::shared(), fields, {}, {}, {}};
    editor::DocumentEditorScreen::Services services{
        std::move(editing), library, nullptr, &still, {}, {}, 1u << 20,
        camera ? camera::AddPagesCamera::opener(*camera->controller) : navigation::AddPagesOpener{}};
    auto* screen = new editor::DocumentEditorScreen(document, std::nullopt, std::nullopt, {}, std::move(services),
                                                    &context.owner);
    if (camera)
        camera->setParent(&context.owner);
    screen->appear();
    auto& main = concurrency::MainExecutor::shared();
    // Waits for the tasks of both the screen and its model, for 60 seconds at most.
    const auto settle = [&] {
        main.runUntil([&] { return screen->runningTasks() == 0 && screen->model()->runningTasks() == 0; }, 60s);
    };
    settle();
    auto& session = screen->session();
    auto* model = screen->model();
    using OI = editor::OverlayItem;
    // The items are placed so that they do not overlap. From top to bottom the text covers 0.17 to
    // 0.23 of the page's height, the blur 0.305 to 0.355, the shape 0.39 to 0.51 and the field
    // 0.58 to 0.62.
    OI::TextStyle note{"Signed at the office", 0.04, 0x2E6BE6, 1, true};
    OI text = item(OI::Text{note}, {0.5, 0.2}, {0.6, 0.06});
    OI shape = item(OI::Shape{{OI::ShapeStyle::Form::rectangle, 0xFF6B5E, 1, 0.006, false}}, {0.5, 0.45}, {0.5, 0.12});
    OI blur = item(OI::Blur{0.08}, {0.5, 0.33}, {0.7, 0.05});
    pdf::FormFieldStyle fieldStyle(pdf::FormFieldStyle::Shape::text, 1, false);
    fieldStyle.name = "tenant_name";
    fieldStyle.label = "Tenant's name";
    fieldStyle.required = true;
    OI field = item(OI::Field{fieldStyle}, {0.5, 0.6}, {0.5, 0.04});
    // The item is committed to the first page before it is selected, since the selection goes by
    // the id of an item on the page.
    const auto select = [&](const OI& chosen) {
        session.commit({chosen}, 0);
        model->selected()->select(QString::fromStdString(chosen.id.text()), 0);
    };

    // "scrubber" matches no branch and leaves the screen as loaded; its press comes once the view
    // is shown.
    if (state == QLatin1String("markup"))
        screen->performTool(QStringLiteral("markup"));
    else if (state == QLatin1String("numbering"))
        model->numbering()->begin();
    else if (state == QLatin1String("forms"))
        session.setOpenPanel(editor::EditorPanel::forms);
    else if (state == QLatin1String("textEditing")) {
        session.commit({text}, 0);
        model->selected()->beginTextEditing(QString::fromStdString(text.id.text()), 0);
    } else if (state == QLatin1String("pageText")) {
        model->pageText()->find();
        // The search runs as a task, so its end is awaited again before the screen is handed over.
        settle();
    } else if (state == QLatin1String("inspector-text"))
        select(text);
    else if (state == QLatin1String("inspector-shape"))
        select(shape);
    else if (state == QLatin1String("inspector-blur"))
        select(blur);
    else if (state == QLatin1String("inspector-field"))
        select(field);
    else if (state == QLatin1String("paper"))
        session.setOpenPanel(editor::EditorPanel::paperSize);
    else if (state == QLatin1String("items")) {
        session.commit({text, shape, blur}, 0);
    } else if (state == QLatin1String("history")) {
        // Three commits give the history several steps. Each passes the page's whole list of
        // items, and the last one goes to the second page.
        session.commit({text}, 0);
        session.commit({text, shape}, 0);
        session.commit({text, shape, blur}, 1);
    } else if (state == QLatin1String("grid")) {
        session.commit({text}, 1);
        model->pageGrid()->setShown(true);
    } else if (state == QLatin1String("hint"))
        screen->panels()->armBlurPlacement();
    else if (camera)
        // The cover starts the camera once it is on screen (cameraPlayed plays it on).
        screen->addPages()->setShowsCamera(true);
    return screen;
}

// The add-pages camera, started by its cover once that showed, played on its
// clock a tenth of a second for each drawn frame until it runs with pictures
// in the preview, or until it says that it may not.
bool cameraPlayed(BarCamera& camera, bool denied)
{
    // One call is worth one picture at the script's rate. Settling then lets it pass through the
    // queues to the main thread before the state is read.
    camera.clock.advance(100ms);
    camera.settle();
    const auto kind = camera.controller->status().kind;
    if (denied)
        return kind == capture::CameraStatus::Kind::denied;
    // Waits for more than five preview frames, so the picture is not taken on a camera that has
    // only just started.
    return kind == capture::CameraStatus::Kind::running && camera.controller->previewFrame() > 5;
}

// A finger held on the scrubber halfway down its track: the thumb grows, the
// page label shows beside it and the list has scrolled to the page under it.
void pressScrubber(QObject& view)
{
    auto* scrubber = qobject_cast<QQuickItem*>(findFixtureObject(view, QStringLiteral("pageScrubber")));
    if (!scrubber || !scrubber->window())
        return;
    const QPointF local(scrubber->width() / 2, scrubber->height() / 2);
    // The event goes to the window, which finds the item under it, so the position has to be in
    // scene coordinates.
    const QPointF scene = scrubber->mapToScene(local);
    QMouseEvent press(QEvent::MouseButtonPress, scene, scene, scrubber->window()->mapToGlobal(scene), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Delivered before the call returns, so the event may live on the stack. No release follows,
    // which keeps the scrubber held.
    QCoreApplication::sendEvent(scrubber->window(), &press);
}

bool scrubberHeld(QObject& view)
{
    QObject* scrubber = findFixtureObject(view, QStringLiteral("pageScrubber"));
    QObject* label = scrubber ? findFixtureObject(*scrubber, QStringLiteral("scrubberLabel")) : nullptr;
    QObject* thumb = scrubber ? findFixtureObject(*scrubber, QStringLiteral("scrubberThumb")) : nullptr;
    // Full opacity and a width of 7 mark the end of the label's and the thumb's animations. Page
    // index 1 is the middle one of the document's three pages, as the press is halfway down.
    return label && thumb && scrubber->property("dragging").toBool() && label->property("opacity").toReal() >= 1 &&
           thumb->property("width").toReal() >= 7 && scrubber->property("currentPage").toInt() == 1;
}

// The items or history sheet has risen all the way from the bottom edge.
bool sheetOpen(QObject& view)
{
    QObject* sheet = findFixtureObject(view, QStringLiteral("editorSheet"));
    // The position reaches 1 only when the sheet has fully risen, so a picture taken mid-slide is
    // ruled out.
    return sheet && sheet->property("opened").toBool() && sheet->property("position").toReal() >= 1;
}

}  // namespace

void addEditorBarFixtures(FixtureRegistry& fixtures)
{
    // Two schemes with 17 states each make 34 fixtures.
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        for (const char* state : {"markup", "numbering", "forms", "textEditing", "pageText", "inspector-text",
                                  "inspector-shape", "inspector-blur", "inspector-field", "paper", "items",
                                  "history", "grid", "hint", "scrubber", "camera-running", "camera-denied"}) {
            const QString st = QString::fromLatin1(state);
            fixtures.add(QStringLiteral("editorbar-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                // Set before the screen is built, so that its themes start in the right style.
                usePreviewStyle(s);
                BarCamera* camera = nullptr;
                auto* screen = barScreen(context, st, camera);
                context.properties.insert(QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen));
                if (st == QLatin1String("scrubber")) {
                    context.shown = pressScrubber;
                    context.ready = scrubberHeld;
                } else if (st == QLatin1String("items") || st == QLatin1String("history")) {
                    // Opened once the screen shows, as a tap on the badge or the history chip does.
                    using Sheet = editor::DocumentEditorScreen::Sheet;
                    const Sheet sheet = st == QLatin1String("items") ? Sheet::Items : Sheet::History;
                    // The screen is captured as a plain pointer; the context's owner keeps it
                    // alive until the callback runs.
                    context.shown = [screen, sheet](QObject&) { screen->setOpenSheet(sheet); };
                    context.ready = sheetOpen;
                } else if (camera) {
                    const bool denied = st == QLatin1String("camera-denied");
                    // Asking whether the camera is ready is also what plays it on, so no shown
                    // callback is needed.
                    context.ready = [camera, denied](QObject&) { return cameraPlayed(*camera, denied); };
                }
            });
        }
    }
}

}  // namespace quillo::app
