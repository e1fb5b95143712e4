#include "quillo/share/NetworkShareScreen.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Files.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/share/NetworkSharePicker.h"
#include "quillo/share/ShareQRProvider.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/LibraryHomeTest.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <future>
#include <regex>

namespace quillo::share {
namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;
using Json = nlohmann::json;
using State = NetworkShareScreen::State;
namespace files = foundation::files;

// A library without documents that counts its reloads. The count goes up inside the coroutine
// body, so it tells of reloads that have run and not merely been asked for.
class CountingLibrary final : public kit::LibraryListing {
public:
    concurrency::Task<void> reload() override
    {
        ++reloads;
        co_return;
    }
    const std::vector<storage::StoredDocument>& documents() const override { return m_none; }
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override { co_return m_none; }
    int reloads = 0;

private:
    std::vector<storage::StoredDocument> m_none;
};

// Stands in for the editor: records what it was opened on.
struct EditorLog {
    // One entry for each editor made, in order: the document's relative path and the tool it was
    // opened with.
    std::vector<std::pair<std::string, navigation::EditorTool>> opened;
};

class ShareScreenTest : public test::LibraryHomeTest {
protected:
    ShareScreenTest()
    {
        // The PDF is written before the store is asked, and it is the only document, so front() is
        // the report. Its three pages are what the "3 pages" check on the offered row relies on.
        test::pdf::writeTextPDF(files_.documentsURL() / "Report.pdf", {"Report page 1", "Report page 2", "Report 3"});
        report_ = concurrency::syncWait(store_.allDocuments()).front();
        // No system bus, so no DNS-SD daemon: the server runs without an advert.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
        jar_ = (home() / "cookies").string();
    }

    void makeScreen(std::vector<storage::StoredDocument> initial)
    {
        // The address is a callback that reads address_ at the time of the call, so a test can
        // take the network away, or give it back, after the screen is made.
        LocalShareServer::Config config{files_,  store_, engine_, clock_, [this] { return address_; },
                                        0,       "Test"};
        screen_ = std::make_unique<NetworkShareScreen>(
            NetworkShareScreen::Services{config, library_,
                                         [this](const storage::StoredDocument& document, navigation::EditorTool tool) {
                                             editors_.opened.emplace_back(document.relativePath, tool);
                                             return new QObject;
                                         }},
            std::move(initial));
    }

    void appearRunning()
    {
        // appear() only begins the start, so the state is awaited until it leaves Starting; a
        // failure ends the wait too and is reported with its message. url_ is filled here, so
        // helpers that send requests need this call first.
        screen_->appear();
        pump([&] { return screen_->state() != State::Starting; });
        ASSERT_EQ(screen_->state(), State::Running) << screen_->failureMessage().toStdString();
        url_ = screen_->displayURL().toStdString();
    }

    void pump(const std::function<bool()>& done)
    {
        // The limit is 60 seconds of real time, not of clock_, and the call returns as soon as the
        // condition holds. A failed ASSERT leaves only this function, so the calling test goes on
        // to its next line.
        ASSERT_TRUE(MainExecutor::shared().runUntil(done, std::chrono::milliseconds(60000)));
    }

