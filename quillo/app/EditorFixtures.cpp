/*
 * Builds the sample library for the editor fixtures and registers two families of them: whole
 * editor screens in a given state, and the page canvas with its bars, dialogs and sheets. Each
 * callback opens a sample document, waits until loading has ended and then applies its state
 * through the same models the views use. What needs a live view is done in the context's shown
 * callback, and what animates or is drawn late is awaited by ready. The store, the detector and
 * the home are static and shared by all of these fixtures.
 */
#include "quillo/app/EditorFixtures.h"

#include "quillo/app/AppShell.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/editor/EditorImageProvider.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/PageCanvasController.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/forms/FormFieldStyle.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QTemporaryDir>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;

}  // namespace

// Returns the document store over a temporary home that is filled on the first call. Later calls
// skip the writing and return the same store, so what one fixture changes there, the next one in
// the process sees.
storage::DocumentStore& editorFixtureStore()
{
    static QTemporaryDir home;
    // The static's initializer is used as a block that runs once, and the flag's value means
    // nothing. It comes after the folder, whose path it needs, and before the services, which then
    // find a complete library.
    static bool made = [] {
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        writeFixtureLibrary();
        const auto documents = storage::FileStore::shared().documentsURL();
        // Begins like a PDF but holds no objects, so it cannot be opened; the "placeholder" state
        // shows the editor over it.
        foundation::files::writeFileAtomically(documents / "Broken scan.pdf", std::string("%PDF-1.7\nnot a pdf at all"));
        graphics::PDFContext pdf(documents / "Tenancy terms.pdf", {595, 842});
        const char* paragraphs[] = {"1. The tenant pays the rent on the first day of each month.",
                                    "2. The deposit is kept in a protected scheme.",
                                    "3. Either side gives two months' notice in writing."};
        // Three pages, each with its number in the heading and the same three paragraphs at
        // heights 160, 220 and 280. The text starts at 60 and is 475 wide, which leaves a margin
        // of 60 on either side of the 595 wide page.
        for (int page = 0; page < 3; ++page) {
            graphics::Canvas& canvas = pdf.beginPage({595, 842});
            canvas.drawText("Tenancy terms — page " + std::to_string(page + 1), {}, {60, 70, 475, 40});
            for (int line = 0; line < 3; ++line)
                canvas.drawText(paragraphs[line], {}, {60, 160 + 60.0 * line, 475, 40});
        }
        // The pages must be finished before a fixture opens the file.
        pdf.finish();
        return true;
    }();
    (void)made;
    // Static, because the returned reference points into it.
    static AppServices services;
    return services.documentStore();
}

