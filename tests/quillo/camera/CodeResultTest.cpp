/*
 * Checks how a scanned code's text is sorted into a kind and what the result screen then does with
 * it. One table of payloads drives the classifier directly, and a few of its rows also make the
 * trip through a printed code and back. The model tests replace the shared feedback hooks with
 * recorders, so opening, copying and haptics become vectors to compare. Those hooks are
 * process-wide, so the fixture resets them after each test.
 */
#include "quillo/camera/CodeClassifier.h"
#include "quillo/camera/CodeResultModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/navigation/ScanPreferences.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::camera {
namespace {

using Kind = CodeContent::Kind;
using quillo::test::runTool;

// One payload and the full content expected from it: the kind, the value and, for networks, the
// password.
struct Case {
    const char* name;
    const char* payload;
    CodeContent want;
};

// PrintedCodesClassifyAsTheirPayload picks rows by index (0, 4, 9, 14 and 16), so add new rows at
// the end or update those indices. Text rows expect an empty value. An empty network password is
// expected as no password at all, which is what later hides the copy button.
const Case kCodes[] = {
    {"wifi in any order and case", "wIfI:T:WPA;P:s3cret;S:Harbour Net;;", {Kind::wifi, "Harbour Net", "s3cret"}},
    {"wifi without password", "WIFI:S:Cafe;T:nopass;;", {Kind::wifi, "Cafe", std::nullopt}},
    {"wifi with empty password", "WIFI:S:Cafe;P:;;", {Kind::wifi, "Cafe", std::nullopt}},
    {"wifi without network name", "WIFI:P:x;;", {Kind::wifi, "", "x"}},
    {"escaped semicolon, comma, colon, quote and backslash kept in the password",
     R"(WIFI:S:Home;P:a\;b\,c\:d\"e\\f;;)", {Kind::wifi, "Home", R"(a;b,c:d"e\f)"}},
    {"colon in the network name", "WIFI:S:Floor:3;;", {Kind::wifi, "Floor:3", std::nullopt}},
    {"blank before a key ignores the field", "WIFI: S:Lobby;P: two words ;;", {Kind::wifi, "", " two words "}},
    {"phone keeps its characters", "TEL:+1 (555) 010-9999", {Kind::phone, "+1 (555) 010-9999", std::nullopt}},
    {"bare number is text", "5550109999", {Kind::text, "", std::nullopt}},
    {"mailto keeps its query", "mailto:ana@example.org?subject=Hi", {Kind::email, "ana@example.org?subject=Hi", std::nullopt}},
    {"bare address", "  ana@example.org \n", {Kind::email, "ana@example.org", std::nullopt}},
    {"address with a space is text", "ana @example.org", {Kind::text, "", std::nullopt}},
    {"vcard", "BEGIN:VCARD\nFN:Ana\nEND:VCARD", {Kind::contact, "", std::nullopt}},
    {"mecard", "MeCard:N:Ana;;", {Kind::contact, "", std::nullopt}},
    {"https link", "https://example.org/a?b=c", {Kind::link, "https://example.org/a?b=c", std::nullopt}},
    {"http link with user and port", "HTTP://u@example.org:8080/", {Kind::link, "HTTP://u@example.org:8080/", std::nullopt}},
    {"our own scheme is text", "quillo://flow?name=compress", {Kind::text, "", std::nullopt}},
    {"a file link is text", "file:///etc/passwd", {Kind::text, "", std::nullopt}},
    {"javascript is text", "javascript://example.org/%0Aalert(1)", {Kind::text, "", std::nullopt}},
    {"scheme without host", "geo:52.5,13.4", {Kind::text, "", std::nullopt}},
    {"sms with an at sign and no space is an address", "sms:ana@example.org", {Kind::email, "sms:ana@example.org", std::nullopt}},
    {"address without scheme is text", "www.example.org", {Kind::text, "", std::nullopt}},
    {"link with a blank is not a link", "https://example.org/a b", {Kind::text, "", std::nullopt}},
    {"http without host", "http:///path", {Kind::text, "", std::nullopt}},
};

TEST(CodeClassifierTest, EachPayloadHasOneKind)
{
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyCode(c.payload), c.want);
    }
    // The query is cut at the question mark, so an attach parameter in a scanned code does not
    // reach the mail program.
    EXPECT_EQ(mailAddress("ana@example.org?attach=/home/ana/.ssh/id_rsa"), "ana@example.org");
}

