/*
 * Checks that random identifiers are well-formed and do not repeat, and that parsing takes the
 * dashed 36-character form in either case and nothing else, with the text of a random identifier
 * parsed back to an equal value at the end.
 */
#include "platform/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

using namespace quillo::foundation;

TEST(Uuid, RandomIdentifiersAreVersionFourUpperCaseAndDistinct)
{
    // The 4 that opens the third group is the version, and 8, 9, A or B opening the fourth is the
    // variant, whose top two bits are 10. regex_match must cover the whole text, so no anchors are
    // needed.
    const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid uuid = Uuid::random();
        ASSERT_TRUE(std::regex_match(uuid.text(), canonical)) << uuid.text();
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

TEST(Uuid, ParsesTheCanonicalFormOnly)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;  // nullptr: refused
    };
    const Case cases[] = {
        {"upper case", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"lower case reads, writes upper", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"nil", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"too short", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", nullptr},
        {"too long", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", nullptr},
        {"dash moved", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", nullptr},
        {"no dashes", "E621E1F8C36C495A93FC0C247A3E6E5F", nullptr},
        {"not hex", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", nullptr},
        {"braces", "{E621E1F8-C36C-495A-93FC-0C247A3E6E}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto uuid = Uuid::parse(c.text);
        // A wrong verdict ends the test here, so uuid is read below only when a value was both
        // wanted and given.
        ASSERT_EQ(uuid.has_value(), c.want != nullptr);
        if (uuid) {
            EXPECT_EQ(uuid->text(), c.want);
        }
    }
    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::parse(random.text()), random);
}
