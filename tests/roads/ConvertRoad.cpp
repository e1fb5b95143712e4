#include "tests/roads/Road.h"

#include "quillo/cloud/OfficePreview.h"
#include "quillo/cloud/WordFlow.h"

#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/QuilloConvert/service/OfficeReadBack.h"
#include "tests/QuilloConvert/service/ServicePages.h"
#include "tests/QuilloConvert/service/ServiceProcess.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/Tools.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// How a saved office file is held against the PDF it was made from.
enum class Holds {
    text,    // the PDF's words, all in one flow
    slides,  // a slide per page with its page's words, each source table as an a:tbl of its cells
    sheets,  // each source table on a sheet, cell for cell, a number in a numeric cell
};

// One of the three office tools, and how the file it saves is read back.
struct Office {
    const char* tile;       // "tile-<tile>" in the Tools tab
    const char* extension;  // of the saved file
    // A program for /usr/bin/python3 that prints the file's text; null
    // where the file is read through OfficeReadBack.
    const char* reader;
    Holds holds;
};

// python-docx: every paragraph's and table cell's text, a line each.
constexpr const char* kDocxText = "import docx, sys\n"
                                  "d = docx.Document(sys.argv[1])\n"
                                  "lines = [p.text for p in d.paragraphs]\n"
                                  "for t in d.tables:\n"
                                  "    for row in t.rows:\n"
                                  "        lines += [c.text for c in row.cells]\n"
                                  "print('\\n'.join(lines))\n";
const Office kOffices[] = {
    {"toWord", ".docx", kDocxText, Holds::text},
    {"toExcel", ".xlsx", nullptr, Holds::sheets},
    {"toPowerpoint", ".pptx", nullptr, Holds::slides},
};

// The text's words; the marks that only steer bidirectional display
// (pdftotext sets them around right-to-left runs and the figures in them)
// part words like spaces.
std::vector<std::string> words(const std::string& text)
{
    std::string spaced;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest(text.data() + i, text.size() - i);
        const bool mark = rest.starts_with("\u200E") || rest.starts_with("\u200F") || rest.starts_with("\u061C") ||
                          (rest.size() >= 3 && rest.starts_with("\xE2\x80") && static_cast<unsigned char>(rest[2]) >= 0xAA &&
                           static_cast<unsigned char>(rest[2]) <= 0xAE) ||
                          (rest.size() >= 3 && rest.starts_with("\xE2\x81") && static_cast<unsigned char>(rest[2]) >= 0xA6 &&
                           static_cast<unsigned char>(rest[2]) <= 0xA9);
        if (mark) {
            spaced += ' ';
            i += rest.starts_with("\u061C") ? 1 : 2;
        } else {
            spaced += text[i];
        }
    }
    std::vector<std::string> out;
    std::istringstream in(spaced);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The share of `wanted`'s words that `text` holds, each as often as wanted.
double coverage(const std::string& wanted, const std::string& text)
{
    std::multiset<std::string> held;
    for (auto& word : words(text))
        held.insert(std::move(word));
    const auto all = words(wanted);
    std::size_t found = 0;
    for (const auto& word : all)
        if (const auto at = held.find(word); at != held.end()) {
            held.erase(at);
            ++found;
        }
    return all.empty() ? 0 : double(found) / double(all.size());
}

// The page's text as pdftotext reads it; every page with no `page`.
std::string pdfText(const fs::path& pdf, int page = 0)
{
    std::vector<std::string> argv{"pdftotext"};
    if (page > 0)
        argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    argv.insert(argv.end(), {pdf.string(), "-"});
    return test::runTool(argv).output;
}

// Whether the text holds a presentation form of an Arabic letter (a glyph's
// shape standing in for the letter).
bool presentationForms(const std::string& text)
{
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        if (a == 0xEF && ((b >= 0xAD && b <= 0xB7) || (b >= 0xB9 && b <= 0xBB)))
            return true;
    }
    return false;
}

