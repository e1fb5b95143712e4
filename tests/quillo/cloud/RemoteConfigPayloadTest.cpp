/*
 * Checks the signed configuration payload: the text a signature is computed over, the verification
 * of that signature, and the readers for hex, dates and JSON that feed it. Signatures come from
 * the openssl command run over the output of signingString, so verify is measured against a
 * separate implementation of the same algorithm. Tables of cases change one thing at a time from a
 * valid base, which ties each refusal to a single cause. The last test takes a payload through
 * JSON and back, alone and inside the cached record.
 */
#include "quillo/cloud/RemoteConfigPayload.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::cloud {
namespace {

using foundation::Json;
using namespace std::chrono_literals;

// Given as text both to openssl's -hmac option and to verify, so the two sides key with the same
// bytes.
const std::string kKey = "k3Y-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";

class PayloadTest : public test::HomeTest {
protected:
    // The signature as the outside tool computes it over the text.
    std::string opensslSignature(const std::string& text)
    {
        // The text goes through a file so that its line feeds reach openssl byte for byte. With -r
        // the digest comes first on the output line, and SHA-256's 32 bytes make 64 hex digits,
        // which is what the cut keeps.
        const auto file = home() / "signed.txt";
        foundation::files::writeFileAtomically(file, text);
        const auto result = test::runTool({"openssl", "dgst", "-sha256", "-r", "-hmac", kKey, file.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output.substr(0, 64);
    }
};

// A payload with every optional banner text filled in, so that each value of the signed text can
// be altered or removed by a test and the difference shows.
Payload bannerPayload()
{
    Payload payload{12, "2026-03-01T08:00:00Z", "2026-03-01T08:00:05Z", 21600, std::nullopt};
    payload.banner = Banner{true, "https://cdn.example/b.png", "Spring", "Scan more", "deeplink", "quillo://flow?name=compress",
                            "2026-03-01T00:00:00Z", "2026-04-01T00:00:00Z"};
    return payload;
}

TEST_F(PayloadTest, CanonicalTextHasElevenLines)
{
    // Ten line feeds separate eleven values, with none after the last. A missing banner still
    // takes its eight places: 0 for enabled, "none" for the action type and six empty lines. The
    // server time "now" does not appear.
    const Payload plain{12, "issued", "now", 21600, std::nullopt};
    EXPECT_EQ(signingString(plain), "12\nissued\n21600\n0\n\n\n\nnone\n\n\n");

    Payload negative = plain;
    negative.version = -3;
    EXPECT_EQ(signingString(negative).substr(0, 3), "-3\n");

    EXPECT_EQ(signingString(bannerPayload()),
              "12\n2026-03-01T08:00:00Z\n21600\n1\nhttps://cdn.example/b.png\nSpring\nScan more\ndeeplink\n"
              "quillo://flow?name=compress\n2026-03-01T00:00:00Z\n2026-04-01T00:00:00Z");

    // Texts go in unescaped and untrimmed.
    Payload raw = plain;
    // The line feed inside the title is kept, so this text has eleven line feeds instead of ten,
    // and the blanks at both ends of the title remain.
    raw.banner = Banner{false, std::nullopt, " a\nb ", std::nullopt, "none", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(signingString(raw), "12\nissued\n21600\n0\n\n a\nb \n\nnone\n\n\n");
}

// The members of each pair are different values that produce the same signed text, so a signature
// made for one also verifies the other. Writing an absent text in any other way than as an empty
// line would change what existing signatures cover.
TEST_F(PayloadTest, TextsThatShareOneSignature)
{
    const Payload none{7, "i", "t", 60, std::nullopt};
    Payload disabled = none;
    disabled.banner = Banner{};
    EXPECT_EQ(signingString(none), signingString(disabled)) << "no banner and an empty disabled banner";

    Payload absent = bannerPayload();
    absent.banner->title.reset();
    absent.banner->subtitle.reset();
    Payload empty = bannerPayload();
    empty.banner->title = "";
    empty.banner->subtitle = "";
    EXPECT_EQ(signingString(absent), signingString(empty)) << "absent and empty optional texts";
}

TEST_F(PayloadTest, VerifiesWhatTheOutsideToolSigned)
{
    const Payload payload = bannerPayload();
    const std::string signature = opensslSignature(signingString(payload));
    std::string upper = signature;
    // toupper is undefined for negative values other than EOF, and plain char may be signed, hence
    // the cast.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        std::string signature;
        bool valid;
    };
    // Several bad texts keep the full 64 characters so that length alone cannot refuse them: "+"
    // or a blank takes the place of one digit. Others are valid hex of the wrong size, 62 digits
    // for 31 bytes and 66 for 33. The last row swaps the final digit for 0, or for 1 if it was 0,
    // so it differs whatever the signature is.
    const Case cases[] = {
        {"lower case", signature, true},
        {"upper case", upper, true},
        {"odd digit count", signature.substr(1), false},
        {"trailing line feed", signature + "\n", false},
        {"a sign", "+" + signature.substr(1), false},
        {"a space", signature.substr(0, 63) + " ", false},
        {"empty", "", false},
        {"valid hex, 31 bytes", signature.substr(0, 62), false},
        {"valid hex, 33 bytes", signature + "00", false},
        {"one digit changed", signature.substr(0, 63) + (signature[63] == '0' ? "1" : "0"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verify(payload, c.signature, kKey), c.valid);
    }
    // The other key has the same length as the right one, so only its content differs.
    EXPECT_FALSE(verify(payload, signature, kKey.substr(1) + "x")) << "another key";
}

// One signature is made for the unchanged payload and then tried on copies that each differ in one
// value. The eleven signed values have a row each; server time is the one row that must still
// verify. A value added to the signed text needs its own row here.
TEST_F(PayloadTest, SignatureCoversEveryCanonicalValueButTheServerTime)
{
    const Payload base = bannerPayload();
    const std::string signature = opensslSignature(signingString(base));
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(Payload&);
        bool stillValid;
    };
    // The added blank after issued at shows that values are not trimmed, and resetting the
    // subtitle counts as a change because the base has a text there.
    const Case cases[] = {
        {"server time", [](Payload& p) { p.serverTime = "2030-01-01T00:00:00Z"; }, true},
        {"version", [](Payload& p) { p.version = 13; }, false},
        {"issued at", [](Payload& p) { p.issuedAt += " "; }, false},
        {"time to live", [](Payload& p) { p.ttlSeconds = 1; }, false},
        {"enabled", [](Payload& p) { p.banner->enabled = false; }, false},
        {"image", [](Payload& p) { p.banner->imageURL = "https://cdn.example/c.png"; }, false},
        {"title", [](Payload& p) { p.banner->title = "Summer"; }, false},
        {"subtitle", [](Payload& p) { p.banner->subtitle.reset(); }, false},
        {"action type", [](Payload& p) { p.banner->actionType = "web"; }, false},
        {"action value", [](Payload& p) { p.banner->actionValue = "quillo://other"; }, false},
        {"valid from", [](Payload& p) { p.banner->validFrom.reset(); }, false},
        {"valid until", [](Payload& p) { p.banner->validUntil = "2027-01-01T00:00:00Z"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the base each time, so that changes do not pile up from row to row.
        Payload changed = base;
        c.change(changed);
        EXPECT_EQ(verify(changed, signature, kKey), c.stillValid);
    }
}

TEST(HexDecodeTest, DecodesPairsOfEitherCase)
{
    // Empty input is a valid result with no bytes, which is different from the no-value answer
    // that bad input gets.
    EXPECT_EQ(hexDecode(""), std::vector<std::uint8_t>{});
    EXPECT_EQ(hexDecode("00fFa0"), (std::vector<std::uint8_t>{0x00, 0xff, 0xa0}));
    // "0" fails for its odd length; the others have two characters and fail on the character
    // itself, including blanks, line feeds and signs that number parsers often let through.
    for (const char* bad : {"0", "0g", " 0", "0\n", "-1", "zz"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(hexDecode(bad));
    }
}

TEST(ParseDateTest, ReadsBothInternetFormsAndNothingElse)
{
    // Builds the expected instant from seconds since 1970 and milliseconds, so the table does not
    // depend on the parser it checks.
    const auto at = [](long long seconds, long long millis = 0) {
        return foundation::Date(std::chrono::seconds(seconds)) + std::chrono::milliseconds(millis);
    };
    struct Case {
        const char* text;
        std::optional<foundation::Date> want;
    };
    // The good rows with 1772359200 name one instant: 14:00 at +04:00 and 06:30 at -03:30 are both
    // 10:00 UTC. A fraction of .5 means 500 ms, not 5. Among the refused, 2026-02-29 does not
    // exist while 2024-02-29 does, and an offset needs its colon.
    const Case cases[] = {
        {"2026-03-01T10:00:00Z", at(1772359200)},
        {"2026-03-01T10:00:00.250Z", at(1772359200, 250)},
        {"2026-03-01T14:00:00+04:00", at(1772359200)},
        {"2026-03-01T14:00:00.5+04:00", at(1772359200, 500)},
        {"2026-03-01T06:30:00-03:30", at(1772359200)},
        {"2024-02-29T00:00:00Z", at(1709164800)},
        {"2026-03-01", std::nullopt},
        {"2026-03-01T10:00:00", std::nullopt},
        {"2026-03-01T10:00Z", std::nullopt},
        {"2026-03-01 10:00:00Z", std::nullopt},
        {"2026-03-01T10:00:00.Z", std::nullopt},
        {"2026-02-29T10:00:00Z", std::nullopt},
        {"2026-03-01T24:00:00Z", std::nullopt},
        {"2026-03-01T10:00:00+0400", std::nullopt},
        {"2026-03-01T10:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDate(std::string(c.text)), c.want);
    }
    EXPECT_EQ(parseDate(std::nullopt), std::nullopt);
}

TEST(PayloadJsonTest, ReadsWhatTheServiceSendsAndRefusesWhatItMustNot)
{
    // Unknown members, "extra" at the top and "more" in the banner, must not stop the reading, so
    // the service can add fields without breaking older readers.
    const Json full = Json::parse(R"({"version": 7, "issued_at": "i", "server_time": "s", "ttl_seconds": 60,
        "extra": [1], "banner": {"enabled": true, "action_type": "none", "title": null, "more": {}}})");
    const Payload payload = Payload::fromJson(full);
    EXPECT_EQ(payload.version, 7);
    ASSERT_TRUE(payload.banner);
    EXPECT_FALSE(payload.banner->title) << "null reads as absent";
    // The round trip compares whole payloads, so a member dropped by either direction would show
    // here.
    EXPECT_EQ(Payload::fromJson(payload.toJson()), payload);
    EXPECT_FALSE(payload.toJson()["banner"].contains("title")) << "absent is left out, not null";

    struct Case {
        const char* name;
        const char* json;
    };
    // Each text parses as JSON but lacks a required member or has one of the wrong type; even the
    // optional title must be text when it is present and not null.
    const Case bad[] = {
        {"banner without enabled", R"({"version":1,"issued_at":"i","server_time":"s","ttl_seconds":1,"banner":{"action_type":"none"}})"},
        {"banner without action type", R"({"version":1,"issued_at":"i","server_time":"s","ttl_seconds":1,"banner":{"enabled":false}})"},
        {"version as text", R"({"version":"1","issued_at":"i","server_time":"s","ttl_seconds":1})"},
        {"no server time", R"({"version":1,"issued_at":"i","ttl_seconds":1})"},
        {"title as number", R"({"version":1,"issued_at":"i","server_time":"s","ttl_seconds":1,"banner":{"enabled":true,"action_type":"none","title":3}})"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Payload::fromJson(Json::parse(c.json)), foundation::DecodingError);
    }

    // A negative fraction as the offset shows that neither the sign nor the half second is lost in
    // the cached record.
    const CachedConfig cached{payload, "ab", foundation::Date(std::chrono::seconds(1767225600)), -2.5};
    const auto back = CachedConfig::fromJson(cached.toJson());
    EXPECT_EQ(back.config, payload);
    EXPECT_EQ(back.fetchedAt, cached.fetchedAt);
    EXPECT_EQ(back.clockOffset, -2.5);
    Json missing = cached.toJson();
    // A record without its clock offset is refused as a whole; the offset is not quietly taken as
    // zero.
    missing.erase("clockOffset");
    EXPECT_THROW(CachedConfig::fromJson(missing), foundation::DecodingError);
}

}  // namespace
}  // namespace quillo::cloud
