/*
 * Registers a picture of each listed tool state, in light and dark. When a fixture runs, it makes
 * sure the sample library exists, creates a shell, sets the style and lets the state's setup
 * function build and drive a flow; the flow becomes the "model" property. The setups finish their
 * asynchronous work before they return, with syncWait for tasks they can await and settleUntil for
 * results that turn up later. They count on the sample letters, above all on the newest one having
 * four pages.
 */
#include "quillo/app/ToolFixtures.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/app/AppShell.h"
#include "quillo/design/Theme.h"
#include "quillo/flows/BlankDocumentFlow.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/flows/ExtractPagesFlow.h"
#include "quillo/flows/MergeFlow.h"
#include "quillo/flows/PDFPagePreview.h"
#include "quillo/flows/PasswordFlow.h"
#include "quillo/flows/ExportImagesFlow.h"
#include "quillo/flows/LongImageFlow.h"
#include "quillo/flows/PageNumbersFlow.h"
#include "quillo/flows/PrintFlow.h"
#include "quillo/flows/PropertiesFlow.h"
#include "quillo/flows/RedactFlow.h"
#include "quillo/flows/ReorderFlow.h"
#include "quillo/flows/SignaturesFlow.h"
#include "quillo/flows/WatermarkFlow.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/SignatureStore.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"


#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace quillo::app {

