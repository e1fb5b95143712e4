/*
 * Registers screenshot fixtures for the document viewer and the PDF preview, in a light and a dark
 * variant. The work sits in the registered callbacks: a viewer callback builds a ViewerWorld under
 * the context's owner, makes a model for one file, acts on it as a user would, runs the main
 * executor until idle, then sets the style and publishes the model. A preview callback publishes a
 * file URL instead. Both read the same temporary library, which viewerFiles() creates on its first
 * call, and the extraction results are scripted rather than read from the PDFs.
 */
#include "quillo/app/ViewerFixtures.h"

#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/viewer/DocumentViewerModel.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"

#include <QFont>
#include <QObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using viewer::DocumentViewerModel;

constexpr const char* kLeaseText =
    "This lease agreement is made between the landlord and the tenant of the flat on Mill Lane. The tenant pays "
    "the rent on the first day of each month, by bank transfer. Repairs to the garden fence are the landlord's duty.";

// A letter-sized PDF with real text on each page, as an office program writes.
void writeLetter(const fs::path& file, int pages)
{
    // At 72 dots per inch one painter unit is one point, so with no margins a letter page is 612
    // by 792 units. The text boxes start at 60 and are 492 wide, which leaves 60 on the right as
    // well.
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer so that it is destroyed first: ending the painter completes the
    // PDF while the writer still exists.
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer starts with its first page open, so a break before page 0 would leave an
        // empty sheet in front. Four pages take three breaks.
        if (page > 0)
            writer.newPage();
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(22);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRectF(60, 60, 492, 40), QStringLiteral("Lease agreement — page %1").arg(page + 1));
        QFont body(QStringLiteral("DejaVu Serif"));
        body.setPixelSize(12);
        painter.setFont(body);
        // The boxes start at 120, 220 and so on to 620. The last one ends at 710, clear of the bar
        // drawn at 730.
        for (int block = 0; block < 6; ++block)
            painter.drawText(QRectF(60, 120 + block * 100, 492, 90), Qt::TextWordWrap, QString::fromLatin1(kLeaseText));
        painter.fillRect(QRectF(60, 730, 160, 2), QColor(13, 148, 136));
    }
}

// A library home of its own, made once per process, with a readable
// letter, a damaged file and a blank page.
const storage::FileStore& viewerFiles()
{
    // Declared before `files`, so at exit it is destroyed after it, and the folder is removed
    // last.
    static QTemporaryDir home;
    static const storage::FileStore files = [] {
        // This has to come before fromEnvironment(). It replaces an earlier QUILLO_HOME for the
        // whole process, not just for these fixtures.
        qputenv("QUILLO_HOME", home.path().toLocal8Bit());
        storage::FileStore made = storage::FileStore::fromEnvironment();
        storage::FileStore::ensureDirectory(made.documentsURL());
        writeLetter(made.documentsURL() / "Lease agreement.pdf", 4);
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the folder is listed. They start like a PDF, but no objects or page tree follow.
        std::ofstream(made.documentsURL() / "Damaged.pdf", std::ios::binary) << "%PDF-1.7\nthis file was cut short";
        return made;
    }();
    return files;
}

// How the fixture's extraction ends: at once with a text, empty, failing, or
// never (the screen stays "extracting").
enum class Extraction { text, empty, failure, never };

// The store, library, clock and models behind one viewer picture. It is a QObject so that the
// fixture's owner can delete the whole set.
class ViewerWorld final : public QObject {
public:
    // Members are built in the order they are declared below: the page counter and sidecars must
    // come before the store that is given them, and the store before the library.
    explicit ViewerWorld(QObject* parent) : QObject(parent), store(viewerFiles(), pages, edits), library(store) { }
    // The models go first: an extraction still waiting on the clock is
    // cancelled while the clock is there.
    ~ViewerWorld() override { qDeleteAll(children()); }

