/*
 * Checks the screen for an arrived document, from its paper label, preview and rename to text
 * extraction, onward tools and mail, and the handoff that starts desktop mail programs. Most tests
 * store a PDF in a library, make a screen over it with counting callbacks, a fake mail program and
 * a virtual clock, act on it and read its state or the router's. Work is asynchronous: a test
 * waits for a task or calls settle(), and the virtual clock moves only through advance(). Closing
 * is merely counted, so a screen can be used again afterwards.
 */
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/kit/arrival/MailHandoff.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/record/RecordEvent.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/concurrency/Clock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::kit {
namespace {

// A size is named when both sides are less than 3 mm from a known paper, in either orientation,
// but the label gives the measured size, rounded: 595 / 72 * 25.4 = 209.9, so 210. A sheet of 212
// by 299 is 2 mm off on both sides and reads A4 with its own numbers.
TEST(PaperLabelTest, NamesThePaperWithinThreeMillimetresEitherWayRound)
{
    struct Case {
        graphics::Size points;
        std::optional<std::string> want;
    };
    // Turns millimetres into points, 72 to 25.4 mm, so that the rows at the edge of the tolerance
    // can be written in the unit it is measured in.
    const auto mm = [](double w, double h) { return graphics::Size{w / 25.4 * 72, h / 25.4 * 72}; };
    const Case cases[] = {
        {{595, 842}, "A4 \u00b7 210 \u00d7 297 MM"},
        {{842, 595}, "A4 \u00b7 297 \u00d7 210 MM"},
        {{612, 792}, "LETTER \u00b7 216 \u00d7 279 MM"},
        {{792, 612}, "LETTER \u00b7 279 \u00d7 216 MM"},
        {{612, 1008}, "LEGAL \u00b7 216 \u00d7 356 MM"},
        {{522, 756}, "EXECUTIVE \u00b7 184 \u00d7 267 MM"},
        {{288, 432}, "102 \u00d7 152 MM"},  // 4 × 6 in is never named
        {{1191, 1684}, "420 \u00d7 594 MM"},  // A2 is not among the sizes
        {mm(213, 297), "213 \u00d7 297 MM"},  // exactly 3 mm off is no match
        {mm(212, 299), "A4 \u00b7 212 \u00d7 299 MM"},
        {{std::numeric_limits<double>::infinity(), 100}, std::nullopt},
        {{std::nan(""), 100}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.points.width) + " x " + std::to_string(c.points.height));
        EXPECT_EQ(makePaperLabel(c.points), c.want);
    }
}

TEST(CornerFoldTest, IsTheUpperRightHalfOfItsRectangle)
{
    const auto points = cornerFoldPath({0, 0, 20, 20});
    EXPECT_EQ(points[0], (graphics::Point{0, 0}));
    EXPECT_EQ(points[1], (graphics::Point{20, 0}));
    EXPECT_EQ(points[2], (graphics::Point{20, 20}));
}

// Answers as told and keeps what it was asked.
class FakeMail final : public MailHandoff {
public:
    bool canSendMail() override { return canSend; }
    Outcome compose(const std::string& subject, const std::filesystem::path& attachment) override
    {
        // Kept whatever the outcome, so the size of the list tells how often compose() was
        // reached.
        messages.emplace_back(subject, attachment);
        return outcome;
    }
    bool canSend = true;
    Outcome outcome = Outcome::attached;
    std::vector<std::pair<std::string, std::filesystem::path>> messages;
};

class ArrivalScreenTest : public storage::test::LibraryTest {
protected:
    // The callbacks count on the fixture and the services point to its members, so a screen must
    // not outlive the fixture; the tests keep theirs in a local.
    std::unique_ptr<ArrivalScreen> make(const storage::StoredDocument& document, int live = 0)
    {
        return std::make_unique<ArrivalScreen>(
            document, live, [this] { ++closes; },
            ArrivalScreen::Services{store, engine, &router, &mail, &clock, [this] { ++reviews; }, {}});
    }
    // Writes a PDF and looks it up again, so the test gets the record as the store lists it. A
    // path that is not listed gives an empty record.
    storage::StoredDocument stored(const std::string& relativePath, int pages)
    {
        addPdf(relativePath, pages);
        for (const auto& document : wait(store.documents("")))
            if (document.relativePath == relativePath)
                return document;
        return {};
    }
    // Runs the main executor's queue dry three times, so that work queued between two passes still
    // gets its turn. It does not move the virtual clock: a delay under way stays so.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            concurrency::MainExecutor::shared().runUntilIdle();
    }

    pdf::PDFEngine engine{[this](const std::string& n, const std::string& e) { return files.temporaryURL(n, e); }};
    concurrency::VirtualClock clock;
    navigation::ToolRouter router{[](const record::RecordEvent&) {}, &clock};
    FakeMail mail;
    int closes = 0;
    int reviews = 0;
};

