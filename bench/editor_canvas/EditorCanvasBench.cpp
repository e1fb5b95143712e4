// Measures the editor's page canvas:
//
//   editor_canvas_bench drag [--runs N] [--keep DIR]
//       one drag change of an item among 1,000 on a page (snapping against
//       all of them, the live state, no write): goal under 1 ms
//   editor_canvas_bench tiled [--runs N] [--keep DIR]
//       a page under a tiled watermark drawn by the canvas at 4× zoom
//       (offscreen) beside Poppler drawing the burnt page at the same size:
//       goal at most 2× its time. The frame is drawn in the running editor,
//       so Poppler draws in this process too, its file open, not started as
//       pdftoppm, whose start-up would flatter the frame.
//
// Each command runs inside a library of its own; --keep writes the pictures there.

#include "bench/editor/EditorLibrary.h"
#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "platform/graphics/Canvas.h"
#include "quillo/editor/EditorImageProvider.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/PageCanvas.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace fs = std::filesystem;
using namespace quillo;
using concurrency::syncWait;

namespace {

struct Options {
    bench::Options timing{15, 3};
    std::optional<fs::path> keep;
};

Options parse(int argc, char** argv)
{
    Options o;
    const auto c = bench::parseFileCommand(argc, argv, 2, o.timing);
    o.timing = c.timing;
    o.keep = c.keep;
    return o;
}

// A one-page document under a heading, in a library of its own.
bench::EditorLibrary libraryIn(const fs::path& root)
{
    const fs::path page = root / "page.pdf";
    fs::create_directories(root);
    graphics::PDFContext pdf(page);
    auto& canvas = pdf.beginPage({612, 792});
    graphics::TextStyle style;
    style.font.size = 14;
    canvas.drawText("A page under a watermark", style, {72, 72, 468, 40});
    if (!pdf.finish())
        throw std::runtime_error("the bench page could not be written");
    return bench::EditorLibrary(root / "library", page);
}

pdf::OverlayItem shape(graphics::Point c)
{
    return {foundation::Uuid::random(),
            pdf::OverlayItem::Shape{{pdf::OverlayItem::ShapeStyle::Form::rectangle, 0x334455, 1, 0.004, false}},
            c, {0.05, 0.03}, 0, false, false, std::nullopt};
}

int benchDrag(const Options& o)
{
    auto library = libraryIn(o.keep ? *o.keep : bench::scratchFolder("canvas-drag"));
    editor::EditorSession session(library.document, library.services());
    syncWait(session.load());
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spot(0.05, 0.95);
    std::vector<pdf::OverlayItem> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(shape({spot(random), spot(random)}));
    session.commit(items, 0);
    editor::PageCanvas canvas(session, 0);
    canvas.setPageSize({612, 792});
    const auto id = items[500].id;
    double t = 0;
    constexpr int changes = 200;
    const auto ours = bench::timeRuns(o.timing, [&] {
        for (int i = 0; i < changes; ++i) {
            t += 0.7;
            canvas.dragChanged(id, {std::fmod(t, 80), std::fmod(t * 1.3, 60)});
        }
    });
    canvas.dragCancelled();
    auto perChange = ours;
    for (auto& ms : perChange.milliseconds)
        ms /= changes;
    std::printf("one drag change among 1,000 items: %.4f ms (median of %d runs of %d changes)\n", perChange.median(),
                o.timing.runs, changes);
    std::printf("goal: under 1 ms a change; %s\n", perChange.median() < 1 ? "met" : "NOT met");
    return 0;
}

int benchTiled(const Options& o)
{
    const fs::path root = o.keep ? *o.keep : bench::scratchFolder("canvas-tiled");
    auto library = libraryIn(root);
    int argc = 1;
    char name[] = "editor_canvas_bench";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    QGuiApplication app(argc, argv);
    editor::EditorModel model(library.document, library.services());
    model.load();
    concurrency::MainExecutor::shared().runUntil([&] { return model.runningTasks() == 0; });
    const pdf::OverlayItem tiled{foundation::Uuid::random(),
                                 pdf::OverlayItem::TiledText{{"CONFIDENTIAL", 0.04, 0x2E6BE6, 0.3, true}, 0.2},
                                 {0.5, 0.5}, {1, 1}, -30, false, true, pdf::OverlayItem::AnnotationRole::watermark};
    model.session().commit({tiled}, 0);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    editor::EditorImageProvider::install(engine);
    engine.rootContext()->setContextProperty("editorModel", &model);
    QQmlComponent component(&engine);
    // The page laid out at 1× and shown at 4×, as the scroller zooms it.
    component.setData("import QtQuick\nimport Quillo.Editor\n"
                      "Item { width: 2448; height: 3168\n"
                      "  PageCanvas { editor: editorModel; pageIndex: 0; width: 612; height: 792\n"
                      "    transform: Scale { xScale: 4; yScale: 4 } } }",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    std::unique_ptr<QObject> view(component.create());
    if (!view) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        return 1;
    }
    QQuickWindow window;
    window.resize(2448, 3168);
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QImage frame;
    const auto ours = bench::timeRuns(o.timing, [&] {
        window.contentItem()->update();
        frame = window.grabWindow();
    });
    const auto burnt = syncWait(library.engine.renderOverlays({tiled}, 0, library.files.documentsURL() / library.document.relativePath,
                                                              std::nullopt, "tiled"));
    const auto document = pdfdoc::Document::open(burnt);
    if (!document)
        throw std::runtime_error("the burnt page did not open");
    const auto theirs = bench::timeRuns(o.timing, [&] { (void)bench::secondsToDrawPage(*document, 0, 288); });
    if (o.keep)
        frame.save(QString::fromStdString((*o.keep / "canvas.png").string()));
    bench::printComparison("a tiled watermark page at 4x (2448 x 3168) beside Poppler drawing the burnt page "
                           "at 288 dpi in this process",
                           ours, theirs);
    std::printf("goal: ratio at most 2\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "drag")
            return benchDrag(parse(argc, argv));
        if (command == "tiled")
            return benchTiled(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s drag|tiled [--runs N] [--warmup N] [--keep DIR]\n", argv[0]);
    return 2;
}
