/*
 * Runs percentDecoded over a table of texts. A well-formed escape becomes one byte, whether or not
 * the result is valid UTF-8, and a single broken escape makes the whole result nullopt.
 */
#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using quillo::foundation::percentDecoded;

namespace {

struct DecodeCase {
    const char* name;
    std::string text;
    std::optional<std::string> want;
};

}  // namespace

TEST(PercentEncoding, DecodesEscapesAndRefusesBrokenOnes)
{
    // The NUL case passes the length 3, as a string built from the bare literal would end at the
    // NUL. A plus sign stays a plus.
    const DecodeCase cases[] = {
        {"plain text stays", "a+b c", "a+b c"},
        {"both cases of hex", "%2f%2F%41", "//A"},
        {"a NUL byte is a byte", "a%00b", std::string("a\0b", 3)},
        {"UTF-8 is not checked", "%FF", "\xFF"},
        {"an escape at the very end", "x%41", "xA"},
        {"cut after the percent", "x%", std::nullopt},
        {"cut after one digit", "x%4", std::nullopt},
        {"not hexadecimal", "%G1", std::nullopt},
        {"a percent escaped", "%25", "%"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percentDecoded(c.text), c.want);
    }
}
