/*
 * Runs the conversion service as a separate process and drives it with the app's own cloud client,
 * from upload through polling and download to removal. Each test starts a service in a temporary
 * home, most with flags that set one limit low, and then checks three sides: what the client
 * returns or reports, what the service leaves on disk, and which processes remain. Finished files
 * are read back with outside tools such as python-docx, LibreOffice and pdftotext, which must be
 * installed. The stage reports are gathered on the way and checked for order afterwards.
 */
#include "QuilloConvert/bench/Scoring.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/net/HttpClient.h"
#include "quillo/cloud/CloudConvert.h"
#include "tests/QuilloConvert/service/ServicePages.h"
#include "tests/quillo/cloud/CloudFailureText.h"
#include "tests/QuilloConvert/service/ServiceProcess.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace quillo::convert::service {
namespace {

namespace fs = std::filesystem;
using cloud::CloudConvert;
using test::failureText;
using concurrency::syncWait;
using Format = CloudConvert::Format;
using Stage = CloudConvert::Stage;
using test::service::ServiceProcess;
using test::service::waitFor;

// Stage reports arrive on the client's threads as well as the caller's.
class StageRecord {
public:
    // The callback keeps a pointer to this record, so the record must stay in place and outlive
    // each operation it is given to.
    CloudConvert::OnStage recorder()
    {
        return [this](const Stage& stage) {
            std::lock_guard lock(m_mutex);
            m_stages.push_back(stage);
        };
    }
    // Hands out a copy made under the lock, so a caller can walk it while reports may still be
    // arriving.
    std::vector<Stage> stages() const
    {
        std::lock_guard lock(m_mutex);
        return m_stages;
    }

private:
    // Mutable because the const stages() has to lock it too.
    mutable std::mutex m_mutex;
    std::vector<Stage> m_stages;
};

// One conversion's client, as the app makes it.
struct Client {
    // An empty key means the service's own key, so a test that wants to send no key has to clear
    // connection.apiKey after construction.
    Client(const ServiceProcess& service, const fs::path& workspace, std::string key = {})
        : connection{service.baseURL(), key.empty() ? service.key() : key, http, concurrency::Clock::system(),
                     workspace, std::chrono::milliseconds(5)}
    {
        fs::create_directories(workspace);
    }
    // Declared before connection because members are initialised in this order and connection is
    // built from it.
    net::HttpClient http;
    CloudConvert::Service connection;
    StageRecord record;