TEST_F(ArrivalScreenTest, ShowsTheFirstPageItsFactsAndItsPaper)
{
    struct Case {
        int pages;
        int sheets;
        const char* facts;
    };
    // One page has no sheet behind it, two have one and five have two, so the number is not simply
    // the pages less one. The facts are compared only up to the separator after the page count.
    for (const Case c : {Case{1, 0, "1 PAGE"}, Case{2, 1, "2 PAGES"}, Case{5, 2, "5 PAGES"}}) {
        SCOPED_TRACE(c.pages);
        const auto document = stored("Doc " + std::to_string(c.pages) + ".pdf", c.pages);
        const auto screen = make(document);
        EXPECT_EQ(screen->sheetsBehind(), c.sheets);
        EXPECT_TRUE(screen->factsLine().startsWith(QString::fromUtf8(c.facts) + QStringLiteral("  \u00b7  ")))
            << screen->factsLine().toStdString();
        wait(screen->loadPreview());
        EXPECT_TRUE(screen->pageImage().startsWith(QStringLiteral("data:image/png;base64,")));
        ASSERT_TRUE(screen->paperLabel());
        EXPECT_FALSE(screen->paperLabel()->empty());
    }
    // This document was not added to the library and its page count is 0. The preview task still
    // has to finish, leaving image and paper label unset.
    auto nothing = app::test::document("Gone.pdf");
    nothing.pageCount = 0;
    const auto missing = make(nothing);
    EXPECT_EQ(missing->sheetsBehind(), 0);
    EXPECT_FALSE(missing->factsLine().contains(QStringLiteral("PAGE"))) << "pages that could not be counted go unnamed";
    EXPECT_FALSE(missing->factsLine().isEmpty()) << "the size stays";
    wait(missing->loadPreview());
    EXPECT_FALSE(missing->hasPageImage()) << "the grey placeholder stays";
    EXPECT_FALSE(missing->paperLabel());
}

TEST_F(ArrivalScreenTest, RenamesWithTheTrimmedNameAndIgnoresBlankOrUnchangedOnes)
{
    const auto document = stored("Scan.pdf", 1);
    const auto screen = make(document);
    QSignalSpy changed(screen.get(), &ArrivalScreen::documentChanged);
    // Trimmed, these are empty, the name it already has, and empty again: commitRename() has to
    // complete without changing the document.
    for (const char* ignored : {"   ", "Scan", "\t"}) {
        screen->setRenameText(QString::fromUtf8(ignored));
        wait(screen->commitRename());
    }
    EXPECT_EQ(changed.count(), 0);
    // The field still held other text from the loop; starting a rename fills it with the current
    // name.
    screen->startRename();
    EXPECT_EQ(screen->renameText(), QStringLiteral("Scan"));
    EXPECT_TRUE(screen->isRenaming());
    screen->setRenameText(QStringLiteral("  Report \t"));
    wait(screen->commitRename());
    EXPECT_EQ(screen->document().name, "Report");
    EXPECT_TRUE(std::filesystem::exists(documents() / "Report.pdf"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ArrivalScreenTest, TheTextTileRunsOneExtractionAndSaysWhenThereIsNone)
{
    const auto screen = make(stored("Blank.pdf", 1));
    QSignalSpy busy(screen.get(), &ArrivalScreen::extractingChanged);
    // The second tap comes before the main executor has run again, so it meets the first
    // extraction still under way and must not start another.
    screen->activate(ArrivalScreen::Tile::text);
    screen->activate(ArrivalScreen::Tile::text);
    // Extraction takes real time, so this waits up to 60 seconds for on and off. The settle()
    // after it lets a second extraction show up, which would push the count past 2.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return busy.count() >= 2 && !screen->isExtracting(); },
                                                             std::chrono::seconds(60)));
    settle();
    EXPECT_EQ(busy.count(), 2) << "one extraction: on, then off";
    EXPECT_EQ(screen->presented(), ArrivalScreen::TextSheet);
    EXPECT_EQ(screen->presentedText(), QStringLiteral("No text was found."));
    screen->dismissSheet();
    EXPECT_EQ(screen->presented(), ArrivalScreen::NoSheet);
    EXPECT_EQ(closes, 0);
}

TEST_F(ArrivalScreenTest, ANextToolOpensOnlyAfterTheScreenHasClosed)
{
    const auto document = stored("Scan.pdf", 1);
    const auto screen = make(document);
    // The tile asks to close at once and opens its tool 300 ms later on the virtual clock.
    // settle() has to run before the clock is advanced, so that the delay has begun; otherwise it
    // would be measured from the later time. After 299 ms nothing is open, and one more opens the
    // flow.
    screen->activate(ArrivalScreen::Tile::compress);
    EXPECT_EQ(closes, 1);
    settle();
    EXPECT_FALSE(router.flowKind()) << "nothing opens while the screen is going";
    clock.advance(std::chrono::milliseconds(299));
    settle();
    EXPECT_FALSE(router.flowKind());
    clock.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::compress);
    EXPECT_EQ(router.flowDocument(), document);

    // The same screen is used again, as closing was only counted. Signing ends in an editor
    // request rather than a tool flow.
    screen->activate(ArrivalScreen::Tile::sign);
    settle();
    clock.advance(std::chrono::milliseconds(300));
    settle();
    ASSERT_TRUE(router.editorRequest());
    EXPECT_EQ(router.editorRequest()->tool, navigation::EditorTool::signature);
    EXPECT_EQ(router.editorRequest()->document, document);
}