    // Looks the file up in the store's own listing, so the model gets a real record. A path that
    // matches nothing leaves a default-constructed document.
    DocumentViewerModel* make(const std::string& relativePath, Extraction extraction)
    {
        storage::StoredDocument document;
        for (const auto& each : concurrency::syncWait(store.documents("")))
            if (each.relativePath == relativePath)
                document = each;
        // Both arguments are ignored and `extraction` alone decides the outcome. "viewer-failed"
        // therefore gets the same message whatever a PDF reader would say about the file.
        auto extract = [this, extraction](fs::path, std::vector<std::string>) -> concurrency::Task<std::string> {
            switch (extraction) {
            case Extraction::text: co_return std::string(kLeaseText) + "\n\n" + kLeaseText;
            case Extraction::empty: co_return std::string();
            case Extraction::failure: throw std::runtime_error("The file is damaged or is not a PDF.");
            // Nothing here advances this virtual clock, so the sleep stays pending and the model
            // stays in the middle of its extraction.
            case Extraction::never: co_await never.sleep(24h); co_return std::string();
            }
            co_return std::string();
        };
        // This object is the parent, so the destructor deletes the model before the store and
        // library it works with.
        return new DocumentViewerModel(document, 0, {store, extract, library}, this);
    }

    storage::QpdfPageCounter pages;
    storage::NoEditSidecars edits;
    storage::DocumentStore store;
    library::DocumentLibrary library;
    concurrency::VirtualClock never;
};

// `act` is a plain function pointer, so its lambdas must not capture. That and the string literals
// let a state be copied into a callback without tying it to the table.
struct ViewerState {
    const char* name;
    const char* document;
    Extraction extraction;
    // What the user has done when the picture is taken.
    void (*act)(DocumentViewerModel&);
};

}  // namespace

void addViewerFixtures(FixtureRegistry& fixtures)
{
    const auto extract = [](DocumentViewerModel& model) { model.extractText(); };
    const ViewerState states[] = {
        {"viewer-readable", "Lease agreement.pdf", Extraction::text, [](DocumentViewerModel&) {}},
        {"viewer-unreadable", "Damaged.pdf", Extraction::failure, [](DocumentViewerModel&) {}},
        {"viewer-extracting", "Lease agreement.pdf", Extraction::never, extract},
        {"viewer-text", "Lease agreement.pdf", Extraction::text, extract},
        {"viewer-notext", "Lease agreement.pdf", Extraction::empty, extract},
        {"viewer-failed", "Damaged.pdf", Extraction::failure, extract},
        {"viewer-rename", "Lease agreement.pdf", Extraction::text,
         [](DocumentViewerModel& model) {
             model.beginRename();
             model.setName(QStringLiteral("Lease agreement — signed"));
         }},
        {"viewer-delete", "Lease agreement.pdf", Extraction::text,
         [](DocumentViewerModel& model) { model.handle(QStringLiteral("delete")); }},
        {"viewer-more", "Lease agreement.pdf", Extraction::text,
         [](DocumentViewerModel& model) { model.setShowsMore(true); }},
    };
    // A name joins state and scheme, such as "viewer-text-dark". Nine viewer states and two
    // previews in two schemes give 22 fixtures.
    for (const char* scheme : {"light", "dark"}) {
        for (const ViewerState state : states) {
            // The state is captured by value because the table is gone once this function returns.
            fixtures.add(QStringLiteral("%1-%2").arg(QLatin1String(state.name), QLatin1String(scheme)),
                         [state, scheme = QString::fromLatin1(scheme)](FixtureContext& context) {
                             auto* world = new ViewerWorld(&context.owner);
                             auto* model = world->make(state.document, state.extraction);
                             state.act(*model);
                             // Runs what the action queued, so the picture shows a settled screen.
                             // With Extraction::never it returns while the extraction still waits
                             // on its clock.
                             concurrency::MainExecutor::shared().runUntilIdle();
                             usePreviewStyle(scheme);
                             context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
                         });
        }
        for (const auto& [name, file] : {std::pair{"preview-pdf", "Lease agreement.pdf"},
                                         std::pair{"preview-damaged", "Damaged.pdf"}}) {
            fixtures.add(QStringLiteral("%1-%2").arg(QLatin1String(name), QLatin1String(scheme)),
                         [file, scheme = QString::fromLatin1(scheme)](FixtureContext& context) {
                             const fs::path path = viewerFiles().documentsURL() / file;
                             usePreviewStyle(scheme);
                             context.properties.insert(QStringLiteral("url"),
                                                       QUrl::fromLocalFile(QString::fromStdString(path.string())));
                         });
        }
    }
}

}  // namespace quillo::app
