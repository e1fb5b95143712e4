/*
 * Drives the models behind the settings screen, the record screen and the support sheet without
 * any user interface. Real stores work on a temporary home, while outside effects such as starting
 * programs, copying text or asking for permission go to callbacks and fakes that note them down.
 * Most actions start a task and return, so a test first checks the state right after the call,
 * then runs the main executor until the task is finished, and then checks the outcome. Support
 * messages travel over real HTTP requests to a local fake service.
 */
#include "quillo/settings/RecordScreenModel.h"
#include "quillo/settings/SettingsScreenModel.h"
#include "quillo/settings/SupportSheetModel.h"

#include "quillo/design/NotificationPermission.h"
#include "quillo/record/AchievementStoreModel.h"
#include "quillo/storage/PageRendering.h"
#include "quillo/storage/ThumbnailStore.h"
#include "tests/quillo/record/StoreFixture.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "tests/support/FakeService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::settings {
namespace {

using foundation::Json;

// Satisfies the thumbnail store's need for a renderer in tests that never have a page drawn.
class NoRendering final : public storage::PageRendering {
public:
    concurrency::Task<std::vector<std::uint8_t>> renderPage(std::filesystem::path, int, double) override
    {
        throw std::runtime_error("no pages");
        // Never reached, but its presence makes this function a coroutine, so the exception goes
        // through the task instead of being thrown by the plain call.
        co_return std::vector<std::uint8_t>{};
    }
};

// A notification centre that answers as told.
class FakePermission final : public design::NotificationPermission {
public:
    // 0 means not asked yet, 1 refused and 2 allowed; requestAuthorization moves it to 1 or 2.
    int status = 0;
    bool grants = true;
    int asked = 0;
    concurrency::Task<bool> requestAuthorization() override
    {
        ++asked;
        status = grants ? 2 : 1;
        co_return grants;
    }
};

struct Launched {
    QString program;
    QStringList arguments;
};

// Members are built in the order they are declared, and later ones hold on to earlier ones: the
// record model needs the store, and the thumbnails need the files and the renderer. Keep that
// order when adding members.
class SettingsModelsTest : public record::test::StoreTest {
protected:
    void waitFor(const std::function<bool()>& done)
    {
        // A failed ASSERT leaves this helper and not the calling test, whose next checks still
        // run.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(done));
    }

    std::unique_ptr<record::AchievementStore> store = makeStore();
    record::AchievementStoreModel record{*store};
    storage::FileStore files{{home() / "Documents", home() / "workspace", home() / "Caches", home() / "Support",
                              home() / "Group"}};
    NoRendering renderer;
    storage::ThumbnailStore thumbnails{files, renderer};
    FakePermission permission;
    std::vector<Launched> launched;
    QStringList copied;
    int reviews = 0;

