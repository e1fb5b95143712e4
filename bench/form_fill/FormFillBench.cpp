// Measures filling a form on inputs given on the command line:
//
//   form_fill_bench make-inputs DIR     a 300-page form and a 50-page one, three fields a page
//   form_fill_bench load FILE.pdf [--runs N]
//       the fields, the page sizes and the first pages' pictures beside
//       qpdf --json --json-key=acroform plus pdftoppm -r 144 -f 1 -l 1
//   form_fill_bench fields FILE.pdf [--runs N]
//       the fields read (labels guessed from the page text) beside
//       qpdf --json --json-key=acroform
//   form_fill_bench pages FILE.pdf [--keep DIR]
//       every page's picture as the screen asks for them while scrolling,
//       beside pdftoppm -r 144 -png, and this side's peak resident set
//   form_fill_bench flatten FILE.pdf [--runs N] [--keep DIR]
//       a signed, flattened copy beside qpdf --flatten-annotations=all
//
// Each command runs in its own library. Where the tool is a program, our side
// is too: this benchmark run again to do the operation once (the *-once
// commands), timed from spawn to exit by turns with the tool.

#include "bench/support/Bench.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/editor/forms/FormFillModel.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/record/RecordEvent.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;
using concurrency::syncWait;

namespace {

// A library of its own holding one document.
struct FormLibrary {
    FormLibrary(const fs::path& root, const fs::path& pdf)
        : files({root / "Documents", root / "workspace", root / "Caches", root / "Support", root / "Group"}),
          edits(files), store(files, counter, edits),
          engine([this](const std::string& name, const std::string& extension) {
              return files.temporaryURL(name, extension);
          })
    {
        fs::create_directories(files.documentsURL());
        fs::copy_file(pdf, files.documentsURL() / "Form.pdf", fs::copy_options::overwrite_existing);
        document.relativePath = "Form.pdf";
        document.name = "Form";
    }

    std::unique_ptr<forms::FormFillModel> model()
    {
        forms::FormFillServices services{engine, store};
        services.note = [](record::RecordEvent) {};
        return std::make_unique<forms::FormFillModel>(document, std::move(services));
    }

    storage::FileStore files;
    storage::QpdfPageCounter counter;
    pdf::EditStore edits;
    storage::DocumentStore store;
    pdf::PDFEngine engine;
    storage::StoredDocument document;
};

// A form of `pages` lettered pages, each with a name, a tick box and a
// signature field beside their labels.
void writeForm(pdf::PDFEngine& engine, const fs::path& file, int pages)
{
    const fs::path flat = file.string() + ".flat.pdf";
    {
        graphics::PDFContext context(flat, {595, 842});
        for (int i = 0; i < pages; ++i) {
            graphics::Canvas& canvas = context.beginPage({595, 842});
            graphics::TextStyle style;
            style.font.size = 12;
            canvas.drawText("Page " + std::to_string(i + 1) + " of the application", style, {56, 60, 480, 20});
            for (const auto& [label, y] : {std::pair{"Name", 126.0}, {"Agreed", 210.0}, {"Signature", 294.0}})
                canvas.drawText(label, style, {56, y, 160, 20});
            canvas.drawText("Please answer every question on this page in full and sign at the bottom.", style,
                            {56, 420, 480, 60});
        }
        context.finish();
    }
    std::vector<pdf::PlacedFormField> fields;
    for (int i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i + 1);
        auto field = [&](pdf::FormFieldStyle::Shape shape, const std::string& name, pdf::NormalizedRect frame) {
            pdf::FormFieldStyle style(shape, 1, false);
            style.name = name + "_" + n;
            fields.push_back({i, frame, style});
        };
        field(pdf::FormFieldStyle::Shape::text, "name", {0.3, 0.145, 0.5, 0.03});
        field(pdf::FormFieldStyle::Shape::checkbox, "agreed", {0.3, 0.245, 0.025, 0.018});
        field(pdf::FormFieldStyle::Shape::signature, "signature", {0.3, 0.34, 0.4, 0.06});
    }
    const auto made = syncWait(engine.addFormFields(fields, flat, std::nullopt, "form"));
    fs::remove(flat);
    fs::rename(made, file);
}

