/*
 * Flattens small hand-written PDFs in place and checks the result with outside tools. Each case
 * stores its page's content, resources or box in a different way, and the words pdftotext finds
 * before and after show whether the old drawing survived and the answer landed in its field. The
 * fields and the earlier words must be gathered before flattening, because the file is overwritten
 * and its form is gone afterwards. A second test covers pages without answers, where the form goes
 * and the page content stays as it was.
 */
#include "quillo/pdf/forms/FormFlattening.h"

#include "platform/pdf/Document.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/pdf/objects/PDFSource.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <regex>
#include <utility>

namespace quillo::pdf {
namespace {

// Helvetica is one of the standard PDF fonts, so the files need no embedded font program or width
// table.
constexpr const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A stream object's body: `entries` and the length of `data` in its dictionary.
std::string stream(const std::string& data, const std::string& entries = {})
{
    // The length covers the data alone, without the line break before endstream: "0 0 10 10 re f"
    // gives /Length 14.
    return "<< " + entries + (entries.empty() ? "" : " ") + "/Length " + std::to_string(data.size()) + " >>\nstream\n"
        + data + "\nendstream";
}

struct Word {
    std::string text;
    double midX = 0, midY = 0;  // points, top-left origin of the displayed page
};
// Width and height stay 0 when the output holds no page element, and the word list is then usually
// empty as well.
struct Shown {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// pdftotext's words of one page (1-based) with their places.
Shown shownPage(const std::filesystem::path& file, int page)
{
    // The same number as first and last page limits the output to one page, and the final "-"
    // sends it to standard output.
    const auto result = quillo::test::runTool(
        {"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), file.string(), "-"});
    Shown shown;
    std::smatch m;
    const std::regex pageRe(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    if (std::regex_search(result.output, m, pageRe)) {
        shown.width = std::stod(m[1]);
        shown.height = std::stod(m[2]);
    }
    const std::regex wordRe(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    // Groups 1 to 4 are the corners of the word's box, and opposite corners are averaged into its
    // centre. The centre is compared later because a box includes the font's full line height and
    // may stick out of a field that holds the glyphs.
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), wordRe); it != std::sregex_iterator();
         ++it)
        shown.words.push_back({(*it)[5], (std::stod((*it)[1]) + std::stod((*it)[3])) / 2,
                               (std::stod((*it)[2]) + std::stod((*it)[4])) / 2});
    return shown;
}

// Compares whole words, so the texts the tests look for ("Kept", "Logo", "Answered") are single
// words.
bool shows(const Shown& page, const std::string& text)
{
    for (const Word& word : page.words)
        if (word.text == text)
            return true;
    return false;
}

class FormFlatteningTest : public quillo::test::HomeTest { };

// However a page keeps its content and resources, the answer lands inside
// its field and what the page drew before stays drawn.
TEST_F(FormFlatteningTest, AnswersLandInTheirFieldsWhateverThePagesShape)
{
    // On the 300 × 200 page this rectangle is 140 × 24 points. PDF measures from the bottom, so
    // seen from the top it covers y 76 to 100, which makes the field's frame x 0.2, y 0.38, width
    // about 0.467 and height 0.12.
    const std::string widget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [ 60 100 200 124 ] /P 3 0 R >>";
    // An annotation that is no form widget, there to show that flattening leaves it on the page.
    const std::string link = "<< /Type /Annot /Subtype /Link /Rect [ 10 10 40 20 ] /Border [ 0 0 0 ] >>";
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 9 0 R ] >> >>";
    const std::string kept = "BT /F1 12 Tf 20 170 Td (Kept) Tj ET";
    struct Case {
        const char* name;
        test::PdfBuilder file;
    };
    std::vector<Case> cases;
    {
        test::PdfBuilder b;
        b.object(1, catalog)
            .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
            .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Resources << /Font << /F1 5 0 R >> >>"
                       " /Contents 4 0 R /Annots [ 8 0 R 9 0 R ] >>")
            .object(4, stream(kept))
            .object(5, kFont)
            .object(8, link)
            .object(9, widget);
        cases.push_back({"its own resources and one stream", b});
    }
    {
        test::PdfBuilder b;
        // The box starts at (30, 50) and the page is turned by 90 degrees, so it is shown 200 wide
        // and 300 high. The upright widget rectangle then appears lying down, at x 40 to 180 and y
        // 60 to 84 from the top. Ignoring either the offset or the turn would put the answer
        // elsewhere.
        b.object(1, catalog)
            .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [ 30 50 330 250 ] /Rotate 90"
                       " /Resources << /Font << /F1 5 0 R >> >> >>")
            .object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [ 8 0 R 9 0 R ] >>")
            .object(4, stream("1 0 0 1 30 50 cm " + kept))
            .object(5, kFont)
            .object(8, link)
            .object(9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [ 90 90 114 230 ] /P 3 0 R >>");
        cases.push_back({"box, turn and resources from the page tree", b});
    }
    {
        // Two pages share one resource dictionary whose forms are an object
        // of their own and already use the name the answers' form would take.
        test::PdfBuilder b;
        // Replacing the existing QFlat0 would make "Logo" vanish, and adding the answer to content
        // stream 4 would show it on the second page too, as both pages draw that stream.
        b.object(1, catalog)
            .object(2, "<< /Type /Pages /Kids [ 3 0 R 7 0 R ] /Count 2 >>")
            .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Resources 10 0 R"
                       " /Contents 6 0 R /Annots 12 0 R >>")
            .object(4, stream(kept))
            .object(5, kFont)
            .object(6, "[ 4 0 R 13 0 R ]")
            .object(7, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Resources 10 0 R /Contents 4 0 R >>")
            .object(8, link)
            .object(9, widget)
            .object(10, "<< /Font << /F1 5 0 R >> /XObject 11 0 R >>")
            .object(11, "<< /QFlat0 14 0 R >>")
            .object(12, "[ 8 0 R 9 0 R ]")
            .object(13, stream("q /QFlat0 Do Q"))
            .object(14, stream("BT /F1 12 Tf 200 20 Td (Logo) Tj ET",
                               "/Type /XObject /Subtype /Form /BBox [ 0 0 300 200 ] /Resources << /Font << /F1 5 0 R >> >>"));
        cases.push_back({"contents and forms by reference, shared with another page", b});
    }
    {
        // The content leaves the page scaled: the answers are drawn after it
        // in the page's own space all the same.
        test::PdfBuilder b;
        // The content ends with a scale of 0.5 outside any q/Q pair. If that still applied to the
        // answer, the field's centre (130, 112) would move to (65, 56), which is 144 from the top
        // and outside the field's 76 to 100.
        b.object(1, catalog)
            .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
            .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Resources << /Font << /F1 5 0 R >> >>"
                       " /Contents [ 4 0 R ] /Annots [ 8 0 R 9 0 R ] >>")
            .object(4, stream(kept + " 0.5 0 0 0.5 0 0 cm 1 0 0 rg 4 w"))
            .object(5, kFont)
            .object(8, link)
            .object(9, widget);
        cases.push_back({"content that leaves its graphics state changed", b});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home() / "form.pdf";
        test::writeFile(file, c.file.build("/Root 1 0 R"));
        // Checked before flattening, so that a later complaint comes from the flattening and not
        // from the hand-written input.
        ASSERT_EQ(test::qpdfCheck(file), "");
        const auto document = pdfdoc::Document::open(file);
        ASSERT_TRUE(document);
        // Read now, since the answers and the final position check need the field and the
        // flattened file no longer has it.
        const auto fields = PDFFormReader::fields(*document);
        ASSERT_EQ(fields.size(), 1u);
        const int pages = document->pageCount();
        std::vector<Shown> before;
        for (int p = 1; p <= pages; ++p)
            before.push_back(shownPage(file, p));

