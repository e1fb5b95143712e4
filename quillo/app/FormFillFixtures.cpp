/*
 * Registers screenshot fixtures that put the fill-a-form flow into one named state, each in a
 * light and a dark scheme. Running a fixture brings up a temporary home shared by them all, with a
 * generated form and a scan without fields, builds a flow over that home's shell, loads its
 * library and lets the state's preparer choose a document and drive the screen. Preparers wait
 * until the step they need is reached, except where the engine's queue is held on purpose to keep
 * a step waiting. The flow belongs to the fixture's owner, whose end also releases that queue.
 */
#include "quillo/app/FormFillFixtures.h"
#include "quillo/kit/ChosenDocument.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/ToolFixtures.h"
#include "quillo/design/Theme.h"
#include "quillo/editor/forms/FormFillScreen.h"
#include "quillo/editor/forms/FormFillFlow.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"
#include "quillo/pdf/engine/FormFilling.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace quillo::app {

namespace {

namespace fs = std::filesystem;
using Shape = pdf::FormFieldStyle::Shape;


// Positions are fractions of page 0, not points: y 0.15 is the same 0.15 that writeForm()
// multiplies by 842 to draw the label, about 126 points down. The default x of 0.34 lines the
// fields up in one column, about 202 points into the 595-point width.
pdf::PlacedFormField placed(Shape shape, const char* name, const char* label, double y, double width,
                            double height, double x = 0.34)
{
    pdf::FormFieldStyle style(shape, 1, false);
    style.name = name;
    style.label = label;
    return {0, {x, y, width, height}, style};
}

// A one-page application form with a field of every kind beside its label.
void writeForm(const fs::path& file)
{
    const fs::path flat = file.parent_path() / "form-page.pdf.tmp";
    {
        // This inner scope closes the PDF context before the engine opens the flat page to add
        // fields to it.
        graphics::PDFContext context(flat, {595, 842});
        graphics::Canvas& canvas = context.beginPage({595, 842});
        graphics::TextStyle title;
        title.font.size = 24;
        title.font.weight = 700;
        canvas.drawText("Library card application", title, {56, 60, 480, 40});
        graphics::TextStyle label;
        label.font.size = 12;
        label.color = {0.2, 0.22, 0.26, 1};
        // These fractions must match the y values of the fields below, or a label drifts away from
        // its field.
        const std::pair<const char*, double> labels[] = {{"Full name", 0.15}, {"Address", 0.21}, {"I agree", 0.34},
                                                         {"Contact by", 0.40}, {"Branch", 0.46}, {"Signature", 0.53}};
        for (const auto& [text, y] : labels)
            canvas.drawText(text, label, {56, y * 842, 180, 20});
        context.finish();
    }
    auto withDefault = [](pdf::PlacedFormField field, const char* value) {
        field.style.defaultValue = value;
        return field;
    };
    // The three buttons form one group because they share the name "contact"; the export value
    // tells them apart. Only the chosen one has a default value equal to its own option, so the
    // form opens with Email selected.
    auto radio = [](const char* option, double x, bool chosen) {
        pdf::PlacedFormField field = placed(Shape::radio, "contact", "Contact by", 0.40, 0.022, 0.016, x);
        field.style.exportValue = option;
        field.style.defaultValue = chosen ? option : "";
        return field;
    };
    pdf::PlacedFormField branch = placed(Shape::dropdown, "branch", "Branch", 0.46, 0.3, 0.025);
    branch.style.options = {"Central", "Harbour", "North Hill"};
    pdf::PlacedFormField address = placed(Shape::multiline, "address", "Address", 0.21, 0.55, 0.1);
    address.style.required = true;
    const std::vector<pdf::PlacedFormField> fields{
        withDefault(placed(Shape::text, "full_name", "Full name", 0.15, 0.55, 0.03), "Emma Carter"),
        address,
        placed(Shape::checkbox, "agree", "I agree to the rules", 0.34, 0.022, 0.016),
        radio("Email", 0.34, true),
        radio("Phone", 0.46, false),
        radio("Post_Box", 0.58, false),
        branch,
        placed(Shape::signature, "signature", "Signature", 0.53, 0.35, 0.06),
    };
    // Blocks until the engine has written its result to a separate file; only then can the flat
    // page be removed and the result be moved to its final name.
    const auto made = concurrency::syncWait(
        pdf::PDFEngine::shared().addFormFields(fields, flat, std::nullopt, "Library card application"));
    fs::remove(flat);
    fs::rename(made, file);
}

// A scanned page: a picture and no fields.
void writeScan(const fs::path& file)
{
    graphics::PDFContext context(file, {595, 842});
    graphics::Canvas& canvas = context.beginPage({595, 842});
    canvas.setFillColor({0.93, 0.92, 0.88, 1});
    canvas.fillRect({0, 0, 595, 842});
    graphics::TextStyle text;
    text.font.size = 16;
    canvas.drawText("PARKING PERMIT \u2014 please print clearly", text, {60, 80, 480, 30});
    context.finish();
}

// The shell and services are allocated once and not deleted here, so they outlast each flow that
// borrows them. The folder object has to live as long, because destroying it deletes the library
// on disk.
struct Home {
    QTemporaryDir folder;
    AppServices* services = nullptr;
    AppShell* shell = nullptr;
};

// A home of its own with the form and the scan, and the app's shell over it.
Home& home()
{
    // Runs once, when the first fixture is prepared. The home variable is set before the file
    // store is asked for its documents folder, and both files exist before the services and shell
    // start.
    static Home made = [] {
        Home h;
        qputenv("QUILLO_HOME", h.folder.path().toLocal8Bit());
        const auto documents = storage::FileStore::shared().documentsURL();
        fs::create_directories(documents);
        writeScan(documents / "Parking permit scan.pdf");
        writeForm(documents / "Library card application.pdf");
        h.services = new AppServices;
        h.shell = new AppShell(*h.services);
        return h;
    }();
    return made;
}

// Searches the list the flow has already loaded, so loadLibrary() must have finished. The first
// match is returned as a copy, and an unknown name gives an empty document.
storage::StoredDocument documentNamed(flows::FormFillFlow& flow, const std::string& name)
{
    for (const auto& document : flow.document().documents())
        if (document.name == name)
            return document;
    return {};
}

// Holds the shared engine's queue until the fixture's owner goes, so that a
// step that waits on the engine is drawn waiting.
void holdEngine(QObject& owner)
{
    // The promise is shared so that the lambda connected below keeps it alive after this function
    // returns. The signal fires once per object, which matters because setting a promise twice
    // throws. It also fires before the owner's children are deleted, so the flow still exists when
    // the queue moves on.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> held = release->get_future().share();
    pdf::PDFEngine::shared().executor().post([held] { held.wait(); });
    QObject::connect(&owner, &QObject::destroyed, [release] { release->set_value(); });
}

using Prepare = std::function<void(FixtureContext&, flows::FormFillFlow&)>;

// The flow with the form chosen and loaded, its first field focused.
forms::FormFillScreen& filling(flows::FormFillFlow& flow)
{
    // Three waits in order: the screen appears once the choice has been processed, load() reads
    // the fields, and the render of page 0 must be there before a picture is taken. The returned
    // screen belongs to the flow.
    flow.document().choose(documentNamed(flow, "Library card application"));
    settleUntil([&] { return flow.screen() != nullptr; });
    forms::FormFillScreen& screen = *flow.screen();
    concurrency::syncWait(screen.model().load());
    settleUntil([&] { return screen.model().renders().contains(0); });
    return screen;
}

// Takes the first field with the name, so "contact" lands on one button of the radio group. If
// nothing matches, the focus stays where it was.
void focusOn(forms::FormFillScreen& screen, const std::string& name)
{
    for (const auto& field : screen.model().fields())
        if (field.name == name) {
            screen.model().focus(field);
            return;
        }
}

// Each name becomes the middle part of a fixture name, so renaming one renames its screenshots.
// The preparer runs after the library has loaded; "picker" does nothing because that is already
// the state it shows.
std::vector<std::pair<const char*, Prepare>> states()
{
    return {
        {"picker", [](FixtureContext&, flows::FormFillFlow&) {}},
        {"testing",
         [](FixtureContext& c, flows::FormFillFlow& flow) {
             // The queue is held before the choice, so the check of the document cannot finish and
             // the flow stays on its testing step.
             holdEngine(c.owner);
             flow.document().choose(documentNamed(flow, "Library card application"));
         }},
        {"flat",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             flow.document().choose(documentNamed(flow, "Parking permit scan"));
             settleUntil([&] { return flow.step() == flows::FormFillFlow::Flat; });
         }},
        {"damaged",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             // Works on a copy of a real entry and points it at a file that does not exist, so
             // choosing it fails while the library's own entry stays intact.
             storage::StoredDocument damaged = documentNamed(flow, "Parking permit scan");
             damaged.relativePath = "Missing.pdf";
             flow.document().choose(damaged);
             settleUntil([&] { return flow.hasError(); });
         }},
        {"text", [](FixtureContext&, flows::FormFillFlow& flow) { filling(flow); }},
        {"multiline",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "address");
             screen.setAnswer(QStringLiteral("14 Harbour Road\nFlat 3"));
         }},
        {"checkbox",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "agree");
             screen.toggleFocused();
         }},
        {"radio",
         [](FixtureContext&, flows::FormFillFlow& flow) { focusOn(filling(flow), "contact"); }},
        {"dropdown",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "branch");
             // The answer has to be one of the options writeForm() gives the branch field.
             screen.setAnswer(QStringLiteral("Harbour"));
         }},
        {"signature",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "signature");
             // Focus comes first because the signature goes to whichever field is focused, and the
             // dereference needs one to exist.
             screen.model().setSignature(fixtureSignature(0), *screen.model().focusedField());
         }},
        {"sheet",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "signature");
             screen.startSigning();
         }},
        {"list",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             screen.setShowsList(true);
         }},
        {"save",
         [](FixtureContext&, flows::FormFillFlow& flow) { filling(flow).setShowsSaveOptions(true); }},
        {"save-signed",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             focusOn(screen, "signature");
             // Signing before the options open makes them appear for a form that already holds a
             // signature.
             screen.model().setSignature(fixtureSignature(1), *screen.model().focusedField());
             screen.setShowsSaveOptions(true);
         }},
        {"working",
         [](FixtureContext& c, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             // Hold the queue only after filling() has returned: its load and render need the
             // engine, and waiting for them behind a held queue would never end.
             holdEngine(c.owner);
             screen.save(true);
         }},
        {"alert",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             filling(flow).model().setErrorMessage("Nothing has been filled in yet.");
         }},
        {"arrival",
         [](FixtureContext&, flows::FormFillFlow& flow) {
             forms::FormFillScreen& screen = filling(flow);
             screen.save(false);
             // The queue is left free here, so the save can run to its end and produce the
             // arrival.
             settleUntil([&] { return flow.arrivalObject() != nullptr; });
         }},
    };
}

}  // namespace

void addFormFillFixtures(FixtureRegistry& fixtures)
{
    for (const auto& [state, prepare] : states()) {
        for (auto [scheme, style] : {std::pair{"light", design::InterfaceStyle::light},
                                     std::pair{"dark", design::InterfaceStyle::dark}}) {
            // With 17 states and two schemes this adds 34 fixtures, such as
            // "form-fill-radio-dark". The lambda copies the preparer and style because the table
            // is gone by the time a fixture runs.
            fixtures.add(QStringLiteral("form-fill-%1-%2").arg(QLatin1String(state), QLatin1String(scheme)),
                         [prepare = prepare, style = style](FixtureContext& context) {
                             Home& h = home();
                             // The style applies to themes created afterwards, so it is set before
                             // the flow is built.
                             design::Theme::setPreviewStyleForNewThemes(style);
                             auto* flow = new flows::FormFillFlow(h.shell->toolFlowServices(), &context.owner);
                             // Preparers look documents up by name, which needs the list loaded
                             // first.
                             concurrency::syncWait(flow->document().loadLibrary());
                             prepare(context, *flow);
                             context.properties.insert(QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow));
                         });
        }
    }
}

}  // namespace quillo::app