namespace {

namespace fs = std::filesystem;

// A letter of a few pages with a heading and lines of text on each.
void writeLetter(const fs::path& file, const std::vector<std::string>& headings)
{
    // Makes one page for each heading, so the length of the list sets the page count. A page is
    // 612 by 792 points, US Letter at 72 points to the inch.
    fs::create_directories(file.parent_path());
    graphics::PDFContext context(file, {612, 792});
    for (const auto& heading : headings) {
        graphics::Canvas& canvas = context.beginPage({612, 792});
        graphics::TextStyle title;
        title.font.size = 30;
        title.font.weight = 700;
        // The text is 468 points wide and starts at 72, which leaves a margin of 72 on the right
        // as well: 72 + 468 + 72 = 612.
        canvas.drawText(heading, title, {72, 90, 468, 50});
        graphics::TextStyle body;
        body.font.size = 12;
        body.color = {0.25, 0.27, 0.3, 1};
        canvas.drawText("Thank you for your letter of the 4th. The figures for the quarter are enclosed, with the "
                        "notes we discussed on the phone. Please sign and return the second copy by the end of "
                        "the month, so that the agreement can take effect from the first.",
                        body, {72, 170, 468, 200});
        canvas.setFillColor({0.05, 0.58, 0.53, 1});
        canvas.fillRect({72, 400, 220, 120});
    }
    context.finish();
}

// The fixtures' library, in the home the screenshot tool gives a fixture.
void prepareLibrary()
{
    const auto documents = storage::FileStore::shared().documentsURL();
    // This letter is written last, so finding it means that the other two were written before it.
    // Keep it last: the order also makes it the newest file, the one chooseNewest is after.
    if (fs::exists(documents / "Quarterly letter.pdf"))
        return;
    writeLetter(documents / "Lease agreement.pdf", {"Lease", "Terms", "Signatures"});
    writeLetter(documents / "Invoice 2291.pdf", {"Invoice 2291"});
    writeLetter(documents / "Quarterly letter.pdf", {"Dear Ms Carter", "Figures", "Notes", "Next steps"});
}

AppShell& shell(FixtureContext& context)
{
    // The services are built once and shared by the tool fixtures of a process, while each fixture
    // gets a shell of its own with the context's owner as parent.
    static AppServices services;
    return *new AppShell(services, &context.owner);
}


// The generic flow with its newest document chosen and its preview made.
void chooseNewest(flows::ToolFlow& flow)
{
    // The library has to be loaded first, since row 0 of the picker is chosen right after it.
    concurrency::syncWait(flow.document().loadLibrary());
    flow.document().picker().chooseRecent(0);
    // Flows without a preview skip the wait, which would otherwise last its full minute. Both
    // conditions are needed: a picture may already be there while a newer one is still being made.
    if (flow.hasPreview())
        settleUntil([&] { return !flow.previewImage().isEmpty() && !flow.isPreviewing(); });
}


using Setup = std::function<QObject*(FixtureContext&, const flows::ToolFlow::Services&)>;

// The two strings become parts of the fixture's name, and the setup returns the object shown as
// its model. A pair of strings must therefore be unique within the list.
struct ToolState {
    const char* tool;
    const char* state;
    Setup setup;
};

// The tool with its settings made by `configure` before a document is
// chosen, so that the preview shows them without waiting for them to rest.
template <class Flow>
Flow* generic(FixtureContext& context, const flows::ToolFlow::Services& services, bool choose = true,
              const std::function<void(Flow&)>& configure = {})
{
    // With `choose` false the flow stops at its document list, loaded but with nothing picked,
    // which is what a "picker" state shows.
    auto* flow = new Flow(services, &context.owner);
    if (configure)
        configure(*flow);
    if (choose)
        chooseNewest(flow->flow());
    else
        concurrency::syncWait(flow->flow().document().loadLibrary());
    return flow;
}

// The merge flow with the three letters chosen, newest first, merged when
// asked, its preview loaded.
flows::MergeFlow* merging(FixtureContext& context, const flows::ToolFlow::Services& services, bool merge)
{
    auto* flow = new flows::MergeFlow(services, &context.owner);
    concurrency::syncWait(flow->loadDocuments());
    // Switches on every row from the top, so the order of choosing is the order of the list.
    for (int row = 0; row < static_cast<int>(flow->available().size()); ++row)
        flow->toggleAt(row);
    flow->goToOrder();
    flow->setDocumentName("Lease, invoice and letter");
    if (merge) {
        concurrency::syncWait(flow->merge());
        // The merge task ending does not mean its preview is filled; without this wait the pager
        // and grid states could select into an empty one.
        settleUntil([&] { return flow->preview().count() > 0; });
    }
    return flow;
}

// Fills in the two fields after choosing the newest document and leaves the tool unrun, so the
// picture shows the form's own verdict on the two texts.
flows::PasswordFlow* password(FixtureContext& context, const flows::ToolFlow::Services& services,
                              const std::string& typed, const std::string& again)
{
    auto* flow = new flows::PasswordFlow(services, &context.owner);
    chooseNewest(flow->flow());
    flow->setPassword(typed);
    flow->setConfirmation(again);
    return flow;
}

// The table behind the fixtures: 25 states, which addToolFixtures turns into 50 pictures. A new
// state needs only a new entry, whose setup must give the flow the context's owner and return once
// the content to be shown is there.
std::vector<ToolState> toolStates()
{
    using flows::ToolFlow;
    return {
        {"watermark", "picker",
         [](FixtureContext& c, const ToolFlow::Services& s) { return generic<flows::WatermarkFlow>(c, s, false); }},
        {"watermark", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) { return generic<flows::WatermarkFlow>(c, s); }},
        {"pageNumbers", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             // These settings go in through generic's configure step, so they are in place before
             // a document is chosen and the first preview already has them.
             return generic<flows::PageNumbersFlow>(c, s, true, [](flows::PageNumbersFlow& flow) {
                 flow.setFormatValue(QStringLiteral("{n} of {total}"));
                 flow.setHasBackground(true);
             });
         }},
        {"properties", "card",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::PropertiesFlow>(c, s);
             // The details arrive some time after the document is chosen, apart from the preview
             // that generic waits for.
             settleUntil([&] { return flow->info().has_value(); });
             return flow;
         }},
        {"exportImages", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::ExportImagesFlow>(c, s);
             // Waits for the page count as well, which the flow learns separately from its
             // preview.
             settleUntil([&] { return flow->pageCount() > 0; });
             return flow;
         }},
        {"exportImages", "saved",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::ExportImagesFlow>(c, s, true, [](flows::ExportImagesFlow& f) {
                 f.setResolution(flows::ImageResolution::screen);
             });
             settleUntil([&] { return flow->pageCount() > 0; });
             // Runs the tool to its end, so the picture shows the result and not the settings.
             concurrency::syncWait(flow->flow().runTool());
             return flow;
         }},
        {"longImage", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::LongImageFlow>(c, s);
             settleUntil([&] { return !flow->pageSizes().empty(); });
             return flow;
         }},
        {"longImage", "saved",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::LongImageFlow>(c, s, true, [](flows::LongImageFlow& f) {
                 f.setBacking(flows::LongImageBacking::slate);
                 f.setGap(12);
             });
             concurrency::syncWait(flow->flow().runTool());
             // The page sizes may still be missing when the run is over, so they are waited for
             // here too.
             settleUntil([&] { return !flow->pageSizes().empty(); });
             return flow;
         }},
        {"redact", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) { return generic<flows::RedactFlow>(c, s); }},
        {"print", "settings",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = generic<flows::PrintFlow>(c, s);
             // The print queue is a separate load that choosing a document does not wait for.
             concurrency::syncWait(flow->loadQueue());
             return flow;
         }},
        {"reorder", "picker",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::ReorderFlow(s, &c.owner);
             // Stops after loading the list, with no document chosen, for the picker picture.
             concurrency::syncWait(flow->loadDocuments());
             return flow;
         }},
        {"reorder", "pages",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::ReorderFlow(s, &c.owner);
             concurrency::syncWait(flow->loadDocuments());
             flow->picker().chooseRecent(0);
             auto& pages = flow->pageModel();
             // The count is tested first because all_of is true for an empty list, which would end
             // the wait before any page had arrived. After that, each page must have its
             // thumbnail.
             settleUntil([&] {
                 return pages.count() > 0 && std::all_of(pages.pages().begin(), pages.pages().end(),
                                                         [](const flows::ReorderPage& p) { return p.thumbnail; });
             });
             // Plays a drag from start to end, with the first page carried over the last. Rotating
             // and selecting follow the drag, so they work on the model as the drag leaves it.
             pages.startDrag(pages.pages()[0].id);
             pages.dragEntered(pages.pages()[pages.pages().size() - 1].id);
             pages.endDrag();
             pages.rotate(1);
             pages.select(1);
             return flow;
         }},
        {"blankDocument", "portrait",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             // Blank documents need no source file, so nothing is loaded or waited for: the
             // setters alone make the state.
             auto* flow = new flows::BlankDocumentFlow(s, &c.owner);
             flow->setRuling(pdf::PageRuling::lined);
             flow->setName("Meeting notes");
             return flow;
         }},
        {"blankDocument", "landscape",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::BlankDocumentFlow(s, &c.owner);
             flow->setPaper(pdf::PaperSize::letter);
             flow->setLandscape(true);
             flow->setRuling(pdf::PageRuling::grid);
             flow->setPages(3);
             return flow;
         }},
        {"extractPages", "picker",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::ExtractPagesFlow(s, &c.owner);
             // Prepares the flow without choosing a document, which leaves it at its picker.
             concurrency::syncWait(flow->prepare());
             return flow;
         }},
        {"extractPages", "selection",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::ExtractPagesFlow(s, &c.owner);
             concurrency::syncWait(flow->prepare());
             flow->picker().chooseRecent(0);
             settleUntil([&] { return flow->pageModel().count() > 0; });
             // Asks for each thumbnail in turn and waits for it, so that none is missing from the
             // picture.
             for (int page = 0; page < flow->pageModel().count(); ++page)
                 concurrency::syncWait(flow->loadThumbnail(page));
             // Indexes count from 0, so this takes the first, third and fourth pages and leaves a
             // gap at the second. It relies on the newest letter having four pages.
             flow->toggle(0);
             flow->toggle(2);
             flow->toggle(3);
             return flow;
         }},
        {"merge", "choose",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = new flows::MergeFlow(s, &c.owner);
             concurrency::syncWait(flow->loadDocuments());
             // The third row is chosen before the first, so the order of choosing differs from the
             // order of the list.
             flow->toggleAt(2);
             flow->toggleAt(0);
             return flow;
         }},
        {"merge", "order", [](FixtureContext& c, const ToolFlow::Services& s) { return merging(c, s, false); }},
        {"merge", "pager",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             // The pager shows the merged file, so the merge has to run first. The three letters
             // have 3 + 1 + 4 = 8 pages between them, enough for index 1 to exist.
             auto* flow = merging(c, s, true);
             flow->preview().setIndex(1);
             return flow;
         }},
        {"merge", "grid",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto* flow = merging(c, s, true);
             flow->preview().setUsesGrid(true);
             return flow;
         }},
        {"password", "empty",
         [](FixtureContext& c, const ToolFlow::Services& s) { return password(c, s, "", ""); }},
        {"password", "strength",
         [](FixtureContext& c, const ToolFlow::Services& s) { return password(c, s, "tulip-2291", "tulip-2291"); }},
        {"password", "mismatch",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             // The two texts differ by one letter, and revealing them makes the mismatch visible
             // in the picture.
             auto* flow = password(c, s, "tulips", "tulip");
             flow->setRevealed(true);
             return flow;
         }},
        {"signatures", "empty",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             // Loads whatever the signature store holds and adds nothing to it.
             auto* flow = new flows::SignaturesFlow(s, &c.owner);
             concurrency::syncWait(flow->load());
             return flow;
         }},
        {"signatures", "list",
         [](FixtureContext& c, const ToolFlow::Services& s) {
             auto& store = storage::SignatureStore::shared();
             // Saves the two samples only into an empty store. Without the check, running the
             // light and then the dark fixture over one store would leave four signatures.
             if (concurrency::syncWait(store.count()) == 0)
                 for (int i = 0; i < 2; ++i)
                     concurrency::syncWait(store.save(fixtureSignature(i)));
             auto* flow = new flows::SignaturesFlow(s, &c.owner);
             concurrency::syncWait(flow->load());
             return flow;
         }},
    };
}

}  // namespace

