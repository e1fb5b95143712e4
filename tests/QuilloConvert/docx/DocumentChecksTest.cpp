/*
 * Runs documentFaults() over small documents, most of them with a single deliberate mistake, and
 * compares the messages. The matchers fix the number and order of faults as well as their wording,
 * so a case also fails when the checker reports something extra. Most cases pass their body
 * through document(), which supplies the namespaces and the closing section.
 */
#include "tests/QuilloConvert/docx/DocumentChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo::test::docx {
namespace {

// Binds only the w and wp prefixes, and adds a w:sectPr after the body. A case that needs
// something after the section has to write the whole document itself.
std::string document(const std::string& body)
{
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>" +
           body + "<w:sectPr><w:pgSz w:w=\"1\" w:h=\"1\"/></w:sectPr></w:body></w:document>";
}

TEST(DocumentChecksTest, FindsWhatAValidatingReaderRejects)
{
    using testing::HasSubstr;
    struct Case {
        const char* name;
        std::string xml;
        testing::Matcher<std::vector<std::string>> want;
    };
    // One run with an anchored drawing of id 7; placing it twice repeats the id. The anchor lacks
    // its position and extent, which is no fault, as the checker looks at order and not at what is
    // absent.
    const std::string drawing = "<w:r><w:drawing><wp:anchor><wp:docPr id=\"7\" name=\"a\"/></wp:anchor></w:drawing></w:r>";
    // In "colour after the sizes" the message names w:szCs, the last child accepted, not w:sz. The
    // two bad cells fail for different reasons, the first having no block at all and the second
    // ending with a table, but give the same text. The malformed case compares the whole message,
    // since it carries no line number.
    const Case cases[] = {
        {"schema order",
         document("<w:p><w:pPr><w:shd w:fill=\"FFFFFF\"/><w:bidi/><w:spacing/><w:ind/><w:jc w:val=\"left\"/></w:pPr>"
                  "<w:r><w:rPr><w:rFonts/><w:b/><w:bCs/><w:i/><w:iCs/><w:color/><w:spacing/><w:sz/><w:szCs/><w:rtl/>"
                  "</w:rPr><w:t>x</w:t></w:r></w:p>"),
         testing::IsEmpty()},
        {"jc before spacing", document("<w:p><w:pPr><w:bidi/><w:jc/><w:spacing/></w:pPr></w:p>"),
         testing::ElementsAre(HasSubstr("w:pPr: w:spacing after w:jc"))},
        {"colour after the sizes", document("<w:p><w:r><w:rPr><w:sz/><w:szCs/><w:color/></w:rPr></w:r></w:p>"),
         testing::ElementsAre(HasSubstr("w:rPr: w:color after w:szCs"))},
        {"an unknown child", document("<w:p><w:pPr><w:colour/></w:pPr></w:p>"),
         testing::ElementsAre(HasSubstr("w:pPr does not hold w:colour"))},
        {"section properties before a paragraph",
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:sectPr/>"
         "<w:p/></w:body></w:document>",
         testing::ElementsAre(HasSubstr("w:body: w:p after w:sectPr"))},
        {"a cell without a paragraph",
         document("<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc><w:tcPr/></w:tc><w:tc><w:p/><w:tbl/></w:tc></w:tr>"
                  "</w:tbl>"),
         testing::ElementsAre(HasSubstr("w:tc does not end"), HasSubstr("w:tc does not end"))},
        {"one docPr id twice", document("<w:p>" + drawing + drawing + "</w:p>"),
         testing::ElementsAre(HasSubstr("wp:docPr id 7 is used again"))},
        {"an id that is no positive integer",
         document("<w:p><w:r><w:drawing><wp:anchor><wp:docPr id=\"0\"/></wp:anchor></w:drawing></w:r></w:p>"),
         testing::ElementsAre(HasSubstr("is not a positive integer"))},
        {"not well-formed", "<w:document", testing::ElementsAre("not well-formed XML")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(documentFaults(c.xml), c.want);
    }
}

}  // namespace
}  // namespace quillo::test::docx
