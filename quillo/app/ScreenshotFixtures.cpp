/*
 * Keeps a table of named set-ups that bring a QML component into a known state before it is drawn.
 * renderScreenshot looks a name up and runs the set-up before it creates the component, so a
 * set-up has to leave the component's initial properties in the context and choose the light or
 * dark style by then. The larger set-ups here follow one path: point QUILLO_HOME at a temporary
 * folder, write sample documents, build services and a shell, wait for the library to load, then
 * publish the model as a property. Objects made for one picture belong to the context's owner;
 * homes and services are static and last until the process ends.
 */
#include "quillo/app/ScreenshotFixtures.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/RootTabController.h"
#include "QuilloWidgetsExtension/WidgetBoardFixtures.h"
#include "quillo/app/CameraFixtures.h"
#include "quillo/app/CaptureFixtures.h"
#include "quillo/app/CloudFixtures.h"
#include "quillo/app/SettingsFixtures.h"
#include "quillo/app/FormFillFixtures.h"
#include "quillo/app/ToolFixtures.h"
#include "quillo/app/SearchFixtures.h"
#include "quillo/app/ShareFixtures.h"
#include "quillo/app/ViewerFixtures.h"
#include "quillo/app/EditorBarFixtures.h"
#include "quillo/app/EditorFixtures.h"
#include "quillo/app/TranslateFixtures.h"
#include "quillo/design/Theme.h"
#include "quillo/editor/signature/SignatureSheetFixtures.h"
#include "quillo/flows/CompressFlow.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/FileStore.h"
#include "quillo/translate/TranslateFlow.h"
#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"

#include "platform/concurrency/Spawn.h"

#include <QImage>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillo::app {

// A name added twice keeps the later set-up, so the order of registration decides which one wins.
void FixtureRegistry::add(const QString& name, FixtureSetup setup) { m_setups.insert_or_assign(name, std::move(setup)); }

// The result points into the registry, so it must not outlive it. An unknown name gives null,
// which renderScreenshot turns into its unknownFixture failure.
const FixtureSetup* FixtureRegistry::find(const QString& name) const
{
    const auto found = m_setups.find(name);
    return found == m_setups.end() ? nullptr : &found->second;
}

// The order is that of the map itself; renderScreenshot joins the names into the hint it gives for
// an unknown fixture.
QStringList FixtureRegistry::names() const
{
    QStringList names;
    for (const auto& [name, setup] : m_setups)
        names << name;
    return names;
}

// Depth-first search for the first object with this objectName, starting with the component
// itself; null when there is none. With duplicate names, a match below the visual children wins
// over one reached through the QObject children.
QObject* findFixtureObject(QObject& component, const QString& name)
{
    if (component.objectName() == name)
        return &component;
    // An item's visual parent may differ from its QObject parent, so items placed under another
    // item show up here and may be absent from children().
    if (auto* item = qobject_cast<QQuickItem*>(&component))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findFixtureObject(*child, name))
                return found;
    // Reaches what has no place in the visual tree, such as plain QObjects declared inside an
    // item. An item that is a child in both senses is searched twice, which costs time but does
    // not change the result.
    for (QObject* child : component.children())
        if (QObject* found = findFixtureObject(*child, name))
            return found;
    return nullptr;
}

namespace {

// A PDF of `pages` empty pages; the page counter repairs its rough offsets.
std::string fixturePdf(int pages)
{
    std::string kids;
    std::string objects;
    // Object 1 is the catalog and 2 the page tree, so pages are numbered from 3. Two pages give
    // the kids "3 0 R 4 0 R " and a count of 2.
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects += std::to_string(3 + i) + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n";
    }
    // The text has no cross-reference table: a reader has to find the objects by scanning for
    // them.
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [" + kids
           + "] /Count " + std::to_string(pages) + " >> endobj\n" + objects + "trailer << /Root 1 0 R >>\n%%EOF\n";
}

}  // namespace

// Writes wherever the file store's documents folder is at the time of the call, so the set-ups
// here set QUILLO_HOME first.
void writeFixtureLibrary() { writeFixtureLibrary(storage::FileStore::shared().documentsURL()); }

