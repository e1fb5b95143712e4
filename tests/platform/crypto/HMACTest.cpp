/*
 * Checks the MAC, digest and hex functions against known answers, and constantTimeEqual against
 * small hand-made inputs. Keys and messages are built as byte vectors from text or hex digits, and
 * each MAC is compared as a hex string, so a mismatch prints in readable form. The MAC cases
 * therefore rest on hexEncoded as well, which has its own test.
 */
#include "platform/crypto/HMAC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillo::crypto {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Takes two digits a step, so "0102" gives the bytes 1 and 2. An odd last digit would be parsed
// alone as a byte of its own.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// RFC 4231, the cases whose output is not truncated.
TEST(HMACTest, MatchesTheRFC4231Vectors)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        const char* want;
    };
    // SHA-256 works on 64-byte blocks, so the 131-byte key is hashed first, while the keys of 4,
    // 20 and 25 bytes are padded with zeros.
    const Case cases[] = {
        {"case 1: short key of 0x0b", std::vector<std::uint8_t>(20, 0x0b), bytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2: key shorter than the output", bytes("Jefe"), bytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3: 0xaa key, 0xdd data", std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 4: counting key", fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         std::vector<std::uint8_t>(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"case 6: key longer than a block is hashed first", std::vector<std::uint8_t>(131, 0xaa),
         bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexEncoded(hmacSHA256(c.key, c.data)), c.want);
    }
}

TEST(HexTest, EncodesEveryByteAsTwoLowerCaseDigits)
{
    const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hexEncoded(bytes), "000fa0ff");
    EXPECT_EQ(hexEncoded({}), "");
    EXPECT_EQ(hexEncoded(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(HMACTest, ConstantTimeEqualComparesLengthAndEveryByte)
{
    // The vector last differs from a in its final byte alone, and shorter is a prefix of a, so
    // just the length tells those two apart.
    const std::vector<std::uint8_t> a{1, 2, 3}, same{1, 2, 3}, last{1, 2, 4}, shorter{1, 2}, none;
    EXPECT_TRUE(constantTimeEqual(a, same));
    EXPECT_FALSE(constantTimeEqual(a, last));
    EXPECT_FALSE(constantTimeEqual(a, shorter));
    EXPECT_TRUE(constantTimeEqual(none, none));
}

}  // namespace
}  // namespace quillo::crypto
