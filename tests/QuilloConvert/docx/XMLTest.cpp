/*
 * Checks that any bytes can be put into XML text or an attribute value after escaping. The first
 * test fixes the exact output for markup, control characters and broken UTF-8; the second runs a
 * wide sweep of characters through the same function and lets xmllint judge the resulting
 * document.
 */
#include "QuilloConvert/docx/XML.h"

#include "platform/foundation/Unicode.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::convert {
namespace {

TEST(XMLTest, Escape)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    // Two treatments are kept apart: characters that XML 1.0 forbids, including an encoded
    // surrogate, vanish, while malformed UTF-8 leaves U+FFFD behind. A cut sequence gives one
    // replacement, but the overlong slash gives one for each byte. Some literals are split because
    // a hex escape takes every hex digit that follows: "\x01b" would be one escape.
    const Case cases[] = {
        {"markup", "x < y & z's", "x &lt; y &amp; z&apos;s"},
        {"quotes at both ends", "\"quoted\"", "&quot;quoted&quot;"},
        {"greater-than", "a>b", "a&gt;b"},
        {"low controls go", "a\x01" "b\x1F" "c\x7F", "abc\x7F"},
        {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"non-ASCII passes", "é مرحبا 😀", "é مرحبا 😀"},
        {"no normalisation", "e\xCC\x81", "e\xCC\x81"},
        {"U+FFFE and U+FFFF go", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "abc"},
        {"U+FFFD stays", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"an encoded surrogate goes", "a\xED\xA0\x80" "b", "ab"},
        {"the last code point stays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"a stray continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"a cut sequence at the end", "a\xE2\x82", "a\xEF\xBF\xBD"},
        {"a cut sequence before ASCII", "\xE2\x82" "<", "\xEF\xBF\xBD&lt;"},
        {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD"},
        {"a byte that never starts UTF-8", "\xFF", "\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XML::escape(c.text), c.want);
    }
}

class XMLWellFormedTest : public test::HomeTest { };

// Every code point, and a run of malformed bytes, escaped into character
// data and an attribute: the parser accepts the document.
TEST_F(XMLWellFormedTest, AnyTextMakesAWellFormedPart)
{
    std::u32string all;
    // Runs from U+0000 to U+10FFF without the surrogates, so it includes the controls and
    // noncharacters that have to be removed.
    for (char32_t c = 0; c < 0x11000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    all.push_back(0x10FFFF);
    std::string text = foundation::unicode::encodeUtf8(all);
    // A byte that is never valid, an overlong form, an encoded surrogate and a sequence cut off by
    // the end of the text.
    text += "\xFF\xC0\xAF\xED\xA0\x80\xE2\x82";
    const std::string escaped = XML::escape(text);
    const auto file = home() / "all.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before xmllint opens it. The attribute is in double quotes and relies on quotes being
    // escaped.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<t a=\"" << escaped << "\">" << escaped << "</t>";
    const auto lint = test::runTool({"xmllint", "--noout", file.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output.substr(0, 2000);
}

}  // namespace
}  // namespace quillo::convert
