/*
 * Checks the finished .docx archive and the fixed XML parts that go into it. Packages are built in
 * memory from a body and made-up pictures, and the archive tests write them to the test's home
 * folder and read them back. Entry names are compared in archive order, and part texts byte for
 * byte where readers or repeated conversions depend on them. The eight fixed parts come first and
 * the pictures after them, an order that the index arithmetic in the tests relies on.
 */
#include "QuilloConvert/docx/DocxPackage.h"

#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/support/TestHome.h"

#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

namespace docx = test::docx;

// Includes the line feed after the declaration, so it can be compared as a prefix with the parts
// and leaves exactly one line behind it.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kBody
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
      "<w:t>Body</w:t></w:r></w:p></w:body></w:document>";

// In archive order, not sorted. The body is the last of the eight, so the seven before it do not
// shift with its length, and the first picture has index 8.
const std::vector<std::string> kFixedParts{"[Content_Types].xml", "_rels/.rels",       "word/_rels/document.xml.rels",
                                           "word/styles.xml",     "word/settings.xml", "docProps/core.xml",
                                           "docProps/app.xml",    "word/document.xml"};

// Makes count small PNG pictures of one colour. Each is one pixel wider than the one before, from
// 2 by 2 upwards, so no two of a set have the same bytes and a swap of two pictures in the archive
// would be noticed.
std::vector<ImageRegions::Extracted> pictures(std::size_t count, std::uint32_t colour)
{
    std::vector<ImageRegions::Extracted> out;
    for (std::size_t i = 0; i < count; ++i) {
        imaging::Image image(2 + static_cast<int>(i), 2);
        std::fill(image.pixels.begin(), image.pixels.end(), colour);
        out.push_back({{0, 0, 10, 10}, *imaging::encodePNG(image), {20, 20}});
    }
    return out;
}

class DocxPackageTest : public test::HomeTest { };

TEST_F(DocxPackageTest, EntriesAndIdsForEachPictureCount)
{
    // None, a few, and enough for numbers of two digits: with 12 pictures, names sorted as text
    // would put image10 before image2, which the comparison in order would catch.
    for (const std::size_t n : {0u, 3u, 12u}) {
        SCOPED_TRACE(n);
        const auto media = pictures(n, 0xFF336699);
        const auto file = home() / ("pictures-" + std::to_string(n) + ".docx");
        docx::writeBytes(file, DocxWriter::package(kBody, media));
        auto want = kFixedParts;
        for (std::size_t k = 1; k <= n; ++k)
            want.push_back("word/media/image" + std::to_string(k) + ".png");
        EXPECT_EQ(docx::checkArchive(file, docx::Reading::document), want);

        const std::string types = docx::entryText(file, "[Content_Types].xml");
        // The png default appears once however many pictures there are, and not at all without
        // pictures.
        EXPECT_EQ(docx::occurrences(types, "<Default Extension=\"png\" ContentType=\"image/png\"/>"), n ? 1u : 0u);
        const std::string rels = docx::entryText(file, "word/_rels/document.xml.rels");
        EXPECT_EQ(rels, DocxWriter::documentRelationships(n));
        // The two besides the pictures are styles and settings. The space at the end of the search
        // text keeps the enclosing Relationships element out of the count.
        EXPECT_EQ(docx::occurrences(rels, "<Relationship "), 2 + n);
        for (std::size_t k = 1; k <= n; ++k) {
            const std::string id = std::to_string(k);
            // The closing quote is part of the search text, as otherwise rIdImg1 would also be
            // found in rIdImg10, rIdImg11 and rIdImg12.
            EXPECT_EQ(docx::occurrences(rels, "Id=\"rIdImg" + id + "\""), 1u) << id;
            EXPECT_EQ(docx::occurrences(rels, "Target=\"media/image" + id + ".png\""), 1u) << id;
        }
        for (std::size_t k = 0; k < n; ++k) {
            // Index 8 + k skips the fixed parts. The entry comes back as text and is turned into
            // bytes to compare with the PNG data, which shows that pictures are stored unchanged
            // and in the order given.
            const auto stored = docx::entryText(file, want[8 + k]);
            EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), media[k].data) << k;
        }
        EXPECT_EQ(docx::entryText(file, "word/document.xml"), kBody);
    }
}