namespace {

pdf::FormFieldDetector& fieldDetector()
{
    static pdf::FormFieldDetector fields(pdf::PageTextFinder::shared());
    return fields;
}

// Each editor gets a bundle of its own, made from the same shared store, engine, finder and
// detector.
editor::EditorServices editorServices()
{
    return {storage::FileStore::shared(), editorFixtureStore(), pdf::EditStore::shared(), pdf::PDFEngine::shared(),
            pdf::PageTextFinder::shared(), fieldDetector(), {}, {}, {}};
}

// Opens the editor and brings it into the state. "placeholder" and "pages" match no branch of the
// chain at the end: the first differs in its document, the second in the note put on its page.
editor::DocumentEditorScreen* editorScreen(FixtureContext& context, const QString& state)
{
    static kit::EmptyLibraryListing library;  // the fixtures show no library list
    // Never advanced: the overlay's change stays under way.
    static concurrency::VirtualClock still;
    storage::StoredDocument document;
    document.relativePath = state == QLatin1String("placeholder") ? "Broken scan.pdf" : "Tenancy terms.pdf";
    document.name = state == QLatin1String("placeholder") ? "Broken scan" : "Tenancy terms";
    editor::DocumentEditorScreen::Services services{editorServices(), library, nullptr, &still, {}, {}, 1u << 20, {}};
    auto* screen = new editor::DocumentEditorScreen(document, std::nullopt, std::nullopt, {}, std::move(services),
                                                    &context.owner);
    screen->appear();
    auto& main = concurrency::MainExecutor::shared();
    // The states below act on the session, so loading has to be over first; the wait ends after 60
    // seconds at the latest.
    main.runUntil([&] { return screen->runningTasks() == 0 && screen->model()->runningTasks() == 0; }, 60s);
    auto& session = screen->session();
    if (state == QLatin1String("pages") || state == QLatin1String("zoom")) {
        editor::OverlayItem::TextStyle style;
        style.string = "Signed at the office";
        style.relativeSize = 0.04;
        style.colorHex = 0x2E6BE6;
        style.isBold = true;
        editor::OverlayItem note;
        note.kind = editor::OverlayItem::Text{style};
        note.center = {0.5, 0.2};
        note.size = {0.6, 0.06};
        // Goes to the first page, centered across it and a fifth of the way down.
        session.commit({note}, 0);
    }
    if (state == QLatin1String("zoom"))
        screen->setZoom(2.0);
    else if (state == QLatin1String("immersive"))
        screen->setImmersive(true);
    else if (state == QLatin1String("dialog"))
        screen->addPages()->setShowsAddPage(true);
    else if (state == QLatin1String("rename"))
        screen->rename()->begin();
    else if (state == QLatin1String("status"))
        session.setStatusMessage("1.2 MB → 640 KB, 47% smaller.");
    else if (state == QLatin1String("error"))
        session.setErrorMessage("The document could not be saved.");
    else if (state == QLatin1String("more"))
        screen->openMore();
    else if (state == QLatin1String("delete")) {
        // The order is that of a real tap: the action is chosen in the sheet first, and then the
        // sheet reports that it has closed.
        screen->chooseMoreAction(QStringLiteral("delete"));
        screen->sheetDismissed();
    } else if (state == QLatin1String("overlay"))
        screen->changeDocument([](editor::EditorSession&) -> concurrency::Task<void> {
            // Sleeps on the clock that stands still, so the task does not end and its overlay
            // stays up. The clock is static, so the lambda needs no captures, which a suspended
            // coroutine could outlive.
            co_await still.sleep(24h);
        });
    return screen;
}

// The pages are drawn at the screen's zoom once its animation has ended.
bool zoomedIn(QObject& view)
{
    // The scale must have caught up with the zoom as well, because pages drawn at the old scale
    // would still look soft when the movement ends.
    QObject* scroller = findFixtureObject(view, QStringLiteral("pageScroller"));
    return scroller && !scroller->property("isZooming").toBool() &&
           qFuzzyCompare(scroller->property("viewScale").toReal(), scroller->property("zoom").toReal());
}

// The more-sheet's panel has grown to its medium height.
bool sheetRisen(QObject& view)
{
    QObject* sheet = findFixtureObject(view, QStringLiteral("documentMoreSheet"));
    QObject* panel = sheet ? findFixtureObject(*sheet, QStringLiteral("moreSheetPanel")) : nullptr;
    const qreal medium = sheet ? sheet->property("mediumHeight").toReal() : 0;
    // The check for a height above zero matters: before layout both heights can be 0, and 0
    // compared with 0 would count as risen.
    return panel && medium > 0 && qFuzzyCompare(panel->property("height").toReal(), medium);
}

// The page canvas's fixtures: an editor over the three-page letter whose first
// page holds one item of every kind, set up for `scene`.
struct CanvasItems {
    // canvasItems fills these by position, so their order here must match the order there.
    editor::OverlayItem text, shape, locked, textField, dateField, tickField, radioField, menuField, blur;
};

// Each item gets a fresh random id, by which the scenes later select, drag or rotate it. It starts
// unrotated and unlocked.
editor::OverlayItem canvasItem(editor::OverlayItem::Kind kind, graphics::Point center, graphics::Size size)
{
    return {foundation::Uuid::random(), std::move(kind), center, size, 0, false, false, std::nullopt};
}

CanvasItems canvasItems()
{
    using Item = editor::OverlayItem;
    using Form = Item::ShapeStyle::Form;
    using Shape = pdf::FormFieldStyle::Shape;
    // The fields are numbered 1 to 5, a different number for each.
    pdf::FormFieldStyle name(Shape::text, 1, false);
    name.label = "Full name";
    name.required = true;
    pdf::FormFieldStyle menu(Shape::dropdown, 5, false);
    menu.options = {"Small", "Large"};
    CanvasItems items{
        canvasItem(Item::Text{{"Selected text", 0.045, 0x112233, 1, false}}, {0.5, 0.12}, {0.6, 0.06}),
        canvasItem(Item::Shape{{Form::rectangle, 0x000000, 1, 0.004, true}}, {0.3, 0.35}, {0.3, 0.12}),
        canvasItem(Item::Shape{{Form::rectangle, 0x2E6BE6, 1, 0.004, true}}, {0.72, 0.35}, {0.2, 0.1}),
        canvasItem(Item::Field{name}, {0.35, 0.55}, {0.5, 0.05}),
        canvasItem(Item::Field{pdf::FormFieldStyle(Shape::date, 2, true)}, {0.35, 0.63}, {0.5, 0.05}),
        canvasItem(Item::Field{pdf::FormFieldStyle(Shape::checkbox, 3, false)}, {0.75, 0.55}, {0.05, 0.035}),
        canvasItem(Item::Field{pdf::FormFieldStyle(Shape::radio, 4, false)}, {0.85, 0.55}, {0.05, 0.035}),
        canvasItem(Item::Field{menu}, {0.35, 0.72}, {0.4, 0.05}),
        canvasItem(Item::Blur{0.08}, {0.75, 0.8}, {0.3, 0.12})};
    // Set afterwards because canvasItem makes its items unlocked. Apart from its color, place and
    // size it is the same kind of shape as the other one.
    items.locked.locked = true;
    return items;
}

QString idOf(const editor::OverlayItem& item) { return QString::fromStdString(item.id.text()); }

// Gives null for an object without such a property, which pagesSharp uses to tell page canvases
// from other items.
editor::PageCanvasController* controllerOf(QObject& canvas)
{
    return canvas.property("controller").value<editor::PageCanvasController*>();
}

// Two pages in the zoomable scroller, as the editor's column lays them out.
void fillScroller(QObject& scroller, editor::EditorModel* model)
{
    // The scroller's own engine, so the column is created in the same context of types and image
    // providers.
    QQmlEngine* engine = qmlEngine(&scroller);
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport Quillo.Editor\n"
                      "Column { id: column; property EditorModel editor; y: 16; spacing: 14\n"
                      "  Repeater { model: 2; delegate: PageCanvas { required property int index; x: 16;"
                      " editor: column.editor; pageIndex: index; width: 361; height: 511 } } }",
                      {});
    // The editor is passed at creation because the page canvases bind to it from the start. The
    // result is null if the QML could not be created, and then the scroller stays empty.
    QObject* column = component.createWithInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(model)}});
    if (!column)
        return;
    // The parent decides who deletes the column; appending it to the content list is what puts it
    // on the screen.
    column->setParent(&scroller);
    QQmlListReference(&scroller, "content").append(column);
}