    // curl as the browser, with a cookie jar of its own, while the server runs.
    test::ToolResult curl(std::vector<std::string> args)
    {
        // Reading and writing the same jar carries the session cookie from one curl run to the
        // next. token_ is empty until pair() has run. The program name is put in front last, after
        // status() has added its own options.
        args.insert(args.begin(), {"curl", "-s", "-b", jar_, "-c", jar_, "-H", "X-Quillo-Token: " + token_});
        auto answer = std::async(std::launch::async, [args] { return test::runTool(args); });
        // A wait of zero only asks whether the thread has finished, so the main executor is not
        // blocked between two checks.
        pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
        return answer.get();
    }
    int status(std::vector<std::string> args)
    {
        // The body is thrown away and only the status code is printed, so the output is a bare
        // number. Without an answer curl prints 000, which gives 0.
        args.insert(args.begin(), {"-o", "/dev/null", "-w", "%{http_code}"});
        return std::atoi(curl(std::move(args)).output.c_str());
    }
    void pair()
    {
        // The code is posted with the form token that belongs to it. The request token is then
        // read from the server for all later curl calls, and the last wait is for the screen to
        // learn of the pairing, which may come after the browser's answer.
        const auto& pairing = screen_->server().pairing();
        ASSERT_EQ(status({"-d", "code=" + pairing.code + "&form=" + pairing.formToken, url_ + "/auth"}), 200);
        token_ = screen_->server().pairing().requestToken;  // what the dashboard's posts carry
        pump([&] { return screen_->isPaired(); });
    }
    Json state() { return Json::parse(curl({url_ + "/api/state"}).output); }
    std::string offerId() const { return screen_->server().offered().at(0).id; }
    std::string newJob(const std::string& operation)
    {
        // The job is for the first offered document, so a test needs a paired browser and at least
        // one offer before it calls this. The result is the id the server gave the job.
        const Json body = {{"op", operation}, {"fileIds", {offerId()}}};
        return Json::parse(curl({"-H", "Content-Type: application/json", "-d", body.dump(), url_ + "/api/jobs"})
                               .output)["id"];
    }
    std::vector<std::string> receivedNames() const
    {
        std::vector<std::string> names;
        for (const auto& file : screen_->server().received())
            names.push_back(file.name);
        return names;
    }
    static std::string jpeg(int width, int height)
    {
        const std::vector<std::uint8_t> bytes = test::pdf::makeJPEG(width, height);
        return {bytes.begin(), bytes.end()};
    }
    // Writes a file of the given name for curl to upload.
    std::string stage(const std::string& name, const std::string& bytes)
    {
        // The file lies in a folder of its own, outside the library, so that only an upload can
        // bring it in. curl sends the base name along, which is how the server gets to know
        // "wide.jpg".
        const auto file = home() / "outgoing" / name;
        std::filesystem::create_directories(file.parent_path());
        files::writeFileAtomically(file, bytes);
        return "file=@" + file.string();
    }
    void upload(const std::vector<std::string>& parts)
    {
        // All parts go out in a single request, so one answer covers the whole batch.
        std::vector<std::string> args;
        for (const auto& part : parts)
            args.insert(args.end(), {"-F", part});
        args.push_back(url_ + "/upload");
        ASSERT_EQ(status(args), 200);
    }
    // What the editor's save does: the document's file rewritten in place.
    void saveInEditor() const
    {
        // editorClosed() is not told whether anything was saved, so the changed file is all that
        // sets a save apart from a plain close. Four pages with new text replace the three written
        // at the start.
        test::pdf::writeTextPDF(files_.documentsURL() / "Report.pdf", {"Signed page 1", "Report page 2", "x", "y"});
    }

