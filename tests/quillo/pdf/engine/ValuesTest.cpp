/*
 * Table tests for two small values: text that turns into nothing when blank, and a document's
 * permission set. Permissions are checked in both directions, since writing adds the rights that a
 * granted one implies while reading takes the bits as they are. The set operations at the end work
 * on the raw value, which is not the written one: raw 0x9C is written as 0xFC.
 */
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/TextHelpers.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

TEST(NilIfBlankTest, keepsTextUntrimmedAndDropsBlanks)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> want;
    };
    // Blank covers Unicode spaces as well as ASCII ones, and nullopt is a different result from an
    // empty string. Text with a visible character comes back whole, outer spaces included.
    const Case cases[] = {
        {"word", "Report", "Report"},
        {"spaces around a word stay", "  Report \n", "  Report \n"},
        {"empty", "", std::nullopt},
        {"spaces and newlines", " \t\r\n  ", std::nullopt},
        {"no-break and ideographic spaces", "\u00A0\u3000\u2003", std::nullopt},
        {"line separator", "\u2028", std::nullopt},
        {"Arabic", " مرحبا ", " مرحبا "},
        {"a dot", ".", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nilIfBlank(c.text), c.want);
    }
}

TEST(DocumentPermissionsTest, grantsAndReadsBackAsTheTableSays)
{
    using P = DocumentPermissions;
    struct Case {
        const char* name;
        DocumentPermissions permissions;
        std::uint32_t written;
    };
    const Case cases[] = {
        {"copying also allows accessibility", {P::copying}, 0x30},
        {"changes also allow comments and forms", {P::documentChanges}, 0xC4},
        {"nothing", {}, 0},
        {"everything", {P::lowQualityPrinting, P::highQualityPrinting, P::copying, P::documentChanges, P::assembly,
                        P::commenting, P::formFilling, P::accessibility}, 0xFF},
        {"printing off, copying and page changes on", DocumentPermissions(0x9C), 0xFC},
        {"all the flow allows", DocumentPermissions(0x9F), 0xFF},
        {"commenting also allows forms", {P::commenting}, 0xC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.permissions.accessPermissions(), c.written);
    }
    // Reading adds no implied rights: 0x04 gives documentChanges alone, though writing
    // documentChanges gives 0xC4.
    EXPECT_EQ(P::fromAccessPermissions(0x30), (DocumentPermissions{P::copying, P::accessibility}));
    EXPECT_EQ(P::fromAccessPermissions(0xFF).rawValue, 0xFF);
    EXPECT_EQ(P::fromAccessPermissions(0).rawValue, 0);
    EXPECT_EQ(P::fromAccessPermissions(0x04), DocumentPermissions{P::documentChanges});
    EXPECT_TRUE(DocumentPermissions(0x9C).contains(P::copying));
    EXPECT_FALSE(DocumentPermissions(0x9C).contains(P::lowQualityPrinting));
    EXPECT_EQ(DocumentPermissions{P::copying}.unionWith({P::assembly}).rawValue, 0x14);
    // 0x9C is 1001 1100 in binary, and keeping its low four bits leaves 1100, which is 0x0C.
    EXPECT_EQ(DocumentPermissions(0x9C).intersection(DocumentPermissions(0x0F)).rawValue, 0x0C);
}

}  // namespace
}  // namespace quillo::pdf