int makeInputs(const fs::path& folder)
{
    fs::create_directories(folder);
    // One folder for every output the engine names: scratchFolder empties
    // the folder it gives, which would take an output from under the next.
    const fs::path scratch = bench::scratchFolder("make");
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return scratch / (name + "." + extension);
    });
    writeForm(engine, folder / "form-300.pdf", 300);
    writeForm(engine, folder / "form-50.pdf", 50);
    std::printf("%s\n%s\n", (folder / "form-300.pdf").c_str(), (folder / "form-50.pdf").c_str());
    return 0;
}

const std::string& input(const bench::FileCommand& command)
{
    if (command.inputs.empty())
        throw std::runtime_error("no input file");
    return command.inputs.front();
}

// Our side of `load`, once: the form's fields, its page sizes and its first pages' pictures.
int loadOnce(const bench::FileCommand& command)
{
    FormLibrary library(bench::scratchFolder("load-once"), input(command));
    auto model = library.model();
    syncWait(model->load(true));  // as the screen loads it, its first page shown
    if (model->errorMessage() || model->renders().empty())
        throw std::runtime_error("the form did not load");
    return 0;
}

int benchLoad(const bench::FileCommand& command)
{
    // Each side a whole program: ours this benchmark doing the load once,
    // theirs the two tools one after the other, timed by turns.
    const auto out = bench::scratchFolder("load-tool") / "page";
    const auto json = bench::timeInterleaved(command.timing, bench::selfCommand({"load-once", input(command)}),
                                             {"qpdf", "--json", "--json-key=acroform", input(command)});
    const auto page = bench::timeProgram(
        command.timing, {"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-png", input(command), out.string()});
    auto theirs = json.theirs;
    for (std::size_t i = 0; i < theirs.milliseconds.size(); ++i) {
        theirs.milliseconds[i] += page.milliseconds[i];
        theirs.cpuMilliseconds[i] += page.cpuMilliseconds[i];
    }
    theirs.peakRssKiB = std::max(theirs.peakRssKiB, page.peakRssKiB);
    bench::printComparison("load and the first pages", json.ours, theirs);
    std::printf("goal: ratio at most 1\n");
    return 0;
}

// Our side of `fields`, once: the document opened and its fields read, labels guessed.
int fieldsOnce(const bench::FileCommand& command)
{
    const auto document = pdfdoc::Document::open(input(command));
    if (!document)
        throw std::runtime_error("the form did not open");
    if (pdf::PDFFormReader::fields(*document).empty())
        throw std::runtime_error("the form has no fields");
    return 0;
}

int benchFields(const bench::FileCommand& command)
{
    const auto timed = bench::timeInterleaved(command.timing, bench::selfCommand({"fields-once", input(command)}),
                                              {"qpdf", "--json", "--json-key=acroform", input(command)});
    bench::printComparison("the fields read", timed.ours, timed.theirs);
    std::printf("goal: ratio at most 1\n");
    return 0;
}

// Scrolls through every page as the screen does: each page comes into view
// and is asked for with its neighbours.
void renderEveryPage(forms::FormFillModel& model, const std::optional<fs::path>& keep)
{
    for (int page = 0; page < model.pageCount(); ++page) {
        model.setVisiblePage(page);
        syncWait(model.render(page));
        if (keep && model.renders().contains(page)) {
            const QByteArray& png = model.renders().at(page);
            bench::writeFile(*keep / ("page-" + std::to_string(page + 1) + ".png"),
                             std::vector<std::uint8_t>(png.begin(), png.end()));
        }
    }
}

int benchPages(const bench::FileCommand& command)
{
    bench::Options once{1, 0};
    FormLibrary library(bench::scratchFolder("pages"), input(command));
    auto model = library.model();
    syncWait(model->load());
    if (command.keep)
        fs::create_directories(*command.keep);
    auto ours = bench::timeRuns(once, [&] { renderEveryPage(*model, command.keep); });
    ours.peakRssKiB = bench::peakRssOfSelf({"pages-only", input(command)});
    const auto out = bench::scratchFolder("pages-tool") / "page";
    const auto theirs = bench::timeProgram(once, {"pdftoppm", "-r", "144", "-png", input(command), out.string()});
    bench::printComparison("every page at 144 dpi", ours, theirs);
    std::printf("goal: ratio at most 1.5, peak RSS under 500 MB\n");
    return 0;
}