    // Time stands still until a test calls advance(), so delays can be checked to the millisecond.
    concurrency::VirtualClock clock_;
    CountingLibrary library_;
    EditorLog editors_;
    std::optional<std::string> address_ = "127.0.0.1";
    storage::StoredDocument report_;
    // Declared after the clock, the library, the editor log and the address. Members are destroyed
    // in reverse order, so the screen goes first, while everything it refers to still exists.
    std::unique_ptr<NetworkShareScreen> screen_;
    std::string url_;
    std::string jar_;
    std::string token_;
};

TEST(ShareScreenTexts, CodeIsGroupedInThrees)
{
    // Groups are counted from the left, so a short rest stays at the end: "12345" becomes "123
    // 45", not "12 345". Exactly three digits get no space after them.
    struct Case {
        const char* name;
        const char* code;
        const char* grouped;
    } cases[] = {{"six_digits", "482913", "482 913"}, {"empty", "", ""}, {"short_tail", "12345", "123 45"},
                 {"one_run", "123", "123"}};
    for (const auto& c : cases)
        EXPECT_EQ(groupedCode(c.code), c.grouped) << c.name;
}

TEST_F(ShareScreenTest, StartsPairsAndDisconnects)
{
    makeScreen({report_});
    EXPECT_EQ(screen_->state(), State::Starting) << "idle shows as starting";
    QSignalSpy pairing(screen_.get(), &NetworkShareScreen::pairingChanged);
    appearRunning();
    const std::string code = screen_->server().pairing().code;
    EXPECT_TRUE(std::regex_match(screen_->groupedCodeText().toStdString(), std::regex("[0-9]{3} [0-9]{3}")));
    EXPECT_EQ(screen_->groupedCodeText().remove(' ').toStdString(), code);
    // A single space stands between the digits: 482913 would be "4 8 2 9 1 3".
    const std::string spoken{code[0], ' ', code[1], ' ', code[2], ' ', code[3], ' ', code[4], ' ', code[5]};
    EXPECT_EQ(screen_->spokenCode().toStdString(), spoken);
    EXPECT_EQ(screen_->qrText().toStdString(), url_ + "/?c=" + code);
    ASSERT_EQ(screen_->offered()->rowCount(), 1);
    EXPECT_EQ(screen_->offered()->value(0, "name").toString(), "Report");
    EXPECT_TRUE(screen_->offered()->value(0, "detail").toString().startsWith(QString::fromUtf8("3 pages  \u00B7  ")));

    // The QR image the view shows decodes to the pairing link.
    const QImage qr = ShareQRProvider::image(screen_->qrText());
    ASSERT_FALSE(qr.isNull());
    const auto png = home() / "qr.png";
    ASSERT_TRUE(qr.save(QString::fromStdString(png.string())));
    // zbarimg reads the saved picture as another device would, and --raw leaves out the code type
    // it would otherwise print in front of the text.
    const auto read = test::runTool({"zbarimg", "--quiet", "--raw", png.string()});
    EXPECT_EQ(read.exitCode, 0);
    // zbarimg may say on the same stream that it found no session bus.
    EXPECT_TRUE(read.output.ends_with("\n" + url_ + "/?c=" + code + "\n") || read.output == url_ + "/?c=" + code + "\n")
        << read.output;

    pair();
    // The exact number is left open, because the spy was attached before the start and may have
    // heard signals from it as well.
    EXPECT_GE(pairing.count(), 1);
    EXPECT_EQ(status({url_ + "/api/state"}), 200);
    // Disconnecting ends the session but not the server: the state and the address stay, and the
    // code is replaced.
    screen_->disconnect();
    EXPECT_FALSE(screen_->isPaired());
    EXPECT_EQ(screen_->state(), State::Running);
    EXPECT_EQ(screen_->displayURL().toStdString(), url_) << "the address stays";
    EXPECT_NE(screen_->server().pairing().code, code);
    // The jar still holds the cookie that gave 200 before, so the 401 comes from the ended
    // session.
    EXPECT_EQ(status({url_ + "/api/state"}), 401);
}

TEST_F(ShareScreenTest, BackgroundThenActiveRenewsTheSession)
{
    makeScreen({report_});
    appearRunning();
    pair();
    const std::string code = screen_->server().pairing().code;
    QSignalSpy lists(screen_.get(), &NetworkShareScreen::listsChanged);
    // The state and the offer change within the call itself, without turning the executor, and the
    // emptied list is announced once.
    screen_->enteredBackground();
    EXPECT_EQ(screen_->state(), State::Starting);
    EXPECT_FALSE(screen_->hasOffered());
    EXPECT_EQ(lists.count(), 1);
    screen_->becameActive();
    pump([&] { return screen_->state() == State::Running; });
    // The address is read again, since the server that comes up after the pause may have a
    // different port.
    url_ = screen_->displayURL().toStdString();
    EXPECT_NE(screen_->server().pairing().code, code);
    EXPECT_FALSE(screen_->isPaired());
    EXPECT_FALSE(screen_->hasOffered()) << "the first documents are not offered again";
    EXPECT_EQ(status({url_ + "/api/state"}), 401) << "the old cookie is refused";
}

// Five wrong codes end the code: the phone stops showing it (and its QR
// code) and says why; a new code lets a browser pair again.
TEST_F(ShareScreenTest, TooManyWrongCodesHideTheDeadCode)
{
    makeScreen({});
    appearRunning();
    const std::string code = screen_->server().pairing().code;
    // The wrong code must differ from the real one even if that happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    QSignalSpy pairing(screen_.get(), &NetworkShareScreen::pairingChanged);
    // The lock is checked before each attempt, so it may not come early: with a limit of five, the
    // check after four wrong codes must still pass, and the fifth locks.
    for (int i = 0; i < SharePairing::kAttemptLimit; ++i) {
        EXPECT_FALSE(screen_->isLocked()) << "after " << i << " wrong codes";
        // The form token is fetched anew for each attempt, in case the last one replaced it.
        status({"-d", "code=" + wrong + "&form=" + screen_->server().pairing().formToken, url_ + "/auth"});
    }
    EXPECT_TRUE(screen_->isLocked());
    EXPECT_GE(pairing.count(), 1) << "the view hears of it";
    EXPECT_TRUE(screen_->qrText().isEmpty()) << "no QR code of a dead code";
    // Disconnecting is also the way out of the lock: it brings a new code, and with it a QR code
    // that can be scanned.
    screen_->disconnect();
    EXPECT_FALSE(screen_->isLocked());
    EXPECT_NE(screen_->server().pairing().code, code);
    EXPECT_FALSE(screen_->qrText().isEmpty());
    pair();
    EXPECT_TRUE(screen_->isPaired());
}

TEST_F(ShareScreenTest, NoAddressFailsUntilTryAgain)
{
    // Without an address the failure is known before appear() returns, so nothing has to be
    // pumped.
    address_.reset();
    makeScreen({});
    screen_->appear();
    EXPECT_EQ(screen_->state(), State::Failed);
    EXPECT_EQ(screen_->failureMessage(), "This device is not on a Wi-Fi network.");
    address_ = "127.0.0.1";
    // The address is back by now, so the state that stays Failed shows that only retry() starts
    // the server again.
    screen_->becameActive();
    EXPECT_EQ(screen_->state(), State::Failed) << "coming back does not retry a failed server";
    screen_->retry();
    pump([&] { return screen_->state() == State::Running; });
    EXPECT_FALSE(screen_->displayURL().isEmpty());
}

TEST_F(ShareScreenTest, DestroyingTheScreenStopsItsServer)
{
    makeScreen({report_});
    appearRunning();
    // The port is noted first, because the server can no longer be asked once the screen is gone.
    const std::uint16_t port = screen_->server().state().port;
    screen_.reset();
    // Any exit code but 0 means that curl got no answer. The time limit keeps the test from
    // hanging if something still accepts the connection.
    EXPECT_NE(test::runTool({"curl", "-s", "--max-time", "20", "http://127.0.0.1:" + std::to_string(port) + "/"})
                  .exitCode,
              0);
}

// What a browser sends is in the library when its answer comes: the phone
// lists it under Received, each name once, and its library reloads once.
TEST_F(ShareScreenTest, ReceivedFilesAreInTheLibrary)
{
    makeScreen({});
    appearRunning();
    pair();
    const std::string pdf = files::readFile(files_.documentsURL() / "Report.pdf");
    // Three of the five files are kept, in the order they were sent, and endings in capitals count
    // as well. The text file and the damaged PDF are dropped without failing the request, as
    // upload() expects a 200 for the whole batch.
    upload({stage("wide.jpg", jpeg(300, 200)), stage("tall.JPG", jpeg(200, 400)), stage("notes.txt", "not a picture"),
            stage("Damaged.pdf", "%PDF-1.4 nothing else"), stage("Upload.PDF", pdf)});
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"wide.jpg", "tall.JPG", "Upload.PDF"}));
    // The server's own list is complete when the answer arrives. The screen's rows and the reload
    // may follow later, so they are awaited.
    pump([&] { return screen_->received()->rowCount() == 3 && library_.reloads == 1; });
    EXPECT_EQ(screen_->received()->value(2, "name"), "Upload.PDF");
    for (const auto& file : screen_->server().received())
        EXPECT_EQ(file.url.parent_path(), files_.documentsURL()) << file.name;

    const auto documents = files_.documentsURL();
    const auto info = test::runTool({"pdfinfo", (documents / "wide.pdf").string()});
    // The picture of 300 x 200 pixels becomes a page at 0.48 points per pixel, which is 150 pixels
    // to the inch: 300 x 0.48 = 144 and 200 x 0.48 = 96.
    EXPECT_NE(info.output.find("Page size:       144 x 96 pts"), std::string::npos) << info.output;
    EXPECT_EQ(files::readFile(documents / "Upload.PDF"), pdf);
    EXPECT_FALSE(files::exists(documents / "Upload 2.PDF")) << "never imported twice";
    EXPECT_FALSE(files::exists(documents / "Damaged.pdf"));
    // The inbox is empty afterwards, so the refused files have been cleared away along with the
    // imported ones.
    EXPECT_TRUE(files::contents(screen_->server().inbox()).empty());
}

