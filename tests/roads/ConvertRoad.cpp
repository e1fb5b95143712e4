#include "tests/roads/Road.h"

#include "quillo/cloud/WordFlow.h"

#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/QuilloConvert/service/ServicePages.h"
#include "tests/QuilloConvert/service/ServiceProcess.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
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
    text,         // the PDF's words, all in one flow
    slidePerPage, // a part per page, each with its page's words
    tableCells,   // the first sheet: the PDF's table, each cell in its row and column
};

// One of the three office tools, and how the file it saves is read back.
struct Office {
    const char* tile;       // "tile-<tile>" in the Tools tab
    const char* extension;  // of the saved file
    // A program for /usr/bin/python3 that prints the file's parts, a form
    // feed between two.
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
// Each slide's text runs, a slide a part, in the slides' order.
constexpr const char* kPptxSlides =
    "import html, re, sys, zipfile\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "slides = [n for n in z.namelist() if re.fullmatch(r'ppt/slides/slide\\d+\\.xml', n)]\n"
    "slides.sort(key=lambda n: int(re.search(r'(\\d+)\\.xml$', n).group(1)))\n"
    "print('\\f'.join(' '.join(html.unescape(t) for t in re.findall(r'<a:t>([^<]*)</a:t>', z.read(s).decode()))\n"
    "                for s in slides))\n";
// The first sheet's rows, each cell at its column (a tab between two), as
// stored: a shared or inline string's text, else the number.
constexpr const char* kXlsxCells =
    "import html, re, sys, zipfile\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "shared = []\n"
    "if 'xl/sharedStrings.xml' in z.namelist():\n"
    "    for si in re.findall(r'<si>(.*?)</si>', z.read('xl/sharedStrings.xml').decode(), re.S):\n"
    "        shared.append(''.join(re.findall(r'<t[^>]*>([^<]*)</t>', si)))\n"
    "def column(ref):\n"
    "    n = 0\n"
    "    for ch in re.match(r'[A-Z]+', ref).group(0): n = n * 26 + ord(ch) - 64\n"
    "    return n - 1\n"
    "rows = {}\n"
    "sheet = z.read('xl/worksheets/sheet1.xml').decode()\n"
    "for attrs, body in re.findall(r'<c ([^>]*?)(?:/>|>(.*?)</c>)', sheet, re.S):\n"
    "    ref = re.search(r'r=\"([A-Z]+)(\\d+)\"', attrs)\n"
    "    kind = re.search(r't=\"(\\w+)\"', attrs)\n"
    "    value = re.search(r'<v>([^<]*)</v>', body or '')\n"
    "    inline = re.search(r'<t[^>]*>([^<]*)</t>', body or '')\n"
    "    if kind and kind.group(1) == 's': text = shared[int(value.group(1))]\n"
    "    elif inline: text = inline.group(1)\n"
    "    else: text = value.group(1) if value else ''\n"
    "    rows.setdefault(int(ref.group(2)), {})[column(ref.group(1))] = html.unescape(text)\n"
    "out = []\n"
    "for r in sorted(rows):\n"
    "    cells = rows[r]\n"
    "    out.append('\\t'.join(cells.get(c, '') for c in range(max(cells) + 1)))\n"
    "print('\\n'.join(out))\n";

const Office kOffices[] = {
    {"toWord", ".docx", kDocxText, Holds::text},
    {"toExcel", ".xlsx", kXlsxCells, Holds::tableCells},
    {"toPowerpoint", ".pptx", kPptxSlides, Holds::slidePerPage},
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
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

// A cell as the sheet should hold what the page shows: the same text, or
// the same number ("1,250.50" shown, 1250.5 stored); a code with a leading
// zero stays text.
bool sameCell(const std::string& shown, const std::string& stored)
{
    if (shown == stored)
        return true;
    std::string digits;
    for (const char c : shown)
        if (c != ',')
            digits += c;
    if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.')
        return false;
    try {
        std::size_t used = 0;
        const double a = std::stod(digits, &used);
        if (used != digits.size())
            return false;
        return a == std::stod(stored);
    } catch (const std::exception&) {
        return false;
    }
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

// What the saved file holds, against the PDF it was made from.
void expectHolds(const Office& office, const fs::path& saved, const fs::path& pdf)
{
    const auto read = test::runTool({"/usr/bin/python3", "-c", office.reader, saved.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    switch (office.holds) {
    case Holds::text:
        EXPECT_GE(coverage(pdfText(pdf), read.output), 0.95) << read.output;
        break;
    case Holds::slidePerPage: {
        const auto slides = split(read.output, '\f');
        const int pages = pdf::test::toolPageCount(pdf);
        ASSERT_EQ(static_cast<int>(slides.size()), pages) << "a slide per page";
        for (int page = 1; page <= pages; ++page)
            EXPECT_GE(coverage(pdfText(pdf, page), slides[page - 1]), 0.9) << "slide " << page << ": " << slides[page - 1];
        break;
    }
    case Holds::tableCells: {
        // The table as the PDF draws it: its first cell finds its place.
        const auto& table = test::service::tableRows();
        ASSERT_NE(pdfText(pdf, 1).find(table[1][2]), std::string::npos) << "the page shows the table";
        std::vector<std::vector<std::string>> sheet;
        for (const auto& line : split(read.output, '\n'))
            sheet.push_back(split(line, '\t'));
        std::size_t top = 0;
        std::size_t left = 0;
        bool placed = false;
        for (std::size_t r = 0; r < sheet.size() && !placed; ++r)
            for (std::size_t c = 0; c < sheet[r].size() && !placed; ++c)
                if (sheet[r][c] == table[0][0]) {
                    top = r;
                    left = c;
                    placed = true;
                }
        ASSERT_TRUE(placed) << "no cell reads " << table[0][0] << " in\n" << read.output;
        for (std::size_t r = 0; r < table.size(); ++r)
            for (std::size_t c = 0; c < table[r].size(); ++c) {
                const std::string stored = top + r < sheet.size() && left + c < sheet[top + r].size()
                                               ? sheet[top + r][left + c]
                                               : std::string("(none)");
                EXPECT_TRUE(sameCell(table[r][c], stored)) << "row " << r << ", column " << c << ": " << table[r][c]
                                                           << " shown, " << stored << " stored";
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

// The number on the text's last line; 0 when there is none.
int lastNumber(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line))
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

class ConvertRoad : public Road {
protected:
    ConvertRoad() : m_report(documents() / "Harbour Report.pdf")
    {
        test::service::writeReport(m_report, 3);
    }

    // Converts `pdf` (the report unless given), the library's only document.
    // `byScript`: the service started beside the app by scripts/convert-service;
    // otherwise nothing but the app itself starts one.
    void convertAndSave(const Office& office, const fs::path& pdf = {}, bool byScript = true);

    const fs::path m_report;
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
            QQuickItem& cover = item(QStringLiteral("route-flow"));

            step("choose the library PDF");
            QQuickItem& picker = item(QStringLiteral("pickerStep"), &cover);
            tap(item(QStringLiteral("recent0"), &picker));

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
            tap(item(QStringLiteral("convertButton"), &cover, 30s));

            step("the stepper goes through its steps");
            QQuickItem& steps = item(QStringLiteral("steps"), &item(QStringLiteral("convertingStep"), &cover));
            waitUntil([&] { return flow->isFinished(); }, "the conversion finishes", 120s);
            // Every row drawn done.
            for (const QVariant& row : flow->stepRows())
                if (row.toMap().value(QStringLiteral("state")).toString() != QStringLiteral("done"))
                    fail("a row of the finished stepper is not done");
            if (!steps.isVisible())
                fail("the stepper is not shown");
            screenshot("converted");

            step("open the result");
            tap(item(QStringLiteral("openDocumentButton"), &cover));
            QQuickItem& result = item(QStringLiteral("resultStep"), &cover);

            step("the result previews");
            QObject* preview = flow->previewObject();
            if (!preview)
                fail("the result has no preview");
            waitUntil([&] { return preview->property("state").toString() != QStringLiteral("making"); },
                      "the preview is made", 120s);
            if (preview->property("state").toString() != QStringLiteral("ready"))
                fail("the preview ends " + preview->property("state").toString().toStdString());
            screenshot("result");

            step("Share or Save: the save dialog opens in the documents folder with the result's name");
            tap(item(QStringLiteral("shareButton"), &result));
            QQuickItem& list = item(QStringLiteral("fileDialogListView"));
            QQuickItem& dialog = *list.parentItem()->parentItem();
            QQuickItem& name = item(QStringLiteral("fileNameTextField"), &dialog);
            const QString suggested = QString::fromStdString(pdf.stem().string()) + QLatin1String(office.extension);
            waitUntil([&] { return name.property("text").toString() == suggested; },
                      "the dialog proposes " + suggested.toStdString());
            screenshot("save-dialog");

            step("type another name and Save");
            tap(name);
            key(Qt::Key_A, Qt::ControlModifier);
            typeText(QString::fromStdString(saved.filename().string()));
            tap(itemWithText(QStringLiteral("Save"), &dialog));
            waitUntil([&] { return find(QStringLiteral("fileDialogListView")) == nullptr; }, "the dialog closes");
            waitUntil([&] { return fs::exists(saved); }, "the file is saved", 30s);

            step("Done");
            tap(item(QStringLiteral("doneButton"), &result));
            waitUntil([&] { return find(QStringLiteral("route-flow")) == nullptr; }, "the flow closes");
        },
        Start{Platform::xcb, {}, 300s});

    // Uploading, converting, downloading, then every row done, in that order.
    EXPECT_EQ(rowsSeen, (std::vector<int>{0, 1, 2, 4})) << ::testing::PrintToString(rowsSeen);

    ASSERT_TRUE(fs::exists(saved));
    expectHolds(office, saved, pdf);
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

TEST_F(ConvertRoad, ToWord) { convertAndSave(kOffices[0]); }
TEST_F(ConvertRoad, ToExcel) { convertAndSave(kOffices[1]); }
TEST_F(ConvertRoad, ToPowerPoint) { convertAndSave(kOffices[2]); }
// The app started as the package starts it, with no script beside it: the
// conversion goes through the service the app started itself, with the key
// it made in the settings folder.
TEST_F(ConvertRoad, WithoutAScript) { convertAndSave(kOffices[0], {}, false); }

// A page printed by a browser, justified, with a heading and bold subheads:
// the saved file holds each of its paragraphs whole, one paragraph each.
TEST_F(ConvertRoad, BrowserPrintToWord)
{
    auto document = test::convert::producedDocuments({"browser-single-justified"}).at(0);
    document.name = "River Survey";
    fs::remove(m_report);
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
    const auto paragraphs = split(read.output, '\n');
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