// What the saved file holds, against the PDF it was made from and the
// tables that PDF shows.
void expectHolds(const Office& office, const fs::path& saved, const fs::path& pdf, const std::vector<test::service::Grid>& tables)
{
    switch (office.holds) {
    case Holds::text: {
        const auto read = test::runTool({"/usr/bin/python3", "-c", office.reader, saved.string()});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        EXPECT_GE(coverage(pdfText(pdf), read.output), 0.95) << read.output;
        break;
    }
    case Holds::slides: {
        const auto slides = test::service::slideContents(saved);
        const int pages = pdf::test::toolPageCount(pdf);
        ASSERT_EQ(slides["slides"].get<int>(), pages) << "a slide per page";
        for (int page = 1; page <= pages; ++page) {
            std::string text;
            for (const auto& t : slides["texts"][static_cast<std::size_t>(page - 1)])
                text += t.get<std::string>() + " ";
            for (const auto& table : slides["tables"])
                if (table["slide"] == "ppt/slides/slide" + std::to_string(page) + ".xml")
                    for (const auto& row : table["rows"])
                        for (const auto& cell : row)
                            text += cell.get<std::string>() + " ";
            EXPECT_GE(coverage(pdfText(pdf, page), text), 0.8) << "slide " << page << ": " << text;
            EXPECT_FALSE(presentationForms(text)) << "slide " << page << " holds glyph shapes, not letters: " << text;
        }
        for (const auto& want : tables) {
            const auto held = test::service::bestSlideTable(want, slides);
            EXPECT_TRUE(held.whole()) << held.matched << " of " << held.cells << " cells; misses " << held.misses;
            EXPECT_EQ(held.rightToLeft, test::service::arabicTable(want));
        }
        break;
    }
    case Holds::sheets: {
        const auto sheets = test::service::workbookSheets(saved);
        for (const auto& want : tables) {
            const auto held = test::service::bestSheet(want, sheets);
            EXPECT_TRUE(held.whole()) << held.matched << " of " << held.cells << " cells; misses " << held.misses
                                      << sheets.dump();
            EXPECT_EQ(held.rightToLeft, test::service::arabicTable(want));
        }
        break;
    }
    }
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text's lines, without their line ends.
std::vector<std::string> lines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The number on the text's last line; 0 when there is none.
int lastNumber(const std::string& text)
{
    std::string last;
    for (const auto& line : lines(text))
        if (!line.empty())
            last = line;
    return last.find_first_not_of("0123456789") == std::string::npos && !last.empty() ? std::atoi(last.c_str()) : 0;
}

// The conversion service as scripts/run starts it beside the app: through
// scripts/convert-service, on 127.0.0.1 at a free port, with a key made in a
// 0600 file of the home's settings, which it points the app at. The script
// leaves the service running in the background; this process adopts it as a
// subreaper, so it is stopped and reaped here.
class ConvertService {
public:
    ConvertService(const fs::path& home) : m_home(home)
    {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const char* tree = std::getenv("QUILLO_SOURCE_DIR");
        const auto source = fs::path(tree ? tree : ".") / "scripts" / "convert-service";
        // Its output into a file: the service it leaves running keeps
        // whatever the script was given open, and a pipe would never end.
        const auto output = m_home / "convert-service.start";
        const int script =
            test::startProcess({source.string(), QUILLO_CONVERT_SERVICE_EXECUTABLE, QUILLO_BUILD_DIR}, output);
        const int status = script > 0 ? test::waitForExit(script) : -1;
        if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            m_pid = lastNumber(readAll(output));
        m_startOutput = script > 0 ? "the start script's wait status " + std::to_string(status) + ":\n" + readAll(output)
                                   : std::string("the start script could not be run\n");
    }
    ~ConvertService()
    {
        if (m_pid > 0)
            test::stopProcess(m_pid);
    }
    bool running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }
    const std::string& startOutput() const { return m_startOutput; }
    fs::path settings() const { return m_home / "Preferences" / "defaults.json"; }
    std::string log() const { return readAll(m_home / "Caches" / "convert-service.log"); }

private:
    fs::path m_home;
    std::string m_startOutput;
    int m_pid = 0;
};

// Where the disk fills up during a Word conversion.
enum class FullDisk { service, device };

class ConvertRoad : public Road {
protected:
    ConvertRoad() : m_report(documents() / "Harbour Report.pdf") { }

