#include "quillo/app/EditorFixtures.h"

#include "quillo/app/AppShell.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/library/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"

#include <QTemporaryDir>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;

}  // namespace

storage::DocumentStore& editorFixtureStore()
{
    static QTemporaryDir home;
    static bool made = [] {
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        writeFixtureLibrary();
        const auto documents = storage::FileStore::shared().documentsURL();
        foundation::files::writeFileAtomically(documents / "Broken scan.pdf", std::string("%PDF-1.7\nnot a pdf at all"));
        graphics::PDFContext pdf(documents / "Tenancy terms.pdf", {595, 842});
        const char* paragraphs[] = {"1. The tenant pays the rent on the first day of each month.",
                                    "2. The deposit is kept in a protected scheme.",
                                    "3. Either side gives two months' notice in writing."};
        for (int page = 0; page < 3; ++page) {
            graphics::Canvas& canvas = pdf.beginPage({595, 842});
            canvas.drawText("Tenancy terms — page " + std::to_string(page + 1), {}, {60, 70, 475, 40});
            for (int line = 0; line < 3; ++line)
                canvas.drawText(paragraphs[line], {}, {60, 160 + 60.0 * line, 475, 40});
        }
        pdf.finish();
        return true;
    }();
    (void)made;
    static AppServices services;
    return services.documentStore();
}

namespace {

editor::DocumentEditorScreen* editorScreen(FixtureContext& context, const QString& state)
{
    auto& store = editorFixtureStore();
    static library::EmptyLibraryListing library;  // the fixtures show no library list
    static pdf::FormFieldDetector fields(pdf::PageTextFinder::shared());
    // Never advanced: the overlay's change stays under way.
    static concurrency::VirtualClock still;
    storage::StoredDocument document;
    document.relativePath = state == QLatin1String("placeholder") ? "Broken scan.pdf" : "Tenancy terms.pdf";
    document.name = state == QLatin1String("placeholder") ? "Broken scan" : "Tenancy terms";
    editor::EditorServices editing{storage::FileStore::shared(), store, pdf::EditStore::shared(),
                                   pdf::PDFEngine::shared(), pdf::PageTextFinder::shared(), fields, {}, {}, {}};
    editor::DocumentEditorScreen::Services services{std::move(editing), library, nullptr, &still, {}, {}, 1u << 20, nullptr, {}};
    auto* screen = new editor::DocumentEditorScreen(document, std::nullopt, std::nullopt, {}, std::move(services),
                                                    &context.owner);
    screen->appear();
    auto& main = concurrency::MainExecutor::shared();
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
        session.commit({note}, 0);
    }
    if (state == QLatin1String("zoom"))
        screen->setZoom(2.0);
    else if (state == QLatin1String("immersive"))
        screen->setImmersive(true);
    else if (state == QLatin1String("dialog"))
        screen->setShowsAddPage(true);
    else if (state == QLatin1String("rename"))
        screen->beginRename();
    else if (state == QLatin1String("status"))
        session.setStatusMessage("1.2 MB → 640 KB, 47% smaller.");
    else if (state == QLatin1String("error"))
        session.setErrorMessage("The document could not be saved.");
    else if (state == QLatin1String("more"))
        screen->openMore();
    else if (state == QLatin1String("delete")) {
        screen->chooseMoreAction(QStringLiteral("delete"));
        screen->sheetDismissed();
    } else if (state == QLatin1String("overlay"))
        screen->changeDocument([](editor::EditorSession&) -> concurrency::Task<void> {
            co_await still.sleep(24h);
        });
    return screen;
}

}  // namespace

void addEditorFixtures(FixtureRegistry& fixtures)
{
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        for (const char* state : {"placeholder", "pages", "zoom", "immersive", "dialog", "rename", "status", "error",
                                  "overlay", "more", "delete"}) {
            const QString st = QString::fromLatin1(state);
            fixtures.add(QStringLiteral("editor-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("screen"),
                                          QVariant::fromValue<QObject*>(editorScreen(context, st)));
            });
        }
    }
}

}  // namespace quillo::app