// Every page canvas under `component` shows its sharp picture.
bool pagesSharp(QObject& component)
{
    // Counted because a tree without page canvases has nothing that is not sharp; without the
    // count it would pass as ready before the pages exist.
    int pages = 0;
    // Calls itself for each child and stops at the first page that is not sharp. Count and
    // function are captured by reference, so the copies std::all_of makes still add to the same
    // count.
    const std::function<bool(QQuickItem*)> sharp = [&](QQuickItem* item) {
        if (auto* controller = controllerOf(*item)) {
            ++pages;
            if (!controller->property("isSharp").toBool())
                return false;
        }
        const auto children = item->childItems();
        return std::all_of(children.begin(), children.end(), sharp);
    };
    auto* item = qobject_cast<QQuickItem*>(&component);
    return item && sharp(item) && pages > 0;
}

// Registers one canvas scene. Its callback starts from the properties of a single page canvas,
// then removes or replaces them for scenes that show a bar, a dialog, a sheet or the scroller
// instead.
void addCanvasFixture(FixtureRegistry& fixtures, const QString& scheme, const QString& scene)
{
    fixtures.add(QStringLiteral("canvas-%1-%2").arg(scene, scheme), [scheme, scene](FixtureContext& context) {
        usePreviewStyle(scheme);
        // An engine that already has the provider keeps it, so it is installed once per engine.
        if (!context.engine.imageProvider(QStringLiteral("quilloeditor")))
            editor::EditorImageProvider::install(context.engine);
        storage::StoredDocument document;
        document.relativePath = "Tenancy terms.pdf";
        document.name = "Tenancy terms";
        auto* model = new editor::EditorModel(document, editorServices(), &context.owner);
        model->load();
        // The items go onto a page of the loaded document, so loading must end before the commit.
        concurrency::MainExecutor::shared().runUntil([model] { return model->runningTasks() == 0; }, 60s);
        const CanvasItems items = canvasItems();
        model->session().commit({items.text, items.shape, items.locked, items.textField, items.dateField,
                                 items.tickField, items.radioField, items.menuField, items.blur},
                                0);
        // Scenes without an entry in the map below start with nothing selected.
        model->session().setSelection(std::nullopt);
        auto& properties = context.properties;
        properties.insert(QStringLiteral("editor"), QVariant::fromValue(model));
        // The letter has pages 0 to 2, so index 7 has no picture to draw and the canvas keeps
        // showing its skeleton.
        properties.insert(QStringLiteral("pageIndex"), scene == QLatin1String("skeleton") ? 7 : 0);
        // The pointers refer to the local items and are used only before this callback returns.
        const std::map<QString, const editor::OverlayItem*> selected{
            {QStringLiteral("selected-shape"), &items.shape},     {QStringLiteral("selected-text"), &items.text},
            {QStringLiteral("selected-locked"), &items.locked},   {QStringLiteral("rotating"), &items.shape},
            {QStringLiteral("snapping"), &items.shape},           {QStringLiteral("field-sheet-text"), &items.textField},
            {QStringLiteral("field-sheet-checkbox"), &items.tickField},
            {QStringLiteral("field-sheet-radio"), &items.radioField},
            {QStringLiteral("field-sheet-dropdown"), &items.menuField}};
        if (const auto found = selected.find(scene); found != selected.end())
            model->selected()->select(idOf(*found->second), 0);
        // Without a page index the scene also skips the wait for sharp pages further down.
        if (scene.startsWith(QLatin1String("field-sheet"))) {
            properties.remove(QStringLiteral("pageIndex"));
            properties.insert(QStringLiteral("fullHeight"), true);
        } else if (scene == QLatin1String("shape-bar")) {
            properties.clear();
            properties.insert(QStringLiteral("isFilled"), true);
        } else if (scene == QLatin1String("fields-bar")) {
            properties.clear();
        } else if (scene.startsWith(QLatin1String("watermark"))) {
            properties.remove(QStringLiteral("pageIndex"));
            if (scene == QLatin1String("watermark-bar"))
                model->watermark()->begin();
            else {
                properties.insert(QStringLiteral("editingText"), true);
                properties.insert(QStringLiteral("draftText"), QStringLiteral("DRAFT"));
            }
        } else if (scene.startsWith(QLatin1String("scroller"))) {
            // This drops the editor too, so the model is handed to fillScroller directly.
            properties.clear();
            const double zoom = scene == QLatin1String("scroller-2.5x") ? 2.5 : 1;
            properties.insert(QStringLiteral("pageCount"), 2);
            // The height of the column that fillScroller builds: 16 above, two pages of 511 with
            // 14 between them, and 16 below make 1068.
            properties.insert(QStringLiteral("naturalHeight"), 1068);
            properties.insert(QStringLiteral("zoom"), zoom);
            // Equal to the zoom from the start, so the pages are drawn at their final scale
            // without an animation.
            properties.insert(QStringLiteral("viewScale"), zoom);
            context.shown = [model](QObject& scroller) { fillScroller(scroller, model); };
        }
        // Copied because the items are gone by the time the shown callback runs.
        const QString shapeId = idOf(items.shape);
        if (scene == QLatin1String("rotating"))
            context.shown = [shapeId](QObject& canvas) {
                // Two calls stand for a finger that moves from (200, 100) to (250, 150), so the
                // picture shows the shape in the middle of its turn.
                controllerOf(canvas)->rotate(shapeId, 200, 100, false);
                controllerOf(canvas)->rotate(shapeId, 250, 150, false);
            };
        else if (scene == QLatin1String("snapping"))
            context.shown = [shapeId](QObject& canvas) { controllerOf(canvas)->dragChanged(shapeId, 80, 70); };
        // Only scenes with page canvases wait for sharp pictures. Scroller scenes are told by
        // name, as their page index was cleared. The skeleton would not become sharp, and a bar or
        // sheet has no canvas to count, so waiting there would not end.
        if (scene != QLatin1String("skeleton") && (scene.startsWith(QLatin1String("scroller")) ||
                                                   context.properties.contains(QStringLiteral("pageIndex"))))
            context.ready = pagesSharp;
    });
}

}  // namespace