    // The library's PDF: the drawn report of three pages.
    void writeReport() { test::service::writeReport(m_report, 3); }
    // The library's PDF: a browser-printed invoice whose header row is white
    // on a dark band, then a browser-printed Arabic report with a
    // right-to-left table, a page each; their tables kept as the source has them.
    void writeTablePages()
    {
        const auto made = home() / "made";
        std::vector<std::string> merge{"qpdf", "--empty", "--pages"};
        for (const auto& document : test::convert::producedDocuments({"browser-invoice", "browser-arabic-table"})) {
            const auto produced = test::convert::produce(document, made);
            if (!produced.skipped.empty())
                GTEST_SKIP() << produced.skipped;
            merge.push_back(produced.pdf.string());
            for (const auto& p : document.truth.body)
                if (p.table)
                    m_tables.push_back(test::convert::cellGrid(*p.table));
        }
        merge.insert(merge.end(), {"--", m_report.string()});
        const auto run = test::runTool(merge);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    // Converts `pdf` (the report unless given), the library's only document.
    // `byScript`: the service started beside the app by scripts/convert-service;
    // otherwise nothing but the app itself starts one.
    void convertAndSave(const Office& office, const fs::path& pdf = {}, bool byScript = true);
    void convertOnAFullDisk(FullDisk full);

    const fs::path m_report;
    std::vector<test::service::Grid> m_tables;
};

// The rows' states of the stepper, "done"/"current"/"pending" a row.
std::vector<std::string> rowStates(const QObject& flow)
{
    std::vector<std::string> states;
    for (const QVariant& row : flow.property("stepRows").toList())
        states.push_back(row.toMap().value(QStringLiteral("state")).toString().toStdString());
    return states;
}

// The index of the row being worked on; the row count once all are done,
// -1 before the first.
int currentRow(const std::vector<std::string>& states)
{
    if (states.empty())
        return -1;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] != "done")
            return states[i] == "current" ? static_cast<int>(i) : -1;
    return static_cast<int>(states.size());
}

