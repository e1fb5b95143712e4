// The labels' text read from the pages' drawing gives the labels the
// renderer's text layer gives, over files from several producers: the same
// text in every rectangle a label is looked for in, and the same labels
// guessed for every field of a form.

#include "platform/graphics/Canvas.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/forms/DrawnPageText.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/pdf/forms/PlatformFormDocument.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/ProducedPDFs.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"

#include <algorithm>
#include <functional>

namespace quillo::pdf::test {
namespace {

namespace fs = std::filesystem;
using concurrency::syncWait;
using graphics::Rect;
using Shape = FormFieldStyle::Shape;

// The form reader's view of a document with every label read from the
// renderer's text layer, as it was before the drawn text served.
class TextLayerFormDocument final : public FormDocumentSource {
public:
    explicit TextLayerFormDocument(const pdfdoc::Document& document) : m_document(document), m_platform(document) { }
    int pageCount() const override { return m_platform.pageCount(); }
    // Everything but textIn comes from PlatformFormDocument, so a difference in the guessed labels
    // can come from the label text alone. The layout is made once here and kept inside the lambda,
    // which then serves every rectangle asked for on the page. A page without info passes through
    // as it is.
    std::optional<FormPageInfo> page(int index) const override
    {
        auto info = m_platform.page(index);
        if (info)
            info->textIn = [layout = m_document.page(index)->textLayout()](const Rect& r) { return layout.text(r); };
        return info;
    }

private:
    // Held by reference, so the document must outlive this object; the label test passes a
    // temporary that ends before its document does.
    const pdfdoc::Document& m_document;
    PlatformFormDocument m_platform;
};

// Rectangles a label is looked for in, around each line of the text layer:
// the line, each half of it, a band through its middle, and the line with the
// one under it in the same column.
std::vector<Rect> probesOf(const pdfdoc::Page& page)
{
    std::vector<Rect> probes;
    const auto lines = page.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Rect b = lines[i].bounds.standardized();
        probes.push_back({b.minX() - 2, b.minY() - 2, b.width + 4, b.height + 4});
        // For a line from x = 100 to 160 the halves run from 98 to 130 and from 130 to 162: they
        // meet at the middle, cutting the text there, and keep a margin of 2 at the outer edges.
        probes.push_back({b.minX() - 2, b.minY() - 2, b.width / 2 + 2, b.height + 4});
        probes.push_back({b.midX(), b.minY() - 2, b.width / 2 + 2, b.height + 4});
        // The band is 8 high whatever the line's height and reaches 20 past both ends, so it can
        // take in parts of neighbours in the same row.
        probes.push_back({b.minX() - 20, b.midY() - 4, b.width + 40, 8});
        const Rect next = i + 1 < lines.size() ? lines[i + 1].bounds.standardized() : Rect{};
        // y grows upward here. The next line counts as the one under this when they overlap
        // sideways and its top is no higher than this line's middle: under a line from 700 to 712
        // a top of 698 passes, while a neighbour in the same row with a top of 712 fails.
        if (next.maxX() > b.minX() && next.minX() < b.maxX() && next.maxY() <= b.midY()) {
            const double x1 = std::min(b.minX(), next.minX()), y1 = std::min(b.minY(), next.minY());
            const double x2 = std::max(b.maxX(), next.maxX()), y2 = std::max(b.maxY(), next.maxY());
            probes.push_back({x1 - 2, y1 - 2, x2 - x1 + 4, y2 - y1 + 4});
        }
    }
    return probes;
}

class DrawnLabelTextTest : public EngineTest {
protected:
    // A form of two pages drawn by the app's own canvas, with a field beside
    // each label, made as the app makes forms.
    fs::path ownForm()
    {
        const fs::path flat = file("own-flat.pdf");
        {
            // This scope ends the context before the engine opens the flat file below.
            graphics::PDFContext context(flat, {595, 842});
            for (int i = 0; i < 2; ++i) {
                graphics::Canvas& canvas = context.beginPage({595, 842});
                graphics::TextStyle style;
                style.font.size = 12;
                canvas.drawText("Application for a library card, page " + std::to_string(i + 1), style, {56, 60, 480, 20});
                for (const auto& [label, y] : {std::pair{"Full name", 126.0}, {"Street address", 210.0}, {"Signature", 294.0}})
                    canvas.drawText(label, style, {56, y, 160, 20});
            }
            context.finish();
        }
        std::vector<PlacedFormField> fields;
        for (int i = 0; i < 2; ++i)
            for (const auto& [name, top] : {std::pair{"name", 0.145}, {"street", 0.245}, {"sign", 0.34}}) {
                // name is a C string, so the comparison goes through std::string to compare
                // characters and not pointers.
                FormFieldStyle style(name == std::string("sign") ? Shape::signature : Shape::text, 1, false);
                // The page number keeps names apart across the pages and gives the keys, such as
                // name_1 and street_2, that the label test looks up.
                style.name = std::string(name) + "_" + std::to_string(i + 1);
                // The frame is in fractions of the page with y downward, while the labels were
                // placed in points. On a page 842 high 0.145 is about 122 and 0.03 about 25, so
                // the first field spans 122 to 147, level with its label's box from 126 to 146.
                fields.push_back({i, {0.3, top, 0.5, 0.03}, style});
            }
        return syncWait(engine.addFormFields(fields, flat, std::nullopt, "own form"));
    }