    // Runs the whole life of one job, each step waiting for the one before it. A failing step
    // throws out of syncWait, so the removal at the end is reached only when the download
    // succeeded; after a failure, clearing the job is left to the service.
    fs::path convert(const fs::path& pdf, Format format)
    {
        const auto id = syncWait(CloudConvert::upload(connection, pdf, format, record.recorder()));
        syncWait(CloudConvert::poll(connection, id, record.recorder()));
        const auto file = syncWait(CloudConvert::download(connection, id, "Harbour report", format, record.recorder()));
        syncWait(CloudConvert::remove(connection, id));
        return file;
    }
    // A plain GET of the job's status, as the service answers it.
    foundation::Json status(const std::string& id, const std::string& key)
    {
        // Goes round the cloud client to see the bare answer, including error bodies that the
        // client would turn into its own messages. The HTTP status is added to the parsed body
        // under httpStatus, so one value carries both. The service listens on plain HTTP, which
        // the request has to allow explicitly for loopback.
        net::HttpRequest request;
        request.url = connection.baseURL + "/v1/convert/" + id;
        request.allowsLoopbackHTTP = true;
        request.headers.emplace_back("X-API-Key", key);
        const auto response = syncWait(http.send(request));
        auto body = foundation::parseJson(response.body);
        body["httpStatus"] = response.status;
        return body;
    }
};

// Queued and converting share a rank, so a job may report either of them in any order between
// upload and download without failing the check.
int rank(Stage::Kind kind)
{
    switch (kind) {
    case Stage::Kind::uploading: return 0;
    case Stage::Kind::queued:
    case Stage::Kind::converting: return 1;
    case Stage::Kind::downloading: return 2;
    case Stage::Kind::finished: return 3;
    }
    return 0;
}

// Uploading, then queued or converting, then downloading; the service's
// phases in order, each with the document's page count.
void expectStagesInOrder(const std::vector<Stage>& stages, int pages)
{
    // front() and back() at the end need at least one stage. This assertion leaves only this
    // helper, and the calling test goes on.
    ASSERT_FALSE(stages.empty());
    int converting = 0;
    const Stage* previous = nullptr;
    const Stage* lastConverting = nullptr;
    for (const Stage& stage : stages) {
        // Both pointers refer to elements of the caller's vector, which does not change during the
        // loop.
        if (previous) {
            EXPECT_LE(rank(previous->kind), rank(stage.kind));
        }
        if (stage.kind == Stage::Kind::converting) {
            ++converting;
            EXPECT_EQ(stage.pages, pages);
            EXPECT_LE(stage.page, stage.pages);
            if (lastConverting) {
                EXPECT_LE(static_cast<int>(lastConverting->phase), static_cast<int>(stage.phase));
                // The page number may start again when the phase changes, so pages are compared
                // only within one phase. The overall fraction must not fall even across phases.
                if (lastConverting->phase == stage.phase) {
                    EXPECT_LE(lastConverting->page, stage.page);
                }
                EXPECT_LE(lastConverting->fraction, stage.fraction);
            }
            lastConverting = &stage;
        }
        previous = &stage;
    }
    EXPECT_GE(converting, 1) << "the client never saw the service converting";
    // The first report is an upload at zero and the last a download at one: the client's calls end
    // there and do not report finished themselves.
    EXPECT_EQ(stages.front(), Stage::uploading(0));
    EXPECT_EQ(stages.back(), Stage::downloading(1));
}

// The file's path reaches the program as sys.argv[1]. A failing program marks the test as failed
// but still returns its output, so the comparison after it shows the Python error as well.
std::string pythonOutput(const std::string& program, const fs::path& file)
{
    const auto run = test::runTool({"/usr/bin/python3", "-c", program, file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// The body in order, as python-docx reads it: paragraphs, and each table
// row's cells joined by spaces.
std::string docxText(const fs::path& file)
{
    // python-docx returns a merged cell once for each grid column it covers. Comparing the
    // underlying elements by identity keeps one of them, so merged text is not counted twice.
    return pythonOutput("import docx, sys\n"
                        "from docx.table import Table\n"
                        "from docx.text.paragraph import Paragraph\n"
                        "d = docx.Document(sys.argv[1])\n"
                        "out = []\n"
                        "for child in d.element.body.iterchildren():\n"
                        "    tag = child.tag.split('}')[1]\n"
                        "    if tag == 'p':\n"
                        "        out.append(Paragraph(child, d).text)\n"
                        "    elif tag == 'tbl':\n"
                        "        for row in Table(child, d).rows:\n"
                        "            cells = []\n"
                        "            for c in row.cells:\n"
                        "                if all(c._tc is not s._tc for s in cells): cells.append(c)\n"
                        "            out.append(' '.join(c.text for c in cells))\n"
                        "print('\\n'.join(out))\n",
                        file);
}

// LibreOffice gets a profile of its own inside the folder, so an instance already running under
// the user's profile cannot take over the request. The target may name a filter after a colon:
// "txt:Text" gives the extension txt, and plain "csv" is used whole.
fs::path officeConverted(const fs::path& file, const std::string& to, const fs::path& folder)
{
    const auto run = test::runTool({"soffice", "-env:UserInstallation=file://" + (folder / "profile").string(),
                                    "--headless", "--convert-to", to, "--outdir", (folder / "out").string(),
                                    file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto dot = to.find(':');
    return folder / "out" / (file.stem().string() + "." + to.substr(0, dot));
}

std::string readAll(const fs::path& file)
{
    std::string text;
    foundation::files::ReadHandle in(file);
    std::vector<char> chunk(65536);
    while (const auto got = in.read(chunk))
        text.append(chunk.data(), got);
    return text;
}

// The page count of the documents whose stages are watched.
constexpr int kPages = 12;
// The page count of a document whose conversion is still running while a
// test looks at it: its layout takes many seconds.
constexpr int kLongReport = 400;

class ConvertServiceTest : public test::HomeTest {
protected:
    // The page count is part of the file name, so reports of different lengths can stand side by
    // side in one home. Each call replaces truth, which therefore belongs to the latest report
    // written.
    fs::path report(int pages = 3)
    {
        const auto pdf = home() / ("report-" + std::to_string(pages) + ".pdf");
        truth = test::service::writeReport(pdf, pages);
        return pdf;
    }
    Scoring::Lines truth;
};

TEST_F(ConvertServiceTest, TheAppsClientConvertsToWordThroughTheService)
{
    ServiceProcess service(home() / "service");
    ASSERT_TRUE(service.running());
    // Enough pages for the client to see the service at work between polls.
    const auto pdf = report(kPages);
    Client client(service, home() / "client");
    const auto docx = client.convert(pdf, Format::docx);
    expectStagesInOrder(client.record.stages(), kPages);
    EXPECT_EQ(docx.extension(), ".docx");

    // The accuracy is held to two marks: at least that of pdftotext on the same PDF, and at least
    // 0.95. The first follows the difficulty of the document, and the second keeps a poor result
    // from passing just because pdftotext did badly too.
    const auto ours = Scoring::score(Scoring::linesOfText(docxText(docx)), truth, "service");
    const auto tool = test::runTool({"pdftotext", pdf.string(), "-"});
    const auto theirs = Scoring::score(Scoring::linesOfText(tool.output), truth, "pdftotext");
    EXPECT_GE(ours.wordAccuracy, theirs.wordAccuracy) << (ours.examples.empty() ? "" : ours.examples.front());
    EXPECT_GE(ours.wordAccuracy, 0.95);

    // LibreOffice opens it and reads the same text.
    const auto text = readAll(officeConverted(docx, "txt:Text", home() / "office"));
    EXPECT_NE(text.find("Harbour Report"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 3: The council thanks every volunteer"), std::string::npos) << text;

    // The client has already removed the job, but the folder may go a little later, so this waits
    // instead of looking once.
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
    EXPECT_EQ(service.log().find(service.key()), std::string::npos) << "the key is never logged";
    EXPECT_EQ(service.log().find("Harbour"), std::string::npos) << "nor the file's contents";
}

TEST_F(ConvertServiceTest, TheAppsClientConvertsToExcelWithTheTablesCellsInPlace)
{
    ServiceProcess service(home() / "service");
    ASSERT_TRUE(service.running());
    Client client(service, home() / "client");
    const auto xlsx = client.convert(report(kPages), Format::xlsx);
    expectStagesInOrder(client.record.stages(), kPages);

    // Calc writes the first sheet, the table, as comma-separated rows.
    const auto csv = readAll(officeConverted(xlsx, "csv", home() / "office"));
    // The whole sheet is compared, so a shifted cell, a lost row or any extra text on the table's
    // sheet fails here.
    EXPECT_EQ(csv, "Item,Count,Price\nRope,12,1250.5\nAnchor,3,89\nLamp,0042,-7.25\n");
    // Numbers are numbers; the code stays text; the prose is on its own sheet.
    const auto cells = pythonOutput(
        "import re, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "names = re.findall(r'<sheet name=\"([^\"]+)\"', z.read('xl/workbook.xml').decode())\n"
        "s1 = z.read('xl/worksheets/sheet1.xml').decode()\n"
        "def kind(ref):\n"
        "    m = re.search(r'<c r=\"' + ref + r'\"([^>]*)>', s1)\n"
        "    return 'text' if 't=\"s\"' in m.group(1) else 'number'\n"
        "print(names, kind('B2'), kind('C2'), kind('B4'), kind('A2'))\n",
        xlsx);
    // The CSV cannot show whether a cell is text or a number, so the sheet's XML is read: t="s"
    // marks a shared string. B4 holds 0042, which would lose its leading zeros as a number.
    EXPECT_EQ(cells, "['Table 1', 'Text'] number number text text\n");
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
}

TEST_F(ConvertServiceTest, TheAppsClientConvertsToPowerPointOneSlidePerPage)
{
    ServiceProcess service(home() / "service");
    ASSERT_TRUE(service.running());
    Client client(service, home() / "client");
    const auto pptx = client.convert(report(3), Format::pptx);
    expectStagesInOrder(client.record.stages(), 3);
    const auto slides = pythonOutput("import re, sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "s = sorted(n for n in z.namelist() if re.fullmatch(r'ppt/slides/slide\\d+\\.xml', n))\n"
                                     "print(len(s), 'Harbour' in z.read('ppt/slides/slide1.xml').decode())\n",
                                     pptx);
    // One slide file for each of the three pages, and the report's title on the first of them.
    EXPECT_EQ(slides, "3 True\n");
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
}

TEST_F(ConvertServiceTest, HostileUploadsAreRefusedWithTheirReasons)
{
    ServiceProcess service(home() / "service", {"--max-upload-mb", "1"});
    ASSERT_TRUE(service.running());
    const auto pdf = report(1);
    const auto notPDF = home() / "notes.pdf";
    foundation::files::writeFileAtomically(notPDF, "Dear reader, this is plain text.");
    // The file begins like a PDF and holds just over 3 MB against a limit of 1 MB, so its size is
    // what gets it refused. The notes file is the other way round: small and named .pdf, but
    // without a PDF's contents.
    const auto large = home() / "large.pdf";
    foundation::files::writeFileAtomically(large, "%PDF-1.7\n" + std::string(3u << 20, 'x'));

    struct Case {
        const char* name;
        fs::path file;
        std::string key;
        std::string says;
    };
    const Case cases[] = {
        {"a wrong key", pdf, "not-the-key", "This build of Quillo is not authorised with the conversion server."},
        {"no key", pdf, "", "This build of Quillo is not authorised with the conversion server."},
        {"not a PDF", notPDF, service.key(), "Only PDF files can be converted."},
        {"too large", large, service.key(), "The file is too large for the service (at most 1 MB)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(service, home() / "client");
        // Set here and not through the constructor, which would replace the empty key of the
        // second case with the right one.
        client.connection.apiKey = c.key;
        StageRecord record;
        EXPECT_EQ(failureText(CloudConvert::upload(client.connection, c.file, Format::docx, record.recorder())), c.says);
        // A refused upload leaves no job folder behind, whichever check turned it down.
        EXPECT_TRUE(service.jobFolders().empty());
    }

    // Every request needs the key, and a status needs a job.
    Client client(service, home() / "client");
    // No such job exists, yet the answer to a wrong key is 401 and not 404, so a caller without
    // the key learns nothing about which jobs exist.
    const auto unauthorised = client.status(std::string(32, 'a'), "wrong");
    EXPECT_EQ(unauthorised["httpStatus"], 401);
    EXPECT_EQ(unauthorised["detail"], "A valid X-API-Key is required.");
    const auto unknown = client.status(std::string(32, 'a'), service.key());
    EXPECT_EQ(unknown["httpStatus"], 404);
    // The client turns the service's 404 into this message, because for the app an unknown job is
    // one that has expired.
    EXPECT_EQ(failureText(CloudConvert::poll(client.connection, std::string(32, 'a'), client.record.recorder())),
              "The conversion expired before it could be downloaded. Please try again.");
}

TEST_F(ConvertServiceTest, TheProgramStartsOnlyWithAPrivateKeyAndAFreeStateDirectory)
{
    ServiceProcess running(home() / "running");
    ASSERT_TRUE(running.running());
    // The key itself is usable; only the file's mode, readable by group and others, stands against
    // it.
    const auto key = home() / "open.key";
    foundation::files::writeFileAtomically(key, "k\n");
    ::chmod(key.c_str(), 0644);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    };
    // The second case borrows the running service's own key file, which that service has already
    // accepted, so the shared state directory is the only reason left to refuse.
    const Case cases[] = {
        {"a key others can read", {"--key-file", key.string(), "--state-dir", (home() / "s").string()}, "open to others"},
        {"a state directory in use",
         {"--key-file", (home() / "running" / "service.key").string(), "--state-dir", running.stateDir().string()},
         "another service is using it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 0 lets the system pick a free port, so a port already taken cannot be what stops
        // the program.
        std::vector<std::string> argv{QUILLO_CONVERT_SERVICE_EXECUTABLE, "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto run = test::runTool(argv);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("listening on"), std::string::npos);
    }
}

// Requests whose length another reader (a proxy in front) could take
// otherwise are refused, and what they carry is never read as a request.
TEST_F(ConvertServiceTest, AmbiguouslyFramedRequestsAreRefused)
{
    ServiceProcess service(home() / "service");
    ASSERT_TRUE(service.running());
    // The base URL ends in the port, so everything after its last colon is the number.
    const auto port = service.baseURL().substr(service.baseURL().rfind(':') + 1);
    // A complete request with the right key. If the service ever read it as one, it would send a
    // second answer, which the count below would show.
    const std::string smuggled = "GET /v1/convert/" + std::string(32, 'a') + " HTTP/1.1\r\nHost: x\r\nX-API-Key: " +
                                 service.key() + "\r\n\r\n";
    struct Case {
        const char* name;
        std::string framing;
    };
    const Case cases[] = {
        {"a length and chunks", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 40\r\n"},
        {"two transfer codings", "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body "0\r\n\r\n" is exactly five bytes and also an empty chunked body. Whether a
        // reader goes by the length of 5 or by the chunks, it would stop at the same place and
        // find the second request next.
        const std::string request = "POST /v1/convert HTTP/1.1\r\nHost: x\r\nX-API-Key: " + service.key() + "\r\n" +
                                    c.framing + "\r\n0\r\n\r\n" + smuggled;
        const auto run = test::runTool(
            {"/usr/bin/python3", "-c",
             "import socket, sys\n"
             "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
             "s.sendall(sys.argv[2].encode())\n"
             "s.settimeout(10)\n"
             "data = b''\n"
             "while True:\n"
             "    try:\n"
             "        chunk = s.recv(65536)\n"
             "    except (ConnectionResetError, socket.timeout):\n"
             "        break\n"
             "    if not chunk: break\n"
             "    data += chunk\n"
             "print(data.decode().count('HTTP/1.1 '), data.decode().split('\\r\\n')[0])\n",
             port, request});
        // The script reads until the connection closes, is reset or stays silent for ten seconds,
        // then prints the number of status lines and the first of them. One answer, a 400, means
        // that nothing after the refused headers was answered.
        EXPECT_EQ(run.output, "1 HTTP/1.1 400 Bad Request\n");
    }
    EXPECT_TRUE(service.jobFolders().empty());
}

TEST_F(ConvertServiceTest, AConversionPastItsLimitsFailsWithTheReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        Format format;
        int pages;
        std::string says;
    };
    // Laying out this many pages takes far longer than a second.
    const Case cases[] = {
        {"past its time", {"--timeout-seconds", "1"}, Format::pptx, kLongReport,
         "The server could not convert this file. The conversion ran past its time limit (1 s)."},
        {"past its pages", {"--max-pages", "2"}, Format::docx, 3,
         "The server could not convert this file. The PDF has 3 pages; the service converts at most 2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a service of its own in a folder named after the case, because the limits
        // are given when the program starts.
        ServiceProcess service(home() / c.name, c.flags);
        ASSERT_TRUE(service.running());
        Client client(service, home() / "client");
        // The upload itself succeeds in both cases. The page limit, like the time limit, is
        // reported only by the conversion, so the reason reaches the client through poll.
        const auto id = syncWait(CloudConvert::upload(client.connection, report(c.pages), c.format, client.record.recorder()));
        EXPECT_EQ(failureText(CloudConvert::poll(client.connection, id, client.record.recorder())), c.says);
        EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
        // Nothing the conversion started lives on.
        EXPECT_TRUE(waitFor([&] { return test::runTool({"pgrep", "-f", (service.stateDir() / "jobs").string()}).exitCode == 1; },
                            std::chrono::seconds(10)));
    }
}

// The service's disk fills while it converts to Word: the client is told
// that the disk is out of space, not that the PDF could not be converted.
TEST_F(ConvertServiceTest, AFullDiskOnTheServiceIsToldAsSuch)
{
    test::SmallVolume volume(8u << 20);
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    // Only the service's state lies on the small volume. The PDF and the client's workspace stay
    // in the home, so filling the volume cannot make the client fail.
    ServiceProcess service(volume.path() / "service");
    ASSERT_TRUE(service.running());
    const auto pdf = report(kPages);
    Client client(service, home() / "client");
    // Room for the upload, none for what the conversion writes.
    volume.leaveFree(fs::file_size(pdf) + 8 * 1024);
    // The volume now has the PDF's size plus 8192 bytes free, so the upload fits and the failure
    // comes later, while the conversion writes. The space is taken after the service has started,
    // since its own files need room as well.
    const auto id = syncWait(CloudConvert::upload(client.connection, pdf, Format::docx, client.record.recorder()));
    EXPECT_EQ(failureText(CloudConvert::poll(client.connection, id, client.record.recorder())),
              "The server could not convert this file. The volume is out of space.");
}

TEST_F(ConvertServiceTest, DeleteCancelsARunningConversionAndFreesItsWorker)
{
    ServiceProcess service(home() / "service", {"--workers", "1"});
    ASSERT_TRUE(service.running());
    Client client(service, home() / "client");
    const auto pdf = report(kLongReport);
    const auto id = syncWait(CloudConvert::upload(client.connection, pdf, Format::pptx, client.record.recorder()));
    // Waits until the conversion has really begun. A delete sent earlier could find the job still
    // queued, and then no running work would be stopped.
    ASSERT_TRUE(waitFor([&] { return client.status(id, service.key())["status"] == "parsing"; }, std::chrono::seconds(30)));

    // The job's files are its own while it runs.
    const auto folders = service.jobFolders();
    ASSERT_EQ(folders.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(folders[0].c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. Only the owner may enter the
    // folder or read the uploaded PDF.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folders[0] / "input.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    syncWait(CloudConvert::remove(client.connection, id));
    // A removed job still answers with its final status, even though its folder goes away.
    EXPECT_EQ(client.status(id, service.key())["status"], "cancelled");
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
    // pgrep -f searches whole command lines and exits with 1 when nothing matches. The jobs path
    // is particular to this service, so processes of other tests are not counted.
    EXPECT_TRUE(waitFor([&] { return test::runTool({"pgrep", "-f", (service.stateDir() / "jobs").string()}).exitCode == 1; },
                        std::chrono::seconds(10)));
    // The one worker is free again.
    Client next(service, home() / "next");
    // With a single worker this conversion can finish only if the cancelled one has let go of it;
    // otherwise it would wait behind 400 pages.
    EXPECT_EQ(next.convert(report(1), Format::docx).extension(), ".docx");
}

TEST_F(ConvertServiceTest, AResultNobodyFetchesGoesAfterItsTimeToLive)
{
    ServiceProcess service(home() / "service", {"--ttl-seconds", "1"});
    ASSERT_TRUE(service.running());
    Client client(service, home() / "client");
    const auto id = syncWait(CloudConvert::upload(client.connection, report(1), Format::docx, client.record.recorder()));
    syncWait(CloudConvert::poll(client.connection, id, client.record.recorder()));
    // Polling ends when the result is ready, and nothing removes it here. The folder must still be
    // there at this point, within the one second the result is kept.
    EXPECT_EQ(service.jobFolders().size(), 1u) << "the result waits for its download";
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
    // The job itself is forgotten along with its files, unlike a job just cancelled, whose status
    // can still be asked for.
    EXPECT_EQ(client.status(id, service.key())["httpStatus"], 404);
    EXPECT_EQ(failureText(CloudConvert::download(client.connection, id, "late", Format::docx, client.record.recorder())),
              "The conversion expired before it could be downloaded. Please try again.");
}

TEST_F(ConvertServiceTest, FiftyConcurrentUploadsFinishOrAreRefusedCleanly)
{
    ServiceProcess service(home() / "service", {"--workers", "2", "--queue", "6", "--max-jobs", "12"});
    ASSERT_TRUE(service.running());
    // Written once before the threads start, because report() also sets the fixture's truth and
    // must not run in several threads at once.
    const auto pdf = report(1);
    constexpr int kClients = 50;
    std::atomic<int> converted{0}, refused{0};
    // Sized in advance so that each thread writes only its own element, which needs no lock. An
    // entry stays empty when the client converted its file or was told that the service is busy.
    std::vector<std::string> others(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            // Every thread has its own client and workspace, so the equally named downloads cannot
            // overwrite each other.
            Client client(service, home() / ("client-" + std::to_string(i)));
            // An exception that left the thread's function would end the whole test program, so
            // each kind is caught here and kept as text for the main thread to report.
            try {
                const auto file = client.convert(pdf, Format::docx);
                // A .docx file is a ZIP package, and those begin with the letters PK.
                if (readAll(file).starts_with("PK"))
                    ++converted;
                else
                    others[i] = "not a package";
            } catch (const CloudConvert::Failure& failure) {
                if (failure.message() == "The conversion service is busy. Please try again in a moment.")
                    ++refused;
                else
                    others[i] = failure.message();
            } catch (const std::exception& error) {
                // The last stage reached is added to the message, to show at which step an
                // unexpected error struck.
                const auto stages = client.record.stages();
                others[i] = std::string("other: ") + error.what() + " after " +
                            (stages.empty() ? std::string("no stage") : "stage " + std::to_string(static_cast<int>(stages.back().kind)));
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(others[i], "") << "client " << i;
    // Each client must end in one of the two ways; a lost or doubled outcome would change the sum.
    EXPECT_EQ(converted + refused, kClients);
    // Two workers and six places in the queue can take eight jobs even if all the uploads arrive
    // at once. More may be converted as places become free again.
    EXPECT_GE(converted, 8) << "the workers and the queue's places all served";
    EXPECT_TRUE(service.waitForNoJobFolders(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace quillo::convert::service