// Fills a library with eight documents in the root and in three subfolders. Files of the same name
// are overwritten. Ages count back from now, so the order by date stays the same from run to run
// while the dates themselves move.
void writeFixtureLibrary(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    struct Entry {
        const char* path;
        int pages;
        int hoursAgo;
    } entries[] = {
        {"Lease agreement.pdf", 4, 1},     {"Receipt coffee.pdf", 1, 3},  {"Tax return 2025.pdf", 12, 26},
        {"Passport scan.pdf", 2, 50},      {"Work/Contract draft.pdf", 6, 5}, {"Work/Meeting notes.pdf", 2, 80},
        {"Locked/Bank statement.pdf", 3, 2}, {"Receipts/March.pdf", 1, 200},
    };
    for (const auto& entry : entries) {
        const fs::path file = root / entry.path;
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement. A file still open
        // when its time is set below could get a new time from the late write.
        std::ofstream(file, std::ios::binary) << fixturePdf(entry.pages);
        const auto when = std::chrono::system_clock::now() - std::chrono::hours(entry.hoursAgo);
        // The file clock may count from another epoch than the system clock, hence the conversion.
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));
    }
}

// Any text other than "dark" means light. It acts on themes made afterwards, so it has to run
// before the component is created.
void usePreviewStyle(const QString& scheme)
{
    design::Theme::setPreviewStyleForNewThemes(scheme == QLatin1String("dark") ? design::InterfaceStyle::dark
                                                                               : design::InterfaceStyle::light);
}

namespace {

// A one-page photo PDF whose picture is kept as PNG, so that compressing it
// saves a good deal; written straight into the library.
void writePhotoDocument(const std::filesystem::path& destination)
{
    QImage image(900, 600, QImage::Format_RGB32);
    // A fixed seed gives the same sequence of grain values in each run.
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The upper bound is exclusive, so the grain is -12 to 12. The noise keeps the PNG
            // from shrinking to almost nothing, as a smooth gradient would.
            auto channel = [&](int base) { return std::clamp(base + grain.bounded(-12, 13), 0, 255); };
            // Multiplying before the integer division keeps the gradient; x / width alone would be
            // 0 everywhere. Before the grain, red runs from 40 at the left edge to 219 at the
            // right (180 * 899 / 900 is 179).
            image.setPixel(x, y, qRgb(channel(40 + 180 * x / image.width()), channel(60 + 150 * y / image.height()),
                                      channel(170 - 60 * y / image.height())));
        }
    const auto picture = storage::FileStore::shared().temporaryURL("fixture-photo", "png");
    image.save(QString::fromStdString(picture.string()), "PNG");
    // 420 by 280 has the same 3:2 shape as the 900 by 600 picture.
    pdf::ImageToPDFConfig config{pdf::PDFPageSizing::fixed({420, 280}), 0, 1};
    const auto made = concurrency::syncWait(pdf::PDFEngine::shared().makePDF({picture}, config, "photo"));
    // The picture can go only after syncWait has returned, since the engine reads it while making
    // the PDF.
    std::filesystem::remove(picture);
    std::filesystem::rename(made, destination);
}

void writeBlankDocument(const std::filesystem::path& destination, int pages)
{
    // The engine chooses where the new file goes; the rename then moves it into place and replaces
    // a document of that name. A rename does not cross file systems, so both places must be on the
    // same one.
    const auto made = concurrency::syncWait(
        pdf::PDFEngine::shared().makeBlankDocument({595, 842}, pages, pdf::PageRuling::lined, "blank"));
    std::filesystem::rename(made, destination);
}

// The compress flow over a library of four documents in a home of its own,
// taken as far as `step`: the picker, the measured sizes, or the arrival.
void setUpCompressFlow(FixtureContext& context, const QString& step, design::InterfaceStyle style)
{
    // Built before the static services below, so it is destroyed after them, and the folder is
    // removed only once they are gone.
    static QTemporaryDir home;
    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    writeBlankDocument(documents / "Lease agreement.pdf", 3);
    writeBlankDocument(documents / "Receipts March.pdf", 1);
    writeBlankDocument(documents / "Notes.pdf", 2);
    writePhotoDocument(documents / "Holiday.pdf");  // the newest
    static AppServices services;
    auto* shell = new AppShell(services, &context.owner);
    auto* compress = new flows::CompressFlow(shell->toolFlowServices(), &context.owner);
    design::Theme::setPreviewStyleForNewThemes(style);
    flows::ToolFlow& flow = compress->flow();
    // The picker has no recent documents to choose from until the library is loaded, so this waits
    // for it.
    concurrency::syncWait(flow.document().loadLibrary());
    if (step == QLatin1String("picker")) {
        context.properties.insert(QStringLiteral("compress"), QVariant::fromValue<QObject*>(compress));
        return;
    }
    // Entry 0 is the most recent document, which is why Holiday.pdf is written last above. The
    // measuring below dereferences the choice made here.
    flow.document().picker().chooseRecent(0);
    concurrency::syncWait(compress->measure(*flow.document().chosen()));
    if (step == QLatin1String("estimates")) {
        context.properties.insert(QStringLiteral("compress"), QVariant::fromValue<QObject*>(compress));
        return;
    }
    concurrency::syncWait(flow.runTool());
    // Without an arrival no property is set. The preview is awaited so that it is there for the
    // first frame.
    if (auto* arrival = flow.arrival()) {
        concurrency::syncWait(arrival->loadPreview());
        context.properties.insert(QStringLiteral("screen"), QVariant::fromValue<QObject*>(arrival));
    }
}