TEST_F(ArrivalScreenTest, TheReturnButtonClearsTheScanReturnThenReopensItsFlow)
{
    const auto document = stored("Scan.pdf", 1);
    const auto screen = make(document);
    EXPECT_FALSE(screen->showsReturn());
    QSignalSpy returnChanged(screen.get(), &ArrivalScreen::returnChanged);
    // The return is set on the router, not on the screen, which has to pass the change on through
    // its own signal.
    router.setScanReturn(navigation::ScanReturn::flow(navigation::ToolFlowKind::split));
    EXPECT_EQ(returnChanged.count(), 1);
    EXPECT_EQ(screen->returnTitle(), QStringLiteral("Continue to Extract Pages"));
    // The return is cleared before any queued work has run, while its flow opens only after the
    // same 300 ms, so the destination has to be read before the clearing.
    screen->continueAfterScan();
    EXPECT_FALSE(router.scanReturn());
    EXPECT_EQ(closes, 1);
    settle();
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::split);
    EXPECT_EQ(router.flowDocument(), document);
}

TEST_F(ArrivalScreenTest, MailHandsTheDocumentToTheMailProgramOrSaysItIsNotSetUp)
{
    const auto document = stored("Invoice.pdf", 1);
    const auto screen = make(document);
    screen->activate(ArrivalScreen::Tile::email);
    ASSERT_EQ(mail.messages.size(), 1u);
    EXPECT_EQ(mail.messages[0].first, "Invoice");
    EXPECT_EQ(mail.messages[0].second, documents() / "Invoice.pdf");
    EXPECT_EQ(screen->mailOutcome(), QStringLiteral("attached"));
    EXPECT_FALSE(screen->mailUnavailable());
    EXPECT_EQ(closes, 0) << "the screen stays";

    // With no way to send, compose() is not reached: the list still holds just the first message.
    mail.canSend = false;
    screen->composeMail();
    EXPECT_TRUE(screen->mailUnavailable());
    EXPECT_EQ(mail.messages.size(), 1u);
}

TEST(DesktopMailHandoffTest, PassesEveryValueAsItsOwnArgumentAndAttachesOnlyWhereTaken)
{
    const auto folder = std::filesystem::temp_directory_path() / "quillo-mail-test";
    std::filesystem::create_directories(folder);
    // Both this name and the subject hold characters a shell would act on. They have to arrive
    // unchanged, each as one entry of the argument list.
    const auto file = folder / "Q3; rm -rf ~.pdf";
    storage::test::writeFile(file, "%PDF-1.4");

    struct Case {
        const char* client;
        MailHandoff::Outcome outcome;
        int launches;
    };
    // For the first two clients one launch with the attachment is enough; for the other one, or
    // when none is known, a second launch opens the folder that holds the file.
    for (const Case c : {Case{"thunderbird.desktop", MailHandoff::Outcome::attached, 1},
                         Case{"org.gnome.Evolution.desktop", MailHandoff::Outcome::attached, 1},
                         Case{"userapp-Firefox-ABC.desktop", MailHandoff::Outcome::folderOpened, 2},
                         Case{"", MailHandoff::Outcome::folderOpened, 2}}) {
        SCOPED_TRACE(c.client);
        std::vector<std::pair<QString, QStringList>> launched;
        DesktopMailHandoff mail(
            [&](const QString& program, const QStringList& arguments) {
                launched.emplace_back(program, arguments);
                return true;
            },
            [](const QString& program) { return QStringLiteral("/usr/bin/") + program; },
            [&] { return QString::fromLatin1(c.client); });
        EXPECT_TRUE(mail.canSendMail());
        EXPECT_EQ(mail.compose("$(reboot) \"Q3\"", file), c.outcome);
        ASSERT_EQ(launched.size(), static_cast<std::size_t>(c.launches));
        EXPECT_EQ(launched[0].first, QStringLiteral("/usr/bin/xdg-email"));
        QStringList want{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("$(reboot) \"Q3\"")};
        if (c.outcome == MailHandoff::Outcome::attached)
            want << QStringLiteral("--attach") << QString::fromStdString(file.string());
        EXPECT_EQ(launched[0].second, want);
        if (c.launches == 2) {
            EXPECT_EQ(launched[1].first, QStringLiteral("/usr/bin/xdg-open"));
            EXPECT_EQ(launched[1].second, QStringList{QString::fromStdString(folder.string())});
        }
    }

    // No program is found here, and that alone makes it fail: the launcher would have reported
    // success.
    DesktopMailHandoff none([](const QString&, const QStringList&) { return true; },
                            [](const QString&) { return QString(); }, [] { return QString(); });
    EXPECT_FALSE(none.canSendMail());
    EXPECT_EQ(none.compose("x", file), MailHandoff::Outcome::failed);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillo::kit
