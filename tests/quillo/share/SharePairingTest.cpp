/*
 * Checks how a browser is paired: a fresh pairing carries a six-digit code and random tokens,
 * verify() accepts the code within limits of time and attempts, and admits() then lets the session
 * token in until expiry. rotate() replaces the tokens and ends the paired state. Times are passed
 * in as arguments, so expiry is tested without waiting.
 */
#include "quillo/share/SharePairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quillo::share {
namespace {

using namespace std::chrono_literals;
// A fixed start: the times below are offsets from it and do not depend on the clock of the
// machine.
const SharePairing::TimePoint kStart{std::chrono::seconds(1767225600)};

// Replaces only the random code, so typed codes match or miss predictably; the tokens stay random.
SharePairing pairingWithCode(const std::string& code)
{
    SharePairing pairing = SharePairing::fresh(kStart);
    pairing.code = code;
    return pairing;
}

TEST(SharePairingTest, FreshPairingHasCodeTokenAndExpiry)
{
    std::set<std::string> tokens;
    for (int i = 0; i < 50; ++i) {
        const SharePairing pairing = SharePairing::fresh(kStart);
        ASSERT_EQ(pairing.code.size(), 6u);
        EXPECT_TRUE(std::all_of(pairing.code.begin(), pairing.code.end(), [](char c) { return c >= '0' && c <= '9'; }));
        for (const std::string* token : {&pairing.sessionToken, &pairing.formToken, &pairing.requestToken}) {
            // 43 characters of this alphabet is the length of 32 bytes in base64url without
            // padding: 256 bits at 6 a character, rounded up.
            ASSERT_EQ(token->size(), 43u);
            EXPECT_EQ(token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                      std::string::npos);
            tokens.insert(*token);
        }
        EXPECT_EQ(pairing.expiry, kStart + 1800s);
        EXPECT_FALSE(pairing.isPaired);
    }
    // 50 pairings with 3 tokens each make 150; one repeated token would make the set smaller.
    EXPECT_EQ(tokens.size(), 150u) << "every token of every pairing is its own";
    EXPECT_EQ(SharePairing::fresh(kStart).sessionCookie().find("quillo_session="), 0u);
}

TEST(SharePairingTest, DigitsAreUniform)
{
    // The standard deviation of one count is the square root of 20000 × 0.1 × 0.9, about 42.4, so
    // six of them are about 255, rounded up to 260.
    const std::string digits = SharePairing::randomDigits(20000);
    std::array<int, 10> counts{};
    for (char c : digits)
        ++counts[static_cast<std::size_t>(c - '0')];
    for (int count : counts)  // 2000 expected; six standard deviations either side
        EXPECT_NEAR(count, 2000, 260);
}

TEST(SharePairingTest, VerifyTable)
{
    // The steps of a case share one pairing, so failures add up; failedAfter is the total after
    // the step.
    struct Step {
        std::string typed;
        std::chrono::seconds at;
        bool accepted;
        int failedAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A code of the wrong length counts as a failed attempt, but one typed at or after expiry does
    // not. Success leaves the count as it is, at 3 after three misses. After five misses even the
    // right code is refused, and the count stays at 5.
    const Case cases[] = {
        {"space_between_groups", {{"123 456", 0s, true, 0}}},
        {"dash_between_groups", {{"123-456", 0s, true, 0}}},
        {"five_and_seven_digits_count", {{"12345", 0s, false, 1}, {"1234567", 0s, false, 2}}},
        {"non_ascii_numeral_does_not_match", {{"١٢٣٤٥٦", 0s, false, 1}}},
        {"after_expiry_not_counted", {{"123456", 1800s, false, 0}}},
        {"right_code_after_three_wrong", {{"1", 0s, false, 1}, {"2", 0s, false, 2}, {"3", 0s, false, 3},
                                          {"123456", 0s, true, 3}}},
        {"limit_of_five", {{"1", 0s, false, 1}, {"1", 0s, false, 2}, {"1", 0s, false, 3}, {"1", 0s, false, 4},
                           {"1", 0s, false, 5}, {"123456", 0s, false, 5}}},
        // The code is spent once accepted: a second browser cannot join with it.
        {"accepted_code_is_spent", {{"123456", 0s, true, 0}, {"123456", 10s, false, 0}}},
    };
    for (const Case& c : cases) {
        SharePairing pairing = pairingWithCode("123456");
        for (const Step& step : c.steps) {
            EXPECT_EQ(pairing.verify(step.typed, kStart + step.at), step.accepted) << c.name << " " << step.typed;
            EXPECT_EQ(pairing.failedAttempts, step.failedAfter) << c.name;
        }
    }
}

TEST(SharePairingTest, AdmitsOnlyThePairedTokenBeforeExpiry)
{
    SharePairing pairing = pairingWithCode("123456");
    // A copy, because rotate() gives the pairing a new token and the old one is still needed to
    // show that it is refused.
    std::string token = pairing.sessionToken;
    EXPECT_FALSE(pairing.admits(&token, kStart)) << "not paired yet";
    ASSERT_TRUE(pairing.verify("123456", kStart));
    EXPECT_TRUE(pairing.admits(&token, kStart + 1799s));
    // The expiry moment itself is already outside: 1799 seconds pass, 1800 do not.
    EXPECT_FALSE(pairing.admits(&token, kStart + 1800s));
    EXPECT_FALSE(pairing.admits(nullptr, kStart));
    const std::string empty;
    EXPECT_FALSE(pairing.admits(&empty, kStart));

    // Rotation must not lengthen the session, so the expiry is compared before and after.
    const auto expiry = pairing.expiry;
    pairing.rotate();
    EXPECT_FALSE(pairing.admits(&token, kStart)) << "rotation makes old cookies worthless";
    EXPECT_EQ(pairing.expiry, expiry);
    EXPECT_FALSE(pairing.isPaired);
    EXPECT_NE(pairing.sessionToken, token);
    const SharePairing before = pairing;
    pairing.rotate();
    EXPECT_NE(pairing.formToken, before.formToken) << "a code page of the old session cannot post";
    EXPECT_NE(pairing.requestToken, before.requestToken) << "a dashboard of the old session cannot post";
}

// Covers the result for equal, differing, longer and empty input; the time taken is not measured.
TEST(SharePairingTest, ConstantTimeEqualCompares)
{
    EXPECT_TRUE(constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(constantTimeEqual("abc", "abd"));
    EXPECT_FALSE(constantTimeEqual("abc", "abcd"));
    EXPECT_FALSE(constantTimeEqual("", "a"));
    EXPECT_TRUE(constantTimeEqual("", ""));
}

}  // namespace
}  // namespace quillo::share