TEST_F(ShareScreenTest, SignatureJobGoesThroughTheEditorAndBack)
{
    makeScreen({report_});
    appearRunning();
    pair();
    const std::string job = newJob("signature");
    pump([&] { return screen_->hasWaitingJobs(); });
    ASSERT_EQ(screen_->waitingJobs()->rowCount(), 1);
    EXPECT_EQ(screen_->waitingJobs()->value(0, "title"), "Signature");
    EXPECT_EQ(screen_->waitingJobs()->value(0, "sourceName"), "Report");
    EXPECT_EQ(screen_->waitingJobs()->value(0, "instruction"), "Sign it, save, then send it back");
    EXPECT_EQ(screen_->waitingJobs()->value(0, "symbol"), "signature");

    // Opened and closed without saving: no alert, the card stays.
    screen_->openJob(QString::fromStdString(job));
    EXPECT_TRUE(screen_->showsEditor());
    EXPECT_EQ(screen_->editorTool(), "signature");
    // The caller owns the editor it asks for and has to delete it. Asking for it is what adds the
    // entry to the log.
    delete screen_->makeEditorScreen();
    ASSERT_EQ(editors_.opened.size(), 1u);
    EXPECT_EQ(editors_.opened[0], std::pair(std::string("Report.pdf"), navigation::EditorTool::signature));
    screen_->editorClosed();
    EXPECT_FALSE(screen_->showsEditor());
    clock_.advance(5s);
    // The condition is never met and the limit is zero, so this only gives work that is already
    // due a chance to run. An alert would have to show before the next check.
    MainExecutor::shared().runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_FALSE(screen_->showsSendBack());

    // Saved: the alert comes 0.45 s after the editor closed.
    screen_->openJob(QString::fromStdString(job));
    saveInEditor();
    screen_->editorClosed();
    // The delay has to be waiting on the clock before time moves. Advanced too early, the 450 ms
    // would be counted from a later moment and the checks below would miss it.
    pump([&] { return clock_.pendingCount() > 0; });
    // 449 ms must not be enough, and the 1 ms that follows completes the 450.
    clock_.advance(449ms);
    MainExecutor::shared().runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_FALSE(screen_->showsSendBack());
    clock_.advance(1ms);
    pump([&] { return screen_->showsSendBack(); });
    EXPECT_EQ(screen_->sendBackMessage(), "Report has been signed. Send it to the other device now?");

    screen_->dismissSendBack();  // "Not yet"
    EXPECT_FALSE(screen_->showsSendBack());
    EXPECT_EQ(screen_->waitingJobs()->rowCount(), 1) << "the card stays";

    screen_->sendBackJob(QString::fromStdString(job));  // the card's own "Send back"
    // The card is gone as soon as the call returns, and the browser then sees the job as done.
    EXPECT_FALSE(screen_->hasWaitingJobs());
    const Json sent = state()["jobs"][0];
    EXPECT_EQ(sent["status"], "done");
    const auto back = home() / "back.pdf";
    // The browser fetches the output by its id and must get the bytes of the report as last saved,
    // not as first offered.
    curl({"-o", back.string(), url_ + "/api/out/" + sent["outputs"][0]["id"].get<std::string>()});
    EXPECT_EQ(files::readFile(back), files::readFile(files_.documentsURL() / "Report.pdf"));
}

