/*
 * Checks how link text becomes a DeepLink value. A table pairs URLs with the link that
 * DeepLink::parse must give, or with nullopt where the text must be refused. Another test cuts one
 * valid link at each byte and parses the pieces, and two smaller ones check the query lookup and
 * the inbox action words on their own. The tests share no state, so they can run in any order.
 */
#include "quillo/navigation/DeepLink.h"

#include <gtest/gtest.h>

namespace quillo::navigation {
namespace {

using capture::CaptureMode;
using Action = DeepLink::InboxAction;

TEST(DeepLinkTest, ParsesTheGrammarOfEachHost)
{
    struct Case {
        const char* name;
        const char* url;
        // An expected nullopt means the text is refused outright, which differs from falling back
        // to a default link.
        std::optional<DeepLink> want;
    };
    // The hosts treat a bad query differently. Scan, import and inbox fall back to a default, so
    // mode=IDCARD still opens the plain scan. Flow, tool and edit refuse a name they do not know,
    // and open needs doc to be there but accepts it empty.
    const Case cases[] = {
        {"scan without a mode is the plain scan", "quillo://scan", DeepLink::scan(CaptureMode::scan)},
        {"scan with a known mode", "quillo://scan?mode=idCard", DeepLink::scan(CaptureMode::idCard)},
        {"modes are case-sensitive and fall back to scan", "quillo://scan?mode=IDCARD",
         DeepLink::scan(CaptureMode::scan)},
        {"the first mode item decides even without a value", "quillo://scan?mode&mode=idCard",
         DeepLink::scan(CaptureMode::scan)},
        {"import without a kind is files", "quillo://import", DeepLink::importFiles()},
        {"import of images", "quillo://import?kind=images", DeepLink::importImages()},
        {"kinds are case-sensitive", "quillo://import?kind=Images", DeepLink::importFiles()},
        {"flow needs a name", "quillo://flow", std::nullopt},
        {"flow with a kind", "quillo://flow?name=compress", DeepLink::flow(ToolFlowKind::compress)},
        {"flow names are exact", "quillo://flow?name=toPowerpoint", std::nullopt},
        {"files ignores its query", "quillo://files?x=1", DeepLink::files()},
        {"inbox without an action imports", "quillo://inbox", DeepLink::inbox(Action::importOnly)},
        {"inbox import", "quillo://inbox?action=import", DeepLink::inbox(Action::importOnly)},
        {"inbox with an unknown action imports", "quillo://inbox?action=shred", DeepLink::inbox(Action::importOnly)},
        {"inbox fill", "quillo://inbox?action=fill", DeepLink::inbox(Action::fill)},
        {"open with an empty doc", "quillo://open?doc=", DeepLink::open("")},
        {"open without doc", "quillo://open", std::nullopt},
        {"escaped slashes arrive plain", "quillo://open?doc=Work%2FScan%202.pdf", DeepLink::open("Work/Scan 2.pdf")},
        {"tool with a known tool", "quillo://tool?name=signature", DeepLink::tool(EditorTool::signature)},
        {"tool names are exact", "quillo://tool?name=signatures", std::nullopt},
        {"edit with only doc", "quillo://edit?doc=a.pdf", std::nullopt},
        {"edit with only tool", "quillo://edit?tool=markup", std::nullopt},
        {"edit with both", "quillo://edit?doc=a.pdf&tool=markup", DeepLink::edit("a.pdf", EditorTool::markup)},
        {"edit with an unknown tool", "quillo://edit?doc=a.pdf&tool=pen", std::nullopt},
        {"hosts are case-sensitive", "quillo://SCAN", std::nullopt},
        {"a percent-escaped host is compared as written", "quillo://sc%61n", std::nullopt},
        {"path and fragment are ignored", "quillo://scan/any/path#any", DeepLink::scan(CaptureMode::scan)},
        {"user and port are ignored", "quillo://me@files:99", DeepLink::files()},
        {"another scheme", "https://scan", std::nullopt},
        {"the scheme is case-sensitive", "Quillo://scan", std::nullopt},
        {"no host", "quillo:scan", std::nullopt},
        {"an empty host", "quillo:///scan", std::nullopt},
        {"no scheme", "scan?mode=idCard", std::nullopt},
        {"text that forms no URL", "quillo://open?doc=a b.pdf", std::nullopt},
        {"a malformed escape leaves no query", "quillo://open?doc=%zz", std::nullopt},
        {"an escape cut short leaves no query", "quillo://flow?name=compress%2", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeepLink::parse(c.url), c.want) << c.url;
    }
}

TEST(DeepLinkTest, ParsesEveryPrefixOfALinkWithoutReadingPastIt)
{
    // Cut at every byte, for the address sanitiser: no prefix may over-read,
    // and none but the whole link is the edit link.
    const std::string url = "quillo://edit?doc=Work%2Fa.pdf&tool=markup";
    // The loop stops one byte short of the full link, which is left to the check after it. Length
    // 0 gives empty text, and the longest prefix ends in "tool=marku", which must not pass as
    // markup.
    for (std::size_t length = 0; length < url.size(); ++length) {
        // The prefix is copied into a string of its own. A view into url would have the rest of
        // the link right behind the cut, where an over-read would go unnoticed.
        const std::string prefix = url.substr(0, length);
        const auto link = DeepLink::parse(prefix);
        if (link) {
            // A prefix may parse as some other kind without failing the test; only an edit link is
            // ruled out.
            EXPECT_NE(link->kind(), DeepLink::Kind::edit) << prefix;
        }
    }
    EXPECT_EQ(DeepLink::parse(url), DeepLink::edit("Work/a.pdf", EditorTool::markup));
}

TEST(DeepLinkTest, QueryValueTakesTheFirstItemOfThatName)
{
    using Item = DeepLink::QueryItem;
    // The items hold a name given twice, first without a value, then a name with an empty value
    // and one that differs from it only in case.
    const std::vector<Item> items{{"a", std::nullopt}, {"a", "2"}, {"b", ""}, {"B", "x"}};
    // The search stops at the first "a" although it has no value, so the later "2" is not used.
    // The result is the same nullopt that the absent name "c" gives.
    EXPECT_EQ(DeepLink::queryValue("a", items), std::nullopt);
    EXPECT_EQ(DeepLink::queryValue("b", items), std::optional<std::string>(""));
    EXPECT_EQ(DeepLink::queryValue("B", items), std::optional<std::string>("x"));
    EXPECT_EQ(DeepLink::queryValue("c", items), std::nullopt);
}

TEST(DeepLinkTest, InboxWordsAreExactlyTheNine)
{
    const char* words[] = {"import", "edit", "sign", "markup", "watermark", "compress", "combine", "split", "fill"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        const auto action = inboxActionFromRawValue(word);
        // Stops the test on an unknown word, because the next check dereferences the action.
        ASSERT_TRUE(action);
        EXPECT_EQ(rawValue(*action), word);
    }
    EXPECT_EQ(inboxActionFromRawValue("Sign"), std::nullopt);
    // The enumerator is called importOnly but its word is "import", so the enumerator's own name
    // must not be accepted.
    EXPECT_EQ(inboxActionFromRawValue("importOnly"), std::nullopt);
}

}  // namespace
}  // namespace quillo::navigation