    std::unique_ptr<SettingsScreenModel> makeSettings()
    {
        // The services are given by position, so their order must match the struct. Several
        // callbacks capture this fixture, so a model must not outlive it.
        return std::make_unique<SettingsScreenModel>(SettingsScreenModel::Services{
            defaults, telemetry, record, files, thumbnails, &permission, [this] { return permission.status; },
            []() -> concurrency::Task<void> { co_return; },
            [this](const QString& program, const QStringList& arguments) {
                // Nothing is started; the command is noted and reported as successful.
                launched.push_back({program, arguments});
                return true;
            },
            [this](const QString& text) { copied.append(text); }, [this] { ++reviews; }});
    }
};

TEST_F(SettingsModelsTest, TheUsageSwitchWritesItsKeyAndReachesTheRecordingClients)
{
    auto model = makeSettings();
    EXPECT_TRUE(model->sharesUsage());
    EXPECT_FALSE(defaults.contains("telemetry.disabled")) << "opening the screen writes nothing";
    QSignalSpy spy(model.get(), &SettingsScreenModel::sharesUsageChanged);
    model->setSharesUsage(false);
    // The stored key has the opposite sense of the switch: sharing off writes true. The default
    // given here is false, so a key that was never written would fail the check.
    EXPECT_TRUE(defaults.getBool("telemetry.disabled", false));
    EXPECT_EQ(clients.analyticsCollection(), false);
    EXPECT_EQ(clients.crashCollection(), false);
    // Setting the same value again must not signal, hence the single change counted below.
    model->setSharesUsage(false);
    EXPECT_EQ(spy.count(), 1);
    // A second model over the same defaults stands for opening the screen again.
    auto reopened = makeSettings();
    EXPECT_FALSE(reopened->sharesUsage());
    reopened->setSharesUsage(true);
    // The default is true this time, so the check passes only if false was really written.
    EXPECT_FALSE(defaults.getBool("telemetry.disabled", true));
    EXPECT_EQ(clients.analyticsCollection(), true);
}

TEST_F(SettingsModelsTest, RecordRowNotificationRowAndLinks)
{
    auto model = makeSettings();
    EXPECT_EQ(model->recordSummary(), QStringLiteral("No stamps yet"));
    QSignalSpy summary(model.get(), &SettingsScreenModel::recordSummaryChanged);
    // One scanned page earns the first stamp, which puts both parts of the summary in the
    // singular.
    store->record(record::RecordEvent::madeDocument(1, "scan"));
    EXPECT_GE(summary.count(), 1);
    EXPECT_EQ(model->recordSummary(), QStringLiteral("1 stamp · 1 page off paper"));

    EXPECT_EQ(model->notificationStatusText(), QStringLiteral("Not asked yet"));
    EXPECT_TRUE(model->offersTurnOn());
    model->turnOnNotifications();
    // The permission is requested in a task, so the status text is right only after the running
    // tasks have ended.
    waitFor([&] { return model->runningTasks() == 0; });
    EXPECT_EQ(permission.asked, 1);
    EXPECT_EQ(model->notificationStatusText(), QStringLiteral("Allowed"));
    EXPECT_FALSE(model->offersTurnOn());

    model->openWebsite();
    model->openSocialProfile();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(launched[0].arguments, QStringList{QString::fromStdString(MakerLinks::build().website)});
    EXPECT_EQ(launched[1].arguments, QStringList{QString::fromStdString(MakerLinks::build().socialProfile)});
    model->shareApp();
    EXPECT_EQ(copied, QStringList{QStringLiteral("Quillo — scan, sign and protect PDFs entirely on your device.")});
    model->rate();
    EXPECT_EQ(reviews, 1);
}

TEST_F(SettingsModelsTest, StorageIsMeasuredOffTheMainThreadAndClearingDisablesClear)
{
    auto model = makeSettings();
    EXPECT_EQ(model->documentBytesText(), QStringLiteral("Zero KB"));
    EXPECT_FALSE(model->canClear());
    // With nothing used the bar still gets 6 of its 300 units.
    EXPECT_EQ(model->usageFillWidth(300), 6);
    std::filesystem::create_directories(home() / "Documents");
    // The document and the preview differ in size, so mixing up the two figures would show.
    foundation::files::writeFileAtomically(home() / "Documents" / "a.pdf", std::string(4000, 'a'));
    std::filesystem::create_directories(thumbnails.folderURL());
    foundation::files::writeFileAtomically(thumbnails.folderURL() / "a-small-1.png", std::string(3000, 'p'));
    QSignalSpy storage(model.get(), &SettingsScreenModel::storageChanged);
    model->appeared();
    waitFor([&] { return model->runningTasks() == 0; });
    EXPECT_EQ(storage.count(), 1) << "the three figures change together";
    EXPECT_EQ(model->figures().documentBytes, 4000);
    EXPECT_EQ(model->figures().cacheBytes, 3000);
    EXPECT_TRUE(model->canClear());
    EXPECT_FALSE(model->freeBytesText().isEmpty());
    // The flag must be set before clearPreviews() returns, so that a second click finds the button
    // disabled while the task is still running.
    model->clearPreviews();
    EXPECT_TRUE(model->isClearing());
    EXPECT_FALSE(model->canClear());
    waitFor([&] { return model->runningTasks() == 0; });
    EXPECT_EQ(model->figures().cacheBytes, 0);
    EXPECT_FALSE(model->isClearing());
    EXPECT_FALSE(model->canClear());
    EXPECT_EQ(model->figures().documentBytes, 4000) << "only the cache figure is measured again";
}

TEST_F(SettingsModelsTest, TheRecordScreenExportsOnceAndShowsAFailure)
{
    RecordScreenModel screen(record, files, clock);
    // Saving depends on having a stamp; the event below earns one.
    EXPECT_FALSE(screen.canSave()) << "nothing to save without a stamp";
    EXPECT_EQ(screen.stampCountText(), QStringLiteral("0 of 15 stamps"));
    store->record(record::RecordEvent::madeDocument(1, "scan"));
    EXPECT_EQ(screen.pagesLabel(), QStringLiteral("page kept off paper"));
    ASSERT_TRUE(screen.canSave());
    screen.exportRecord();
    // The first export is still running, so this call must be ignored. A second file would have
    // been named "My Quillo Record 2.pdf".
    screen.exportRecord();
    EXPECT_TRUE(screen.isExporting());
    waitFor([&] { return screen.runningTasks() == 0; });
    EXPECT_EQ(screen.exported().fileName(), QStringLiteral("My Quillo Record.pdf"));
    EXPECT_FALSE(std::filesystem::exists(files.documentsURL() / "My Quillo Record.pdf")) << "never in the library";
    screen.closePreview();
    EXPECT_TRUE(screen.exported().isEmpty());

    // "blocked" is a regular file, so the workspace folder beneath it cannot be made and the
    // export fails.
    foundation::files::writeFileAtomically(home() / "blocked", "x");
    RecordScreenModel failing(record, storage::FileStore{{home() / "Documents", home() / "blocked" / "w", home() / "Caches",
                                                          home() / "Support", home() / "Group"}},
                              clock);
    failing.exportRecord();
    waitFor([&] { return failing.runningTasks() == 0; });
    EXPECT_FALSE(failing.errorMessage().isEmpty());
    EXPECT_TRUE(failing.exported().isEmpty());
    // A failed export must leave the screen ready for another try.
    EXPECT_TRUE(failing.canSave());
    failing.clearError();
    EXPECT_TRUE(failing.errorMessage().isEmpty());
}

class SupportSheetTest : public quillo::test::HomeTest {
protected:
    // Declared first because the client and the settings below take the certificate file and the
    // address from it.
    quillo::test::FakeService fake{home() / "service"};
    net::HttpClient http{{fake.caFile()}};
    cloud::SupportClient::Settings settings{fake.baseURL(), "0123456789abcdef0123456789abcdef0123456789abcdef",
                                            "help@quillo.example"};
    std::vector<Launched> launched;