        // The answers are grouped by page index counted from 0. The last argument names a working
        // file, which has to be gone when the call returns.
        FormFlattening::flatten(file, {{0, {{fields[0], "Answered", std::nullopt}}}}, home() / "scratch.pdf");

        EXPECT_FALSE(std::filesystem::exists(home() / "scratch.pdf"));
        EXPECT_EQ(test::qpdfCheck(file), "");
        EXPECT_EQ(test::pdfinfoForm(file), "none");
        const auto flat = pdfdoc::Document::open(file);
        ASSERT_TRUE(flat);
        ASSERT_EQ(flat->pageCount(), pages);
        EXPECT_EQ(flat->page(0)->rotation(), document->page(0)->rotation());
        // The page began with a link and a widget, so one remaining annotation of subtype Link
        // means that just the widget was removed.
        const auto annotations = flat->page(0)->annotations();
        ASSERT_EQ(annotations.size(), 1u);
        EXPECT_EQ(annotations[0].subtype, "Link");
        for (int p = 0; p < pages; ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const Shown after = shownPage(file, p + 1);
            for (const Word& word : before[static_cast<std::size_t>(p)].words)
                EXPECT_TRUE(shows(after, word.text)) << word.text << " is still drawn";
            // True for the first page and false for others, which catches an answer leaking
            // through objects that two pages share.
            EXPECT_EQ(shows(after, "Answered"), p == 0);
        }
        Shown first = shownPage(file, 1);
        if (flat->page(0)->rotation() % 180)  // pdftotext gives the box's size, and places on the page as shown
            std::swap(first.width, first.height);
        const graphics::Rect frame = fields[0].frame;
        bool inside = false;
        // Frame fractions times the shown page size give the field in points; in the first case
        // the word's centre must lie within x 60 to 200 and y 76 to 100.
        for (const Word& word : first.words)
            inside = inside
                || (word.text == "Answered" && word.midX >= frame.x * first.width
                    && word.midX <= (frame.x + frame.width) * first.width && word.midY >= frame.y * first.height
                    && word.midY <= (frame.y + frame.height) * first.height);
        EXPECT_TRUE(inside) << "the answer lies inside its field";
    }
}

TEST_F(FormFlatteningTest, WithoutAnswersOnlyTheFormGoes)
{
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 9 0 R ] >> >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Contents 4 0 R /Annots [ 9 0 R ] >>")
        .object(4, stream("0 0 10 10 re f"))
        .object(9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [ 60 100 200 124 ] /P 3 0 R >>");
    const auto file = home() / "form.pdf";
    test::writeFile(file, b.build("/Root 1 0 R"));
    // Page 0 has an empty answer list, and index 7 does not exist in this one-page file. Neither
    // may make the call fail.
    FormFlattening::flatten(file, {{0, {}}, {7, {}}}, home() / "scratch.pdf");
    EXPECT_EQ(test::qpdfCheck(file), "");
    EXPECT_EQ(test::pdfinfoForm(file), "none");
    const PDFSource source = PDFSource::open(file);
    // Reads the page dictionary directly as object 3, so the object numbers must survive too. A
    // content entry wrapped in an array would fail here even if the page looked the same.
    EXPECT_EQ(PDFSource::value("Contents", *source.body(3))->value.asReference(), (ObjectRef{4, 0}))
        << "a page without answers keeps its content as it was";
}

}  // namespace
}  // namespace quillo::pdf