// Our side alone, for its peak resident set.
int pagesOnly(const bench::FileCommand& command)
{
    FormLibrary library(bench::scratchFolder("pages-only"), input(command));
    auto model = library.model();
    syncWait(model->load());
    renderEveryPage(*model, std::nullopt);
    return 0;
}

std::vector<std::uint8_t> signaturePNG()
{
    graphics::BitmapContext bitmap(360, 120, false);
    graphics::TextStyle style;
    style.font.size = 54;
    style.font.italic = true;
    bitmap.canvas().drawText("A. Reader", style, {10, 20, 340, 90});
    return imaging::encodePNG(bitmap.image()).value_or(std::vector<std::uint8_t>{});
}

// Our side of `flatten`, once: the form filled, signed with the picture of
// the second file (as a saved signature is read from its file) and saved
// flattened; with --keep, the copy is left there.
int flattenOnce(const bench::FileCommand& command)
{
    if (command.inputs.size() < 2)
        throw std::runtime_error("no signature picture");
    FormLibrary library(bench::scratchFolder("flatten-once"), input(command));
    const std::string png = foundation::files::readFile(command.inputs[1]);
    const std::vector<std::uint8_t> signature(png.begin(), png.end());
    auto model = library.model();
    syncWait(model->load());
    for (const auto& field : model->fields()) {
        if (field.kind == pdf::PDFFormField::Kind::signature)
            model->setSignature(signature, field);
        else if (field.kind == pdf::PDFFormField::Kind::text)
            model->setValue("Ada Lovelace", field);
    }
    model->save(true);
    concurrency::MainExecutor::shared().runUntil([&] { return !model->isWorking(); }, std::chrono::minutes(10));
    if (!model->finished())
        throw std::runtime_error(model->errorMessage().value_or("the save did not finish"));
    if (command.keep) {
        fs::create_directories(*command.keep);
        fs::copy_file(library.files.documentsURL() / model->finished()->relativePath, *command.keep / "flattened.pdf",
                      fs::copy_options::overwrite_existing);
    }
    return 0;
}

int benchFlatten(const bench::FileCommand& command)
{
    const auto out = bench::scratchFolder("flatten-tool") / "flat.pdf";
    // The signature is drawn once, untimed: the user's saved one is a file.
    const auto signature = bench::scratchFolder("flatten-signature") / "signature.png";
    bench::writeFile(signature, signaturePNG());
    const auto timed = bench::timeInterleaved(
        command.timing, bench::selfCommand({"flatten-once", input(command), signature.string()}),
        {"qpdf", "--warning-exit-0", "--flatten-annotations=all", input(command), out.string()});
    bench::printComparison("a signed, flattened copy", timed.ours, timed.theirs);
    std::printf("goal: ratio at most 1\n");
    if (command.keep) {
        if (bench::runProgram(bench::selfCommand(
                                  {"flatten-once", input(command), signature.string(), "--keep", command.keep->string()}))
                .exitCode != 0)
            throw std::runtime_error("the kept copy could not be made");
        std::printf("outputs in %s\n", command.keep->c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options defaults{3, 1};
    return quillo::bench::runCommands(argc, argv, {
        {"make-inputs", "DIR", [&] { return makeInputs(argv[2]); }},
        {"load", "FILE.pdf [--runs N]", [&] { return benchLoad(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"load-once", "FILE.pdf", [&] { return loadOnce(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"fields", "FILE.pdf [--runs N]", [&] { return benchFields(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"fields-once", "FILE.pdf", [&] { return fieldsOnce(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"pages", "FILE.pdf [--keep DIR]", [&] { return benchPages(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"pages-only", "FILE.pdf", [&] { return pagesOnly(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"flatten", "FILE.pdf [--runs N] [--keep DIR]",
         [&] { return benchFlatten(bench::parseFileCommand(argc, argv, 2, defaults)); }},
        {"flatten-once", "FILE.pdf SIGNATURE.png [--keep DIR]",
         [&] { return flattenOnce(bench::parseFileCommand(argc, argv, 2, defaults)); }},
    });
}