// The translate flow's picker over a library of three documents.
void setUpTranslatePicker(FixtureContext& context, design::InterfaceStyle style)
{
    static QTemporaryDir home;
    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    writeBlankDocument(documents / "Rental contract.pdf", 3);
    writeBlankDocument(documents / "Letter from school.pdf", 1);
    writeBlankDocument(documents / "Menu.pdf", 2);
    static AppServices services;
    auto* shell = new AppShell(services, &context.owner);
    const auto s = shell->toolFlowServices();
    // The values are matched by position, so they must keep the order of the members they fill;
    // the last four are left null or empty.
    auto* flow = new translate::TranslateFlow({s.library, s.store, s.lock, s.engine, s.router, s.mail, s.clock,
                                               s.requestReviewIfDue, s.showInFolder, s.dismiss, nullptr, nullptr,
                                               nullptr, {}},
                                              &context.owner);
    design::Theme::setPreviewStyleForNewThemes(style);
    concurrency::syncWait(flow->document().loadLibrary());
    context.properties.insert(QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow));
}

}  // namespace

const FixtureRegistry& screenshotFixtures()
{
    // Built once, on the first call, and constant from then on. The set-ups written out here do
    // their file work when a fixture is run, not while it is registered.
    static const FixtureRegistry registry = [] {
        FixtureRegistry fixtures;
        // The empty root needs no data; screens register theirs here.
        // "light" and "dark" draw any component in that appearance without
        // touching the stored choice.
        for (auto [name, style] : {std::pair{QStringLiteral("light"), design::InterfaceStyle::light},
                                   std::pair{QStringLiteral("dark"), design::InterfaceStyle::dark}}) {
            // The style is captured by value because the loop variable is gone when the set-up
            // runs.
            fixtures.add(name, [style](FixtureContext&) { design::Theme::setPreviewStyleForNewThemes(style); });
        }
        // The root over the services of the environment's library home, past
        // the introduction, on a tab and in a colour scheme.
        for (const char* scheme : {"light", "dark"}) {
            for (const char* tab : {"home", "tools"}) {
                const QString name = QStringLiteral("%1-%2").arg(QLatin1String(tab), QLatin1String(scheme));
                // The four names share one lambda body and therefore one static home and one
                // static services object; only the captured scheme and tab differ.
                fixtures.add(name, [scheme = QString::fromLatin1(scheme), tab = QString::fromLatin1(tab)](
                                       FixtureContext& context) {
                    // A library home of its own, so a screenshot never reads or
                    // changes the user's library or settings.
                    static QTemporaryDir home;
                    qputenv("QUILLO_HOME", home.path().toLocal8Bit());
                    static AppServices services;
                    auto* shell = new AppShell(services, &context.owner);
                    shell->root().setOnboardingSeen(true);
                    // The result is dereferenced unchecked, so a tab added to the list above must
                    // be a raw value that rootTabFromRawValue knows.
                    shell->root().setSelection(*rootTabFromRawValue(tab.toStdString()));
                    design::Theme::setPreviewStyleForNewThemes(scheme == QLatin1String("dark")
                                                                   ? design::InterfaceStyle::dark
                                                                   : design::InterfaceStyle::light);
                    context.properties.insert(QStringLiteral("shell"), QVariant::fromValue<QObject*>(shell));
                });
            }
        }
        // The Home tab over a library with documents.
        for (const char* scheme : {"light", "dark"}) {
            fixtures.add(QStringLiteral("home-documents-%1").arg(QLatin1String(scheme)),
                         [scheme = QString::fromLatin1(scheme)](FixtureContext& context) {
                             static QTemporaryDir home;
                             qputenv("QUILLO_HOME", home.path().toLocal8Bit());
                             writeFixtureLibrary();
                             static AppServices services;
                             auto* shell = new AppShell(services, &context.owner);
                             shell->root().setOnboardingSeen(true);
                             // The shell's library is read after the files are written and before
                             // the component is made, so the first frame already lists them.
                             concurrency::syncWait(shell->library().reload());
                             usePreviewStyle(scheme);
                             context.properties.insert(QStringLiteral("shell"), QVariant::fromValue<QObject*>(shell));
                         });
        }
        // One Files page (the Quillo.Library.LibraryFolderPage component) in a
        // state: the root, a folder, selection mode, the vault tab locked or
        // open, the vault's own page.
        struct PageState {
            const char* name;
            // Relative to the documents folder; empty stands for the root, where canGoBack is
            // false.
            const char* folder;
            bool selecting;
            bool unlocked;
        };
        for (const char* scheme : {"light", "dark"}) {
            for (PageState state : {PageState{"root", "", false, false}, PageState{"folder", "Work", false, false},
                                    PageState{"selecting", "", true, false}, PageState{"unlocked", "", false, true},
                                    PageState{"vault", "Locked", false, true}}) {
                fixtures.add(
                    QStringLiteral("library-%1-%2").arg(QLatin1String(state.name), QLatin1String(scheme)),
                    [scheme = QString::fromLatin1(scheme), state](FixtureContext& context) {
                        static QTemporaryDir home;
                        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
                        writeFixtureLibrary();
                        static AppServices services;
                        auto* shell = new AppShell(services, &context.owner);
                        if (state.unlocked)
                            services.appLock().setUnlocked(true);
                        auto* environment = qobject_cast<library::LibraryEnvironment*>(shell->libraryObject());
                        auto* model = new library::LibraryScreenModel(*environment, state.folder, "", &context.owner);
                        concurrency::syncWait(model->reload());
                        if (state.selecting) {
                            // Selection mode has to be on first, so that the open calls below mark
                            // documents instead of opening them. The list is copied beforehand and
                            // at most two entries are marked, fewer if the folder holds fewer.
                            model->toggleSelecting();
                            const auto visible = model->visibleDocuments();
                            for (std::size_t i = 0; i < visible.size() && i < 2; ++i)
                                model->open(visible[i]);
                        }
                        usePreviewStyle(scheme);
                        context.properties.insert(QStringLiteral("environment"),
                                                  QVariant::fromValue<QObject*>(environment));
                        context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                        // Turned into a string because comparing the bare pointers would not
                        // compare the text: "Work" gives true, "" gives false.
                        context.properties.insert(QStringLiteral("canGoBack"), !std::string(state.folder).empty());
                    });
            }
        }
        // The road of a compress request: the picker (component
        // Quillo.Flows.CompressFlowView), the measured sizes (the same) and
        // the arrival screen (Quillo.Arrival.ArrivalScreenView).
        for (const char* step : {"picker", "estimates", "arrival"}) {
            for (auto [scheme, style] : {std::pair{"light", design::InterfaceStyle::light},
                                         std::pair{"dark", design::InterfaceStyle::dark}}) {
                const QString name = QStringLiteral("compress-%1-%2").arg(QLatin1String(step), QLatin1String(scheme));
                // The step is copied into a QString, and setUpCompressFlow compares it by text; a
                // step it does not know runs through to the arrival.
                fixtures.add(name, [step = QString::fromLatin1(step), style](FixtureContext& context) {
                    setUpCompressFlow(context, step, style);
                });
            }
        }
        // The widget host's board (Quillo.Widgets.WidgetBoardView).
        for (auto& [name, setup] : widgets::widgetBoardFixtures())
            fixtures.add(name, [setup = std::move(setup)](FixtureContext& context) {
                // Adapts the board's own kind of set-up, which takes the owner and the properties
                // but not the engine.
                setup(context.owner, context.properties);
            });
        // The translate flow's picker (component Quillo.Translate.TranslateFlowView).
        for (auto [scheme, style] : {std::pair{"light", design::InterfaceStyle::light},
                                     std::pair{"dark", design::InterfaceStyle::dark}}) {
            fixtures.add(QStringLiteral("translate-picker-%1").arg(QLatin1String(scheme)),
                         [style](FixtureContext& context) { setUpTranslatePicker(context, style); });
        }
        // Each of these calls gets the same registry, so a name used here replaces an equal one
        // registered above.
        addTranslateFixtures(fixtures);
        addCaptureFixtures(fixtures);
        addCameraFixtures(fixtures);
        addToolFixtures(fixtures);
        addFormFillFixtures(fixtures);
        addSearchFixtures(fixtures);
        addShareFixtures(fixtures);
        addViewerFixtures(fixtures);
        addEditorFixtures(fixtures);
        addEditorBarFixtures(fixtures);
        addCloudFixtures(fixtures);
        addSettingsFixtures(fixtures);
        // The signature sheet (Quillo.Signature.SignatureSheet).
        for (auto& [name, setup] : signature::signatureSheetFixtures())
            fixtures.add(name, [setup = std::move(setup)](FixtureContext& context) {
                setup(context.engine, context.owner, context.properties);
            });
        return fixtures;
    }();
    return registry;
}

}  // namespace quillo::app