    std::unique_ptr<SupportSheetModel> makeSheet()
    {
        // The settings are read when the sheet is made, so a test that changes them must do so
        // before calling makeSheet().
        return std::make_unique<SupportSheetModel>(
            settings, http, [] { return cloud::SupportClient::Context{"1.0", "0", "Desk", "12", "en_GB", "Debian"}; },
            [this](const QString& program, const QStringList& arguments) {
                launched.push_back({program, arguments});
                return true;
            });
    }
    void waitFor(SupportSheetModel& sheet)
    {
        // The main executor has to keep running while waiting, as the sheet's send finishes with
        // its help.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return sheet.lastSend().isFinished(); }));
    }
};

TEST_F(SupportSheetTest, SendingNeedsTwoCharactersAndEndsSent)
{
    fake.setRoutes(Json::array({quillo::test::route("POST", "/api/support", {{{"status", 201}}})}));
    auto sheet = makeSheet();
    // Surrounding whitespace does not count: " a \n" comes down to one character, and two are
    // needed.
    for (const char* text : {"", " a \n", "\n\t "}) {
        sheet->setMessage(QString::fromUtf8(text));
        EXPECT_FALSE(sheet->canSend()) << text;
    }
    // Each emoji takes two UTF-16 units in a QString, so this text has four units but two
    // characters.
    sheet->setMessage(QString::fromUtf8("😀😀"));
    EXPECT_TRUE(sheet->canSend()) << "two emoji are two characters";
    // A name of nothing but spaces counts as none and must be left out of the request, as checked
    // below.
    sheet->setName(QStringLiteral("  "));
    sheet->send();
    EXPECT_EQ(sheet->phase(), SupportSheetModel::Phase::Sending);
    EXPECT_FALSE(sheet->canSend());
    waitFor(*sheet);
    EXPECT_EQ(sheet->phase(), SupportSheetModel::Phase::Sent);
    const auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0]["json"].contains("name"));
    EXPECT_TRUE(sheet->attachedText().startsWith(QStringLiteral("Attached automatically: Desk")));
}