// A fresh home with the service started beside the app: Tools → the office
// tile on a library PDF, Convert, the stepper goes through its steps in
// order, the result previews, and Share or Save writes it through the save
// dialog into the person's own folder, where it holds the PDF's text.
void ConvertRoad::convertAndSave(const Office& office, const fs::path& given, bool byScript)
{
    const fs::path pdf = given.empty() ? m_report : given;
    std::optional<ConvertService> script;
    if (byScript) {
        script.emplace(home());
        ASSERT_TRUE(script->running()) << script->startOutput() << script->log();
        EXPECT_NE(readAll(script->settings()).find("\"QuilloConvertBaseURL\": \"http://127.0.0.1:"), std::string::npos)
            << readAll(script->settings());
    }
    const auto keyFile = home() / "Preferences" / "convert-service.key";
    const auto log = [&] { return readAll(home() / "Caches" / "convert-service.log"); };  // the service's, however started
    const auto jobs = [&] {
        std::error_code ignored;
        const fs::directory_iterator folder(home() / "Caches" / "convert-service" / "jobs", ignored);
        return static_cast<std::size_t>(std::distance(fs::begin(folder), fs::end(folder)));
    };

    // The person's documents folder, where the save dialog opens.
    const auto folder = userHome() / "Documents";
    fs::create_directories(folder);
    const auto saved = folder / (pdf.stem().string() + " for the board" + office.extension);
    std::vector<int> rowsSeen;
    drive(
        [&] {
            skipOnboarding();
            openTile(office.tile);
            QQuickItem& cover = item(names::routeFlow);

            step("choose the library PDF");
            QQuickItem& picker = item(names::pickerStep, &cover);
            tap(item(names::recent(0), &picker));

            // The flow the screen draws: every stage it is given is a
            // redraw of the stepper, watched as it arrives.
            auto* flow = qobject_cast<cloud::WordFlow*>(picker.parentItem()->parentItem()->property("flow").value<QObject*>());
            if (!flow)
                fail("the office screen shows no conversion flow");
            QObject::connect(flow, &cloud::WordFlow::stageChanged, &window(), [&rowsSeen, flow] {
                const int row = currentRow(rowStates(*flow));
                if (row >= 0 && (rowsSeen.empty() || rowsSeen.back() != row))
                    rowsSeen.push_back(row);
            });

            step("confirm and convert");
            tap(item(names::convertButton, &cover, 30s));

            step("the stepper goes through its steps");
            QQuickItem& steps = item(names::steps, &item(names::convertingStep, &cover));
            waitUntil([&] { return flow->isFinished(); }, "the conversion finishes", 120s);
            // Every row drawn done.
            for (const QVariant& row : flow->stepRows())
                if (row.toMap().value(QStringLiteral("state")).toString() != QStringLiteral("done"))
                    fail("a row of the finished stepper is not done");
            if (!steps.isVisible())
                fail("the stepper is not shown");
            screenshot("converted");

            step("open the result");
            tap(item(names::openDocumentButton, &cover));
            QQuickItem& result = item(names::resultStep, &cover);

            step("the result previews");
            auto* preview = qobject_cast<cloud::OfficePreview*>(flow->previewObject());
            if (!preview)
                fail("the result has no preview");
            waitUntil([&] { return preview->state() != cloud::OfficePreview::Making; }, "the preview is made", 120s);
            if (preview->state() != cloud::OfficePreview::Ready)
                fail("the preview ends " + preview->property("state").toString().toStdString());
            screenshot("result");

            step("Share or Save: the save dialog opens in the documents folder with the result's name");
            tap(item(names::shareButton, &result));
            QQuickItem& dialog = item(names::saveSheet);
            QQuickItem& name = item(names::fileNameTextField, &dialog);
            const QString suggested = QString::fromStdString(pdf.stem().string()) + QLatin1String(office.extension);
            waitUntil([&] { return name.property("text").toString() == suggested; },
                      "the dialog proposes " + suggested.toStdString());
            if (item(names::folderName, &dialog).property("text").toString() != QStringLiteral("Documents"))
                fail("the dialog shows the folder " +
                     item(names::folderName, &dialog).property("text").toString().toStdString());
            // The proposed name is in sight as a whole, not scrolled to its end.
            const double room = name.width() - name.property("leftPadding").toDouble() -
                                name.property("rightPadding").toDouble();
            const double needs = name.property("contentWidth").toDouble();
            if (needs > room + 0.5)
                fail("the name field has room for " + std::to_string(static_cast<int>(room)) + " of the " +
                     std::to_string(static_cast<int>(needs)) + " points " + suggested.toStdString() + " takes");
            screenshot("save-dialog");

            step("the way up shows the home folder, and its Documents leads back, the name kept");
            const auto shownFolder = [&] { return item(names::folderName, &dialog).property("text").toString(); };
            const QString homeName = QString::fromStdString(userHome().filename().string());
            tap(item(names::folderUpButton, &dialog));
            waitUntil([&] { return shownFolder() == homeName; }, "the sheet shows " + homeName.toStdString());
            tap(item(names::saveEntry("Documents"), &dialog, 30s));
            waitUntil([&] { return shownFolder() == QStringLiteral("Documents"); }, "the sheet shows Documents again");
            if (name.property("text").toString() != suggested)
                fail("the way up and back changed the name to " + name.property("text").toString().toStdString());

            step("type another name and Save");
            tap(name);
            key(Qt::Key_A, Qt::ControlModifier);
            typeText(QString::fromStdString(saved.filename().string()));
            tap(item(names::saveButton, &dialog));
            waitUntil([&] { return find(names::saveSheet) == nullptr; }, "the dialog closes");
            waitUntil([&] { return fs::exists(saved); }, "the file is saved", 30s);

            step("Done");
            tap(item(names::doneButton, &result));
            waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");
        },
        Start{Platform::xcb, {}, 300s});

    // Uploading, converting, downloading, then every row done, in that order.
    EXPECT_EQ(rowsSeen, (std::vector<int>{0, 1, 2, 4})) << ::testing::PrintToString(rowsSeen);

    ASSERT_TRUE(fs::exists(saved));
    expectHolds(office, saved, pdf, m_tables);
    struct stat keyMode{};
    ASSERT_EQ(::stat(keyFile.c_str(), &keyMode), 0) << "no key was made";
    EXPECT_EQ(keyMode.st_mode & 0777, 0600u) << "the key file is the owner's only";
    EXPECT_TRUE(test::service::waitFor([&] { return jobs() == 0; }, 10s))
        << "the service keeps no job once its result is downloaded";
    EXPECT_NE(log().find("job"), std::string::npos) << "the service logged no job: " << log();
    EXPECT_EQ(log().find(readAll(keyFile).substr(0, 64)), std::string::npos) << "the key is never logged";
    if (!byScript) {
        EXPECT_EQ(readAll(home() / "Preferences" / "defaults.json").find("QuilloConvert"), std::string::npos)
            << "the app's own service is not written into the settings";
    }
}

TEST_F(ConvertRoad, ToWord)
{
    writeReport();
    convertAndSave(kOffices[0]);
}

TEST_F(ConvertRoad, ToExcel)
{
    ASSERT_NO_FATAL_FAILURE(writeTablePages());
    if (IsSkipped())
        return;
    convertAndSave(kOffices[1]);
}

TEST_F(ConvertRoad, ToPowerPoint)
{
    ASSERT_NO_FATAL_FAILURE(writeTablePages());
    if (IsSkipped())
        return;
    convertAndSave(kOffices[2]);
}