    // pdfLaTeX's form: hyperref sets each field's label before its box.
    fs::path latexForm()
    {
        return latexPDF(home(), "latex-form", "",
                        "\\begin{Form}\\noindent"
                        "\\TextField[name=fullname,width=6cm]{Full name:}\\\\[2ex]"
                        "\\TextField[name=email,width=6cm]{E-mail address}\\\\[2ex]"
                        "\\ChoiceMenu[name=colour,combo]{Favourite colour}{Red,Green,Blue}\\\\[2ex]"
                        "\\TextField[name=notes,multiline,width=8cm,height=3cm]{Notes}"
                        "\\end{Form}");
    }
};

TEST_F(DrawnLabelTextTest, EveryProbeReadsWhatTheTextLayerReads)
{
    if (const auto missing = missingProducers(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Producer {
        const char* name;
        std::function<fs::path()> make;
    };
    const Producer producers[] = {
        {"the app's canvas and form writer", [&] { return ownForm(); }},
        {"pdfLaTeX with hyperref", [&] { return latexForm(); }},
        {"pdfLaTeX, two columns of small print",
         [&] {
             return latexPDF(home(), "columns", "\\usepackage{multicol}",
                             "\\begin{multicols}{2}\\small Payment details: account holder, bank, sort code and number. "
                             "Signed this day of the month, in the presence of a witness whose name is printed below."
                             "\\end{multicols}\\section*{Declaration} I declare that the information is true.");
         }},
        {"LibreOffice Writer",
         [&] {
             return writerPDF(home(), "writer", "Enrolment", "Office",
                              {"Surname and first names", "Date of birth (dd/mm/yyyy)", "Postcode, town: ___________",
                               "Emergency contact \xE2\x80\x93 telephone"});
         }},
        {"cairo", [&] { return cairoPDF(home(), "cairo", {{"Name of the applicant", ""}, {"Place of birth", ""}}); }},
        {"text in right-to-left and left-to-right script",
         [&] {
             const fs::path made = file("scripts.pdf");
             using quillo::test::pdf::FixturePage;
             // The Arabic text sits on the first page alone, so the same file has one page left to
             // the text layer and one read from its drawing.
             quillo::test::pdf::writeTextPDF(made, std::vector<FixturePage>{
                                                       FixturePage("\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85 name"),
                                                       FixturePage("Given name and surname")});
             return made;
         }},
        {"a hand-written form", [&] { return writeSampleForm(home() / "sample.pdf"); }},
        {"a hand-written form on a turned page", [&] { return writeSampleForm(home() / "turned.pdf", 90); }},
    };
    for (const Producer& producer : producers) {
        SCOPED_TRACE(producer.name);
        const fs::path made = producer.make();
        const auto document = pdfdoc::Document::open(made);
        ASSERT_TRUE(document);
        DrawnTextReader reader(*document);
        std::size_t compared = 0;
        for (int index = 0; index < document->pageCount(); ++index) {
            const auto page = document->page(index);
            ASSERT_TRUE(page);
            const auto drawn = reader.page(index);
            // Only a page with right-to-left text is left to the text layer.
            const auto pageText = foundation::unicode::decodeUtf8(page->text());
            const bool rightToLeft = std::ranges::any_of(pageText, foundation::unicode::isInRightToLeftBlocks);
            // The reader must decline a page with right-to-left text and serve any other. A
            // declined page has nothing to compare and does not count towards the minimum below.
            EXPECT_EQ(drawn.has_value(), !rightToLeft) << "page " << index + 1;
            if (!drawn)
                continue;
            const auto layout = page->textLayout();
            for (const Rect& probe : probesOf(*page)) {
                // Both texts go through the same cleaning, so the check is on the resulting label
                // and not on the raw text.
                const std::string wanted = PDFFormReader::cleanedLabel(layout.text(probe));
                EXPECT_EQ(PDFFormReader::cleanedLabel(drawn->text(probe)), wanted)
                    << "page " << index + 1 << ", probe at " << probe.minX() << ", " << probe.minY() << " size "
                    << probe.width << " x " << probe.height;
                // Two empty texts agree without proving anything, so a probe counts when the text
                // layer found something in it.
                compared += !wanted.empty();
            }
        }
        // A line gives four probes of its own, the whole line, its two halves and the band, so
        // four is as much as a page with a single line can reach.
        EXPECT_GE(compared, 4u) << "the producer's pages were read";
    }
}

TEST_F(DrawnLabelTextTest, FormsGuessTheLabelsTheTextLayerGives)
{
    if (const auto missing = missingProducers(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Form {
        const char* name;
        std::function<fs::path()> make;
        // Fields missing here, such as notes in the pdfLaTeX form, are still compared with the
        // text layer's guess.
        std::map<std::string, std::string> labels;  // by field name, the labels printed beside the fields
        std::uint64_t layouts;  // pages laid out (with right-to-left text, its labels the text layer's)
    };
    const Form forms[] = {
        {"the app's own", [&] { return ownForm(); },
         {{"name_1", "Full name"}, {"street_2", "Street address"}, {"sign_1", "Signature"}}, 0},
        {"pdfLaTeX with hyperref", [&] { return latexForm(); },
         {{"fullname", "Full name"}, {"email", "E-mail address"},
          {"colour", "Favourite colour"}}, 0},
        {"a hand-written one", [&] { return writeSampleForm(home() / "sample.pdf"); }, {{"name", "Full name"}}, 0},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const auto document = pdfdoc::Document::open(form.make());
        ASSERT_TRUE(document);
        // The counter is not tied to one document, so the difference is taken. It has to be read
        // again before TextLayerFormDocument is used, since that one makes a layout for each page
        // it is asked for.
        const std::uint64_t before = pdfdoc::Page::textLayoutsMade();
        const auto drawn = PDFFormReader::fields(*document);
        EXPECT_EQ(pdfdoc::Page::textLayoutsMade() - before, form.layouts);
        const auto laidOut = PDFFormReader::fields(TextLayerFormDocument(*document));
        ASSERT_EQ(drawn.size(), laidOut.size());
        std::map<std::string, std::string> guessed;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(drawn[i].name);
            EXPECT_EQ(drawn[i].name, laidOut[i].name);
            EXPECT_EQ(drawn[i].guessedLabel, laidOut[i].guessedLabel);
            // A field without a guess counts with the label it carries itself.
            guessed[drawn[i].name] = drawn[i].guessedLabel.empty() ? drawn[i].label : drawn[i].guessedLabel;
        }
        // operator[] gives an empty string for a field that was not read, so a missing field shows
        // up as a wrong label.
        for (const auto& [name, label] : form.labels)
            EXPECT_EQ(guessed[name], label) << name;
    }
}

}  // namespace
}  // namespace quillo::pdf::test