TEST_F(ShareScreenTest, AlertSendsBackAndDeclineAndCancelEndJobs)
{
    makeScreen({report_});
    appearRunning();
    pair();

    const std::string added = newJob("addImage");
    pump([&] { return screen_->hasWaitingJobs(); });
    screen_->openJob(QString::fromStdString(added));
    // The names differ on the two sides: the browser asks for "addImage", and the editor opens
    // with its "image" tool.
    EXPECT_EQ(screen_->editorTool(), "image");
    saveInEditor();
    screen_->editorClosed();
    pump([&] { return clock_.pendingCount() > 0; });
    clock_.advance(450ms);
    pump([&] { return screen_->showsSendBack(); });
    // The wording follows the operation: this job says "changed" where a signature says "signed".
    EXPECT_EQ(screen_->sendBackMessage(), "Report has been changed. Send it to the other device now?");
    screen_->confirmSendBack();
    EXPECT_FALSE(screen_->showsSendBack());
    EXPECT_EQ(screen_->server().jobs().job(added)->status, ShareJobQueue::Status::done);

    const std::string declined = newJob("signature");
    pump([&] { return screen_->hasWaitingJobs(); });
    screen_->declineJob(QString::fromStdString(declined));
    EXPECT_FALSE(screen_->hasWaitingJobs());
    // The finished job stays in the browser's list at index 0, so the declined one is at index 1.
    EXPECT_EQ(state()["jobs"][1]["error"], "Declined on the phone.");

    // Cancelled by the browser while the editor is open: no alert afterwards.
    const std::string cancelled = newJob("signature");
    pump([&] { return screen_->hasWaitingJobs(); });
    screen_->openJob(QString::fromStdString(cancelled));
    // The file really changes, from the four pages of the earlier save to two. Only the cancelling
    // can therefore hold the alert back.
    test::pdf::writeTextPDF(files_.documentsURL() / "Report.pdf",
                            std::vector<std::string>{"Changed again", "and again"});
    ASSERT_EQ(status({"-X", "POST", url_ + "/api/jobs/" + cancelled + "/cancel"}), 200);
    screen_->editorClosed();
    // Nothing is expected to wait on the clock here, so the test moves well past the 450 ms
    // without looking for a pending delay.
    clock_.advance(5s);
    MainExecutor::shared().runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_FALSE(screen_->showsSendBack());
}