// The app started as the package starts it, with no script beside it: the
// conversion goes through the service the app started itself, with the key
// it made in the settings folder.
TEST_F(ConvertRoad, WithoutAScript)
{
    writeReport();
    convertAndSave(kOffices[0], {}, false);
}

// To Word while a disk fills up: the service's folder (the service's disk),
// or the app's whole home but the service's folder (the device's), is a small
// volume, left with room for the upload only (the service's) or with almost
// none (the device's) once the PDF is chosen. The window tells that the disk
// is out of space, not that the PDF could not be converted, and names no
// internal path; the library keeps its PDF alone.
void ConvertRoad::convertOnAFullDisk(FullDisk full)
{
    std::optional<test::SmallVolume> device;
    if (full == FullDisk::device) {
        device.emplace(64u << 20, home());
        if (!device->mounted())
            GTEST_SKIP() << device->refusal();
    }
    test::SmallVolume service(16u << 20, home() / "Caches" / "convert-service");
    if (!service.mounted())
        GTEST_SKIP() << service.refusal();
    fs::create_directories(documents());
    writeReport();
    ConvertService running(home());
    ASSERT_TRUE(running.running()) << running.startOutput() << running.log();
    std::string told;
    drive(
        [&] {
            skipOnboarding();
            openTile(kOffices[0].tile);
            QQuickItem& cover = item(names::routeFlow);
            step("choose the library PDF");
            QQuickItem& picker = item(names::pickerStep, &cover);
            tap(item(names::recent(0), &picker));
            QObject* flow = picker.parentItem()->parentItem()->property("flow").value<QObject*>();
            if (!flow)
                fail("the office screen shows no conversion flow");

            step("the disk fills up; convert");
            if (full == FullDisk::service)
                service.leaveFree(fs::file_size(m_report) + 8 * 1024);
            else
                device->leaveFree(8 * 1024);
            tap(item(names::convertButton, &cover, 30s));
            waitUntil([&] { return flow->property("hasError").toBool(); }, "the conversion fails", 120s);
            const QString message = flow->property("errorMessage").toString();
            told = message.toStdString();
            itemContainingText(message);
            screenshot("full-disk");
            if (device)
                device->leaveFree(32u << 20);
            tap(itemWithText(QStringLiteral("OK")));
            waitUntil([&] { return !flow->property("hasError").toBool(); }, "the alert closes");
        },
        Start{Platform::xcb, {}, 300s});
    // The service's words for its disk, the app's for the device.
    EXPECT_NE(told.find(full == FullDisk::service ? "The volume is out of space." : "not be enough free space on this device"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("could not convert this PDF"), std::string::npos) << told;
    EXPECT_EQ(told.find(home().string()), std::string::npos) << "no internal path: " << told;
    EXPECT_EQ(libraryFiles(), std::vector<fs::path>{m_report.filename()});
}

TEST_F(ConvertRoad, ToWordOnAFullServiceDisk) { convertOnAFullDisk(FullDisk::service); }
TEST_F(ConvertRoad, ToWordOnAFullDevice) { convertOnAFullDisk(FullDisk::device); }

// A page printed by a browser, justified, with a heading and bold subheads:
// the saved file holds each of its paragraphs whole, one paragraph each.
TEST_F(ConvertRoad, BrowserPrintToWord)
{
    auto document = test::convert::producedDocuments({"browser-single-justified"}).at(0);
    document.name = "River Survey";
    const auto made = test::convert::produce(document, documents());
    if (!made.skipped.empty())
        GTEST_SKIP() << made.skipped;
    for (const auto& entry : fs::directory_iterator(documents()))
        if (entry.path() != made.pdf)
            fs::remove_all(entry.path());
    convertAndSave(kOffices[0], made.pdf);

    const auto saved = userHome() / "Documents" / "River Survey for the board.docx";
    const auto read = test::runTool({"/usr/bin/python3", "-c", kDocxText, saved.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const auto paragraphs = lines(read.output);
    std::vector<test::convert::OfficeParagraph> truth = document.truth.heading;
    truth.insert(truth.end(), document.truth.body.begin(), document.truth.body.end());
    for (const auto& p : truth) {
        const auto text = test::convert::plainText(p);
        EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), text), paragraphs.end())
            << "no paragraph reads \"" << text << "\" in\n" << read.output;
    }
}

}  // namespace
}  // namespace quillo::roads