TEST_F(SupportSheetTest, AFailureOffersTheMailLinkThroughXdgEmail)
{
    // A 500 answer puts the sheet into its failed state, from which mail is offered.
    fake.setRoutes(Json::array({quillo::test::route("POST", "/api/support", {{{"status", 500}}})}));
    auto sheet = makeSheet();
    sheet->setMessage(QStringLiteral("It broke"));
    sheet->send();
    waitFor(*sheet);
    EXPECT_EQ(sheet->phase(), SupportSheetModel::Phase::Failed);
    sheet->emailInstead();
    // Choosing mail returns the sheet to writing, so sending can be tried again with the same
    // text.
    EXPECT_EQ(sheet->phase(), SupportSheetModel::Phase::Writing);
    EXPECT_EQ(sheet->message(), QStringLiteral("It broke")) << "the text survives";
    EXPECT_TRUE(sheet->canSend());
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, QStringLiteral("xdg-email"));
    ASSERT_EQ(launched[0].arguments.size(), 1);
    EXPECT_TRUE(launched[0].arguments[0].startsWith(QStringLiteral("mailto:help@quillo.example")));
    EXPECT_EQ(sheet->orEmailText(), QStringLiteral("Or email help@quillo.example"));
}

// A build without a support server or mailbox says so before anything is
// typed, and offers neither sending nor a mail link to nobody.
TEST_F(SupportSheetTest, ABuildThatReachesNoSupportSaysSoAtOnce)
{
    struct Case {
        const char* name;
        cloud::SupportClient::Settings settings;
        bool reaches;
        bool mails;
    };
    const std::string key(48, 'a');
    // A mailbox alone already counts as reaching support, and sending is then allowed too; a
    // server alone reaches support but offers no mail link.
    const Case cases[] = {
        {"neither", {"", "", ""}, false, false},
        {"a mailbox only", {"", "", "help@quillo.example"}, true, true},
        {"a server only", {fake.baseURL(), key, ""}, true, false},
        {"both", {fake.baseURL(), key, "help@quillo.example"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's settings before the sheet is made; the list of launched programs
        // is emptied so that each case counts its own.
        settings = c.settings;
        launched.clear();
        auto sheet = makeSheet();
        EXPECT_EQ(sheet->reachesSupport(), c.reaches);
        EXPECT_EQ(sheet->offersMail(), c.mails);
        sheet->setMessage(QStringLiteral("It broke"));
        EXPECT_EQ(sheet->canSend(), c.reaches);
        EXPECT_EQ(sheet->openMail(), c.mails);
        EXPECT_EQ(launched.size(), c.mails ? 1u : 0u);
        if (!c.reaches) {
            // The fake service is shared by the cases, so requests are compared with the number
            // before the call and not with zero.
            const auto before = fake.requests().size();
            sheet->send();
            EXPECT_EQ(sheet->phase(), SupportSheetModel::Phase::Writing);
            EXPECT_EQ(fake.requests().size(), before);
            EXPECT_TRUE(sheet->unavailableText().startsWith(QStringLiteral("Messages can't be sent from this build")));
        }
    }
}

// Closing the sheet leaves its message on its way: the server gets it whether
// the sheet goes before the request has left or while the answer is awaited,
// and the answer arriving afterwards touches nothing of the closed sheet.
TEST_F(SupportSheetTest, ClosingTheSheetLetsTheSendFinish)
{
    struct Case {
        const char* name;
        bool closesWhileAnswered;  // else at once, before the request leaves
    };
    const Case cases[] = {{"closed at once", false}, {"closed while the server answers", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service holds its answer until this file exists. Each case has its own name, since a
        // file left by the first case would release the second too early.
        const auto release = home() / (std::string(c.name) + ".release");
        fake.setRoutes(Json::array({quillo::test::route(
            "POST", "/api/support", {{{"status", 201}, {"hold_until", release.string()}}})}));
        const auto before = fake.requests().size();
        auto sheet = makeSheet();
        sheet->setMessage(QStringLiteral("Page 3 comes out blank"));
        sheet->send();
        // Taken before the sheet is destroyed, because afterwards there is no sheet left to ask
        // for it.
        const auto handle = sheet->lastSend();
        auto& main = concurrency::MainExecutor::shared();
        if (c.closesWhileAnswered) {
            // Waits until the request has arrived; the answer is still held back, so the sheet is
            // closed between the two.
            ASSERT_TRUE(main.runUntil([&] { return fake.requests().size() == before + 1; }, std::chrono::minutes(1)));
        }
        sheet.reset();
        // Creating the file after the sheet is gone makes the answer arrive after closing in both
        // cases.
        foundation::files::writeFileAtomically(release, {}, foundation::files::FileProtection::none);
        ASSERT_TRUE(main.runUntil([&] { return handle.isFinished(); }, std::chrono::minutes(1)));
        // Finished alone would not be enough, as a cancelled send could end as well.
        EXPECT_FALSE(handle.isCancelled());
        const auto seen = fake.requests();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back()["json"]["body"], "Page 3 comes out blank");
    }
}

}  // namespace
}  // namespace quillo::settings