// Codes written by qrencode and read back by zbarimg, as the camera would read them.
TEST(CodeClassifierTest, PrintedCodesClassifyAsTheirPayload)
{
    quillo::test::TestHome home;
    // These rows cover a network, escaped characters, a mail link, a web link and a scheme that is
    // treated as text.
    for (const auto* c : {&kCodes[0], &kCodes[4], &kCodes[9], &kCodes[14], &kCodes[16]}) {
        SCOPED_TRACE(c->name);
        const auto png = (home.path() / "code.png").string();
        ASSERT_EQ(runTool({"qrencode", "-o", png, "-s", "6", c->payload}).exitCode, 0);
        // Its complaints about a missing system bus go to standard error, kept apart from the payload.
        const auto read = runTool({"sh", "-c", "zbarimg --quiet --raw -Sbinary \"$0\" 2>/dev/null", png});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        std::string payload = read.output;
        // zbarimg ends its output with one newline. Just that one is removed, so a newline
        // belonging to the payload would still show up in the comparison.
        if (!payload.empty() && payload.back() == '\n')
            payload.pop_back();
        EXPECT_EQ(payload, c->payload);
        EXPECT_EQ(classifyCode(payload), c->want);
    }
}

// Records what the model copies, opens and plays instead of letting it reach the desktop.
class CodeResultModelTest : public quillo::test::HomeTest {
protected:
    void SetUp() override
    {
        auto& feedback = CaptureFeedback::shared();
        feedback.copyText = [this](const std::string& text) { copied.push_back(text); };
        feedback.openURL = [this](const std::string& url) { opened.push_back(url); };
        feedback.haptics = [this](Haptic h) { haptics.push_back(h); };
        // Reads the setting at each call, so a test can switch haptics off halfway through.
        feedback.hapticsAllowed = [this] { return navigation::HapticSettings::isEnabled(defaults); };
    }
    // The hooks capture this fixture and must not outlive it.
    void TearDown() override { CaptureFeedback::shared() = {}; }

    std::vector<std::string> copied, opened;
    std::vector<Haptic> haptics;
    foundation::UserDefaults defaults{home() / "defaults.json"};
};

// For each kind, compares the button's title with what pressing it hands over. The mail row shows
// the difference: the title keeps the whole query, while the opened link ends after the address.
// Kinds without a button expect an empty title, and performing their action does nothing.
TEST_F(CodeResultModelTest, ActionsOpenOnlyWhatIsSafeToHandOver)
{
    struct Action {
        const char* payload;
        const char* title;
        std::vector<std::string> opened;
        std::vector<std::string> copied;
    } const actions[] = {
        {"https://example.org", "Open link", {"https://example.org"}, {}},
        {"tel:+15550109999", "Call +15550109999", {"tel:+15550109999"}, {}},
        {"mailto:ana@example.org?subject=Hi&attach=/etc/passwd", "Email ana@example.org?subject=Hi&attach=/etc/passwd",
         {"mailto:ana@example.org"}, {}},
        {"WIFI:S:Home;P:pa\\;ss;;", "Copy password", {}, {"pa;ss"}},
        {"quillo://flow?name=compress", "", {}, {}},
        {"BEGIN:VCARD", "", {}, {}},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.payload);
        // The recorders belong to the fixture and would otherwise carry over from the previous
        // row.
        opened.clear();
        copied.clear();
        CodeResultModel model(a.payload, "org.iso.QRCode", {});
        EXPECT_EQ(model.actionTitle().toStdString(), a.title);
        model.performAction();
        EXPECT_EQ(opened, a.opened);
        EXPECT_EQ(copied, a.copied);
    }
}

TEST_F(CodeResultModelTest, CopyingShowsCopiedAndFinishingCleansUpFirst)
{
    std::vector<std::string> order;
    // The surrounding blanks are there to show that classification trims the payload while copying
    // hands over the original text.
    CodeResultModel model("  WIFI:S:Home;;  ", "qr", [&] { order.push_back("dismiss"); });
    QObject::connect(&model, &CodeResultModel::closed, [&] { order.push_back("closed"); });
    EXPECT_EQ(model.symbologyText(), "QR");
    EXPECT_EQ(model.networkLine(), "Network: Home");
    EXPECT_TRUE(model.actionTitle().isEmpty());  // no password, no button
    EXPECT_EQ(model.copyTitle(), "Copy");
    QSignalSpy copiedSpy(&model, &CodeResultModel::didCopyChanged);
    model.copyPayload();
    model.copyPayload();
    EXPECT_EQ(copied, (std::vector<std::string>{"  WIFI:S:Home;;  ", "  WIFI:S:Home;;  "}));  // untrimmed
    // The second copy finds the flag already set, so the text is copied again without another
    // change signal.
    EXPECT_EQ(copiedSpy.count(), 1);
    EXPECT_EQ(model.copyTitle(), "Copied");
    EXPECT_EQ(haptics.size(), 2u);  // the setting was never written: haptics play

    defaults.set(navigation::HapticSettings::kKey, false);
    model.copyPayload();
    // The third copy adds no haptic, so the count stays at the two from before the setting was
    // stored as false.
    EXPECT_EQ(haptics.size(), 2u);

    // The dismiss callback has to run before closed is emitted, so that cleaning up is finished
    // when the screen goes away.
    model.finish();
    EXPECT_EQ(order, (std::vector<std::string>{"dismiss", "closed"}));
}

}  // namespace
}  // namespace quillo::camera