TEST(DocxPartsTest, FixedPartsByteForByte)
{
    // A whole-text comparison: a change of attribute order, spacing or id in these parts fails
    // here even if it means the same as XML.
    EXPECT_EQ(DocxWriter::documentRelationships(1),
              std::string(kDeclaration)
                  + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "styles\" Target=\"styles.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "settings\" Target=\"settings.xml\"/>"
                    "<Relationship Id=\"rIdImg1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/image\" Target=\"media/image1.png\"/></Relationships>");
    EXPECT_EQ(DocxWriter::packageRelationshipsXML(),
              std::string(kDeclaration)
                  + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "officeDocument\" Target=\"word/document.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                    "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
    EXPECT_EQ(DocxWriter::stylesXML(),
              std::string(kDeclaration)
                  + "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
                    "<w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Helvetica\" w:hAnsi=\"Helvetica\" w:cs=\"Geeza Pro\"/>"
                    "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>");
    EXPECT_EQ(DocxWriter::corePropertiesXML(),
              std::string(kDeclaration)
                  + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                    "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/"
                    "terms/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Quillo</dc:creator>"
                    "<cp:lastModifiedBy>Quillo</cp:lastModifiedBy></cp:coreProperties>");

    // One line after the declaration; the png default sits between the xml default and the first override.
    for (const auto& text : {DocxWriter::contentTypesXML(false), DocxWriter::contentTypesXML(true),
                             DocxWriter::settingsXML(), DocxWriter::appPropertiesXML()}) {
        // kDeclaration contains the first line feed, so the search starts behind it and must find
        // no other.
        EXPECT_EQ(text.substr(0, kDeclaration.size()), kDeclaration);
        EXPECT_EQ(text.find('\n', kDeclaration.size()), std::string::npos) << text;
    }
    const auto types = DocxWriter::contentTypesXML(true);
    // find gives npos, the largest value, for a missing text. Without the png default the first
    // comparison would still hold, but the second would fail.
    EXPECT_LT(types.find("Extension=\"xml\""), types.find("Extension=\"png\""));
    EXPECT_LT(types.find("Extension=\"png\""), types.find("<Override"));
    // Two calls give the same object, so the text is returned by reference and not built anew for
    // each package.
    EXPECT_EQ(&DocxWriter::stylesXML(), &DocxWriter::stylesXML());
}

// Zero bytes are not a well-formed XML document, so this looks at the entry names and the stored
// text and not at a readable document. The part must be there even with nothing in it.
TEST_F(DocxPackageTest, EmptyBodyIsStoredAsAnEmptyPart)
{
    const auto file = home() / "empty-body.zip";
    docx::writeBytes(file, DocxWriter::package("", {}));
    EXPECT_EQ(docx::checkArchive(file, docx::Reading::archive), kFixedParts);
    EXPECT_EQ(docx::entryText(file, "word/document.xml"), "");
}

TEST(DocxPartsTest, SharedPartsDependOnThePictureCountAlone)
{
    // The two packages differ in body and in picture colour but agree in the number of pictures,
    // which is all that the first seven parts may depend on.
    const auto a = DocxWriter::package(kBody, pictures(3, 0xFF000000));
    const auto b = DocxWriter::package("", pictures(3, 0xFFFFFFFF));
    // Parts 1 to 7 come first, so their bytes are a common prefix of both archives.
    const std::size_t shared = 30 * 7 + DocxWriter::contentTypesXML(true).size() + DocxWriter::documentRelationships(3).size()
                             + DocxWriter::packageRelationshipsXML().size() + DocxWriter::stylesXML().size()
                             + DocxWriter::settingsXML().size() + DocxWriter::corePropertiesXML().size()
                             + DocxWriter::appPropertiesXML().size() + 19 + 11 + 28 + 15 + 17 + 17 + 16;
    // Stops the test before the next line would step past the end of the first archive.
    ASSERT_GT(a.size(), shared);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shared), b.begin()));
    // The same input gives the same bytes again, so nothing such as a time of day may enter the
    // archive.
    EXPECT_EQ(DocxWriter::package(kBody, pictures(3, 0xFF000000)), a);
}

}  // namespace
}  // namespace quillo::convert