// Runs the main executor until `done` holds, for results that no task at hand reports. The short
// sleep gives other threads time to produce them. After a minute it returns all the same and
// without a sign, so a caller that depends on the condition cannot take it for granted.
void settleUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        concurrency::MainExecutor::shared().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last turn, so that work queued along with the final change is also done before the
    // picture is taken.
    concurrency::MainExecutor::shared().runUntilIdle();
}

std::vector<std::uint8_t> fixtureSignature(int variant)
{
    graphics::BitmapContext bitmap(360, 120, false);
    graphics::Canvas& canvas = bitmap.canvas();
    graphics::TextStyle style;
    style.font.size = 54;
    style.font.italic = true;
    style.color = {0.08, 0.1, 0.35, 1};
    // The text area leaves 10 points free on each side of the 360 wide bitmap: 10 + 340 + 10.
    canvas.drawText(variant == 0 ? "E. Carter" : "Emma C.", style, {10, 20, 340, 90});
    // If the encoding fails, the result is an empty list of bytes, not an error.
    return imaging::encodePNG(bitmap.image()).value_or(std::vector<std::uint8_t>{});
}

void addToolFixtures(FixtureRegistry& fixtures)
{
    for (const auto& state : toolStates()) {
        // Each state is registered twice, giving names such as tool-merge-grid-light and
        // tool-merge-grid-dark.
        for (auto [scheme, style] : {std::pair{"light", design::InterfaceStyle::light},
                                     std::pair{"dark", design::InterfaceStyle::dark}}) {
            const QString name = QStringLiteral("tool-%1-%2-%3")
                                     .arg(QLatin1String(state.tool), QLatin1String(state.state), QLatin1String(scheme));
            // The setup is copied into the lambda because the table from toolStates lives only as
            // long as this loop, while the fixture is called later.
            fixtures.add(name, [setup = state.setup, style](FixtureContext& context) {
                prepareLibrary();
                AppShell& app = shell(context);
                // Applies to themes created from here on, so it must come before the setup builds
                // the flow.
                design::Theme::setPreviewStyleForNewThemes(style);
                QObject* model = setup(context, app.toolFlowServices());
                context.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
            });
        }
    }
}

}  // namespace quillo::app