void addEditorFixtures(FixtureRegistry& fixtures)
{
    // With 17 canvas scenes and 11 editor states in two schemes, this function registers 56
    // fixtures, named like "canvas-items-light" and "editor-zoom-dark".
    for (const char* scheme : {"light", "dark"})
        for (const char* scene :
             {"items", "selected-shape", "selected-text", "selected-locked", "rotating", "snapping", "skeleton",
              "fields-bar", "shape-bar", "watermark-bar", "watermark-dialog", "scroller-1x", "scroller-2.5x",
              "field-sheet-text", "field-sheet-checkbox", "field-sheet-radio", "field-sheet-dropdown"})
            addCanvasFixture(fixtures, QString::fromLatin1(scheme), QString::fromLatin1(scene));

    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        for (const char* state : {"placeholder", "pages", "zoom", "immersive", "dialog", "rename", "status", "error",
                                  "overlay", "more", "delete"}) {
            const QString st = QString::fromLatin1(state);
            fixtures.add(QStringLiteral("editor-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                // Comes before the screen is built, so that new themes pick the style up.
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("screen"),
                                          QVariant::fromValue<QObject*>(editorScreen(context, st)));
                // Only these two states move after they are shown, the zoom to its scale and the
                // sheet to its height, so only they set a check to wait for.
                if (st == QLatin1String("zoom"))
                    context.ready = zoomedIn;
                else if (st == QLatin1String("more"))
                    context.ready = sheetRisen;
            });
        }
    }
}

}  // namespace quillo::app