TEST_F(ShareScreenTest, ChooserOffersWhatItHandsBackAndCancelKeepsTheOffer)
{
    test::pdf::writeTextPDF(files_.documentsURL() / "Other.pdf", {"Other"});
    makeScreen({report_});
    appearRunning();
    // Offering documents gives them new ids, so an unchanged id shows that nothing was offered
    // again.
    const std::string firstId = offerId();

    // Closed without "Share": the offer stays as it was.
    delete screen_->makePicker();
    EXPECT_EQ(offerId(), firstId);

    screen_->setShowsPicker(true);
    // The caller owns the picker, and the pointer deletes it at the end of the test. The screen
    // was told that the picker shows, so showsPicker() turning false marks the end of the share
    // below.
    std::unique_ptr<QObject> object(screen_->makePicker());
    auto* picker = qobject_cast<NetworkSharePicker*>(object.get());
    ASSERT_NE(picker, nullptr);
    concurrency::syncWait(picker->load());
    EXPECT_EQ(picker->countText(), "1 document") << "the offered document is chosen";
    picker->toggleDocument("Other.pdf");
    picker->share();
    // Share hands back once the newly chosen document is read.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !screen_->showsPicker(); },
                                                             std::chrono::seconds(60)));
    ASSERT_EQ(screen_->server().offered().size(), 2u);
    // The report gets a new id too, although it was already part of the first offer.
    for (const auto& offered : screen_->server().offered())
        EXPECT_NE(offered.id, firstId) << "every offered document gets a new id";
}

TEST(ShareRowsModel, OneChangedRowIsOneDataChanged)
{
    ShareRows rows({"id", "name"});
    // The tester follows every change of the model and stops the run at once if a signal breaks
    // the rules of Qt's item models.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setRows({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    // The spies are attached after the first fill, so its rows are not counted.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.setRows({{"a", "A"}, {"b", "B2"}, {"c", "C"}});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    rows.setRows({{"a", "A"}, {"b", "B2"}, {"c", "C"}});
    EXPECT_EQ(changed.count(), 1) << "no signal without a change";
    // Taking "b" out of the middle must be a single removal. "c" moves from row 2 to row 1 without
    // being inserted anew, and the model is not reset.
    rows.setRows({{"a", "A"}, {"c", "C"}});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(rows.value(1, "name"), "C");
}

}  // namespace
}  // namespace quillo::share
