// Measures layout analysis of extracted pages (lines, columns, ruled tables)
// beside pdftotext's layout mode, and recognition of rendered pages beside
// pdftoppm piped into tesseract.
//
//   convert_layout_bench make-inputs DIR        column, Arabic and table pages, and the two
//                                               pathological inputs (crafted rules, long rows)
//   convert_layout_bench layout FILE.pdf... [--runs N] [--warmup N] [--keep DIR]
//   convert_layout_bench layout-once FILE.pdf   our side of layout, once
//   convert_layout_bench recognize FILE.pdf [--pages N] [--runs N] [--warmup N]
//   convert_layout_bench recognize-once FILE.pdf PAGE   our side of recognize, once
//   convert_layout_bench stages FILE.pdf [--pages N] [--runs N] [--warmup N]
//                                               per page, the bilingual decision, the table
//                                               refill and canvas mode on words recognised
//                                               once, and the ink raster beside pdftoppm -gray
//   convert_layout_bench limits DIR              the pathological inputs, each within 1 s
//
// --keep writes each page's lines as text (DIR/<file>-<page>.txt), one line
// of text per line, column by column. In `layout` both sides are whole
// programs, run in turn: ours is this benchmark started to extract and
// analyse the file once (`layout-once FILE.pdf`), as pdftotext reads and lays
// it out. `recognize` times ours the same way (`recognize-once`), beside
// pdftoppm piped into tesseract.

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/layout/PageImage.h"
#include "QuilloConvert/layout/TableText.h"
#include "QuilloConvert/layout/Tables.h"
#include "QuilloConvert/layout/VisionWords.h"
#include "bench/support/Bench.h"
#include "platform/graphics/Canvas.h"
#include "platform/pdf/Document.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

using Options = bench::FileCommand;
constexpr bench::Options kTiming{5, 1};
constexpr int kRecognisedPages = 3;

graphics::TextStyle style(double size, std::string family = {})
{
    graphics::TextStyle s;
    s.font.size = size;
    s.font.family = std::move(family);
    s.wraps = false;
    return s;
}

// Twenty pages of two columns of English lines, each page with a ruled table.
bool writeColumns(const fs::path& file)
{
    graphics::PDFContext pdf(file);
    const std::string words[] = {"steady", "growth", "across", "every", "region", "with", "gains", "in", "the",
                                 "northern", "offices", "costs", "stayed", "within", "plan"};
    for (int page = 0; page < 20; ++page) {
        auto& canvas = pdf.beginPage({612, 792});
        canvas.drawText("Quarterly report, page " + std::to_string(page + 1), style(16), {54, 40, 504, 24});
        for (int line = 0; line < 30; ++line) {
            for (int column = 0; column < 2; ++column) {
                std::string text;
                for (int w = 0; w < 5; ++w)
                    text += (w ? " " : "") + words[(page * 7 + line * 3 + column * 5 + w) % 15];
                canvas.drawText(text, style(10), {54.0 + column * 270, 80.0 + line * 14, 230, 14});
            }
        }
        const double top = 530;
        canvas.setLineWidth(0.75);
        canvas.strokeRect({54, top, 504, 5 * 22});
        for (int r = 1; r < 5; ++r) {
            canvas.moveTo({54, top + r * 22});
            canvas.lineTo({558, top + r * 22});
            canvas.strokePath();
        }
        for (int c = 1; c < 4; ++c) {
            canvas.moveTo({54 + c * 126.0, top});
            canvas.lineTo({54 + c * 126.0, top + 5 * 22});
            canvas.strokePath();
        }
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                canvas.drawText(r == 0 ? "Column " + std::to_string(c + 1) : std::to_string(r * 100 + c * 7 + page),
                                style(10), {60 + c * 126.0, top + r * 22 + 5, 110, 14});
    }
    return pdf.finish();
}

// Ten pages of Arabic lines in presentation forms with tatweel, beside English.
bool writeArabic(const fs::path& file)
{
    graphics::PDFContext pdf(file);
    const std::string arabic = "\uFE8D\uFEDF\uFEDC\uFE98\uFE8E\uFE8F \uFE8D\uFEDF\uFEA0\uFEAA\uFEF4\uFEA9 "
                               "\uFECB\uFEE0\uFEF0 \uFEDB\u0640\uFE98\uFE8E\uFE8F";
    for (int page = 0; page < 10; ++page) {
        auto& canvas = pdf.beginPage({612, 792});
        for (int line = 0; line < 24; ++line) {
            canvas.drawText("Line " + std::to_string(line + 1) + " of the English side", style(11),
                            {54, 60.0 + line * 26, 240, 18});
            auto s = style(14, "Noto Naskh Arabic");
            s.alignment = graphics::TextAlignment::right;
            canvas.drawText(arabic, s, {318, 56.0 + line * 26, 240, 22});
        }
    }
    return pdf.finish();
}

// One page of short rules crafted to stall a clustering that starts over
// after every merge: 1500 rules far from each other, then eight stacks of 100
// rules 15 points apart, every other one drawn first, so that each stack
// falls into clusters that merge one pair at a time behind the 1500.
bool writeCraftedRules(const fs::path& file)
{
    graphics::PDFContext pdf(file);
    auto& canvas = pdf.beginPage({1200, 1600});
    canvas.drawText("A page of crafted rules", style(12), {40, 10, 400, 16});
    canvas.setLineWidth(0.5);
    auto rule = [&](double x, double y) {
        canvas.moveTo({x, y});
        canvas.lineTo({x + 21, y});
        canvas.strokePath();
    };
    for (int i = 0; i < 1500; ++i)
        rule(40 + 40.0 * (i % 20), 40 + 20.0 * (i / 20));
    for (int stack = 0; stack < 8; ++stack)
        for (int parity = 0; parity < 2; ++parity)
            for (int i = parity; i < 100; i += 2)
                rule(860 + 40.0 * stack, 40 + 15.0 * i);
    return pdf.finish();
}

// Three pages for the recognition stages: English lines beside their Arabic
// ones, an Arabic page with a ruled table, and Arabic lines alone.
bool writeStages(const fs::path& file)
{
    graphics::PDFContext pdf(file);
    const std::string english[] = {"North river bank holds seven stones", "Green field lies under quiet skies",
                                   "Every morning brings fresh bread", "Small boats drift along the coast",
                                   "Old houses stand near the market", "Bright lamps shine over the square"};
    const std::string arabic[] = {
        "\u0643\u062A\u0627\u0628 \u0645\u062F\u064A\u0646\u0629 \u0628\u064A\u062A \u0634\u0645\u0633",
        "\u062C\u0628\u0644 \u0628\u062D\u0631 \u0634\u062C\u0631\u0629 \u0648\u0631\u062F\u0629",
        "\u0635\u0628\u0627\u062D \u062E\u0628\u0632 \u0637\u0627\u0632\u062C \u062C\u062F\u064A\u062F",
        "\u0642\u0648\u0627\u0631\u0628 \u0635\u063A\u064A\u0631\u0629 \u0639\u0644\u0649 \u0627\u0644\u0633\u0627\u062D\u0644",
        "\u0628\u064A\u0648\u062A \u0642\u062F\u064A\u0645\u0629 \u0642\u0631\u0628 \u0627\u0644\u0633\u0648\u0642",
        "\u0645\u0635\u0627\u0628\u064A\u062D \u062A\u0636\u064A\u0621 \u0627\u0644\u0633\u0627\u062D\u0629 \u0643\u0644",
    };
    auto arabicStyle = [] {
        auto s = style(12, "Noto Naskh Arabic");
        s.alignment = graphics::TextAlignment::right;
        return s;
    };
    auto& sideBySide = pdf.beginPage({612, 792});
    for (int line = 0; line < 12; ++line) {
        sideBySide.drawText(english[line % 6], style(11), {54, 60.0 + line * 56, 230, 18});
        sideBySide.drawText(arabic[line % 6], arabicStyle(), {318, 56.0 + line * 56, 240, 24});
    }
    auto& table = pdf.beginPage({612, 792});
    for (int line = 0; line < 6; ++line)
        table.drawText(arabic[line], arabicStyle(), {54, 60.0 + line * 40, 504, 24});
    const double top = 360;
    table.setLineWidth(0.75);
    table.strokeRect({54, top, 504, 6 * 30});
    for (int r = 1; r < 6; ++r) {
        table.moveTo({54, top + r * 30});
        table.lineTo({558, top + r * 30});
        table.strokePath();
    }
    for (int c = 1; c < 3; ++c) {
        table.moveTo({54 + c * 168.0, top});
        table.lineTo({54 + c * 168.0, top + 6 * 30});
        table.strokePath();
    }
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            table.drawText(arabic[(r + c) % 6].substr(0, arabic[(r + c) % 6].find(' ')), arabicStyle(),
                           {60 + c * 168.0, top + r * 30 + 4, 150, 24});
    auto& lines = pdf.beginPage({612, 792});
    for (int line = 0; line < 16; ++line)
        lines.drawText(arabic[line % 6] + " " + arabic[(line + 1) % 6], arabicStyle(), {54, 60.0 + line * 40, 504, 24});
    return pdf.finish();
}

int makeInputs(const fs::path& dir)
{
    fs::create_directories(dir);
    if (!writeColumns(dir / "columns-20.pdf") || !writeArabic(dir / "arabic-10.pdf")
        || !writeCraftedRules(dir / "crafted-rules.pdf") || !writeStages(dir / "stages-3.pdf"))
        return 1;
    std::printf("wrote columns-20.pdf, arabic-10.pdf, crafted-rules.pdf and stages-3.pdf in %s\n", dir.c_str());
    return 0;
}

struct PageCounts {
    std::size_t lines = 0;
    std::size_t columns = 0;
    std::size_t tables = 0;
};

PageCounts analyse(const convert::ExtractedPage& page)
{
    PageCounts counts;
    const auto [tables, lines] = convert::Tables::detect(page);
    counts.tables = tables.size();
    counts.lines = lines.size();
    counts.columns = convert::Columns::split(page.chars, page.size.width).size();
    return counts;
}

void keepLines(const convert::ExtractedDocument& document, const fs::path& dir)
{
    fs::create_directories(dir);
    for (const auto& page : document.pages) {
        std::ofstream out(dir / (document.url.stem().string() + "-" + std::to_string(page.index + 1) + ".txt"));
        for (const auto& line : convert::Columns::lines(page, true))
            out << line.text() << '\n';
    }
}

int benchLayout(const Options& o)
{
    if (o.inputs.empty()) {
        std::fprintf(stderr, "layout takes PDF files\n");
        return 2;
    }
    for (const auto& input : o.inputs) {
        const auto document = convert::PDFExtractor::extract(input);
        if (o.keep)
            keepLines(document, *o.keep);
        PageCounts total;
        for (const auto& page : document.pages) {
            const auto c = analyse(page);
            std::printf("  page %lld: %zu lines outside tables, %zu columns, %zu tables\n",
                        static_cast<long long>(page.index + 1), c.lines, c.columns, c.tables);
            total.lines += c.lines;
            total.tables += c.tables;
        }
        const auto timed = bench::timeInterleaved(o.timing, bench::selfCommand({"layout-once", input}),
                                                  {"pdftotext", "-layout", input, "/dev/null"});
        bench::printComparison("layout " + fs::path(input).filename().string() + " (" +
                                   std::to_string(document.pages.size()) + " pages, " + std::to_string(total.lines) +
                                   " lines, " + std::to_string(total.tables) + " tables)",
                               timed.ours, timed.theirs);
    }
    return 0;
}

// Our side of `layout`, once: the file's pages extracted and analysed.
int layoutOnce(const fs::path& input)
{
    const auto document = convert::PDFExtractor::extract(input);
    for (const auto& page : document.pages)
        (void)analyse(page);
    return document.pages.empty() ? 1 : 0;
}

int benchRecognize(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "recognize takes one PDF\n");
        return 2;
    }
    const auto& input = o.inputs[0];
    const auto document = pdfdoc::Document::open(input);
    if (!document) {
        std::fprintf(stderr, "cannot open %s\n", input.c_str());
        return 1;
    }
    const auto recognizer = convert::VisionWords::systemRecognizer(convert::VisionWords::kScale);
    // The outside side gets the same work: one thread, the word lists off,
    // the languages in the order ours loads them. Our runs inherit the setting.
    bench::recogniseOnOneThread();
    const int pages = std::min(o.pages.value_or(kRecognisedPages), document->pageCount());
    for (int i = 0; i < pages; ++i) {
        const std::size_t words = convert::VisionWords::recognize(*document->page(i), convert::VisionWords::kLanguages,
                                                                  convert::VisionWords::kScale, *recognizer)
                                      .size();
        const std::string n = std::to_string(i + 1);
        const auto timed = bench::timeInterleaved(
            o.timing, bench::selfCommand({"recognize-once", input, n}),
            {"sh", "-c",
             "pdftoppm -r 144 -f \"$1\" -l \"$1\" -png \"$2\" | tesseract - - -l ara+eng --oem 1 --dpi 144 "
             "-c load_system_dawg=0 -c load_freq_dawg=0 >/dev/null 2>&1",
             "sh", n, input});
        const auto& ours = timed.ours;
        const auto& theirs = timed.theirs;
        bench::printComparison("recognize page " + n + " of " + fs::path(input).filename().string() + " (" +
                                   std::to_string(words) + " words)",
                               ours, theirs);
    }
    return 0;
}

// Our side of `recognize`, once: page `number` (from 1) rendered and recognised.
int recognizeOnce(const fs::path& input, int number)
{
    const auto document = pdfdoc::Document::open(input);
    if (!document || number < 1 || number > document->pageCount())
        return 1;
    bench::recogniseOnOneThread();
    const auto recognizer = convert::VisionWords::systemRecognizer(convert::VisionWords::kScale);
    (void)convert::VisionWords::recognize(*document->page(number - 1), convert::VisionWords::kLanguages,
                                          convert::VisionWords::kScale, *recognizer);
    return 0;
}

// A page's recognised words and raster, made once, handed to every stage.
class ReadOnce final : public convert::PageImage {
public:
    ReadOnce(std::optional<std::vector<convert::VisionWords::Word>> words,
             std::optional<convert::TableText::PageRaster> raster, graphics::Rect bounds)
        : m_words(std::move(words)), m_raster(std::move(raster)), m_bounds(bounds)
    {
    }
    std::optional<std::vector<convert::VisionWords::Word>> words() const override { return m_words; }
    std::optional<convert::TableText::PageRaster> raster() const override { return m_raster; }
    graphics::Rect bounds() const override { return m_bounds; }

private:
    std::optional<std::vector<convert::VisionWords::Word>> m_words;
    std::optional<convert::TableText::PageRaster> m_raster;
    graphics::Rect m_bounds;
};

int benchStages(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "stages takes one PDF\n");
        return 2;
    }
    const auto& input = o.inputs[0];
    const auto document = pdfdoc::Document::open(input);
    const auto extracted = convert::PDFExtractor::extract(input);
    if (!document || extracted.pages.empty()) {
        std::fprintf(stderr, "cannot open %s\n", input.c_str());
        return 1;
    }
    bench::recogniseOnOneThread();
    const auto quality = extracted.profile().productionQuality();
    const auto recognizer = convert::VisionWords::systemRecognizer(convert::VisionWords::kScale);
    const int pages = std::min(o.pages.value_or(static_cast<int>(extracted.pages.size())), document->pageCount());
    for (int i = 0; i < pages && static_cast<std::size_t>(i) < extracted.pages.size(); ++i) {
        const auto& page = extracted.pages[static_cast<std::size_t>(i)];
        const auto pdfPage = document->page(static_cast<int>(page.index));
        const convert::RenderedPage rendered(*pdfPage, *recognizer);
        const ReadOnce image(rendered.words(), rendered.raster(), rendered.bounds());
        const std::string n = std::to_string(page.index + 1);
        const auto words = image.words() ? image.words()->size() : 0;

        bool sideBySide = false;
        const auto decision = bench::timeRuns(o.timing, [&] { sideBySide = convert::BilingualPage::layout(page, image).has_value(); });
        const auto ruled = convert::Tables::detect(page).first;
        std::size_t refilledLines = 0;
        const auto refill = bench::timeRuns(o.timing, [&] {
            refilledLines = convert::TableText::refillTables(ruled, page, image).lines.size();
        });
        std::size_t canvasLines = 0;
        const auto canvas = bench::timeRuns(o.timing, [&] {
            const auto lines = convert::TableText::canvasTable(page, image, quality);
            canvasLines = lines ? lines->size() : 0;
        });
        std::printf("page %s (%zu recognised words): bilingual decision %.1f ms (%s), table refill %.1f ms (%zu tables, "
                    "%zu lines), canvas mode %.1f ms (%zu lines, %s quality)\n",
                    n.c_str(), words, decision.median(), sideBySide ? "side by side" : "not side by side",
                    refill.median(), ruled.size(), refilledLines, canvas.median(), canvasLines,
                    std::string(convert::rawValue(quality)).c_str());
        const auto raster = bench::timeRuns(o.timing, [&] { (void)convert::TableText::raster(*pdfPage); });
        const auto theirs = bench::timeProgram(
            o.timing, {"pdftoppm", "-gray", "-r", "108", "-f", n, "-l", n, input, bench::scratchFolder("raster") / "page"});
        bench::printComparison("ink raster of page " + n, raster, theirs);
    }
    return 0;
}

double seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int benchLimits(const fs::path& dir)
{
    int failures = 0;
    auto report = [&](const char* what, double s, bool ok) {
        std::printf("%s: %.3f s%s\n", what, s, ok && s <= 1 ? "" : "  (over 1 s or wrong)");
        failures += ok && s <= 1 ? 0 : 1;
    };
    const auto crafted = convert::PDFExtractor::extract(dir / "crafted-rules.pdf");
    if (crafted.pages.empty()) {
        std::fprintf(stderr, "run make-inputs first\n");
        return 1;
    }
    std::size_t tables = 1, lines = 0;
    const double t = seconds([&] {
        const auto [found, rest] = convert::Tables::detect(crafted.pages[0]);
        tables = found.size();
        lines = rest.size();
    });
    std::printf("  crafted page: %zu rules, %zu tables, %zu lines\n", crafted.pages[0].rules.size(), tables, lines);
    report("tables on 2300 crafted rules", t, tables == 0 && lines > 0);

    // Two rows of one line each, 3000 characters, as recognition and the
    // file may give for a long table row.
    std::string text, reference;
    for (int i = 0; i < 600; ++i) {
        text += "abcde";
        reference += i ? " abcde" : "abcde";
    }
    std::string respaced;
    const double r = seconds([&] { respaced = convert::BilingualPage::respace(text, reference); });
    report("respace of two 3000-character rows", r, respaced == text);

    // The matcher's worst case: one file row of 3000 Arabic letters and 500
    // recognised words on it that it holds nowhere, each tried exactly,
    // positionally, loosely and for a near match (half of them read with low
    // confidence), in the table stages' side-bound mode and in layout's.
    const std::string letters[] = {"\u0628", "\u062A", "\u062B", "\u062C", "\u062D", "\u062E", "\u062F"};
    convert::ExtractedPage page;
    page.size = {3000 * 2.0, 100};
    for (int i = 0; i < 3000; ++i)
        page.chars.push_back({letters[(i * 3 + i / 7) % 7], {6000 - 2.0 * (i + 1), 40, 2, 10}});
    std::vector<convert::VisionWords::Word> words;
    for (int i = 0; i < 500; ++i) {
        std::string word = letters[i % 7];
        for (int k = 0; k < 4; ++k)
            word += "\u0633";  // a letter the row never holds
        word += letters[(i + 3) % 7];
        words.push_back({{12.0 * i, 40, 11, 10}, word, i % 2 ? 0.3f : 0.9f, i});
    }
    for (const bool sideBound : {true, false}) {
        std::size_t resolved = 0;
        const double m = seconds([&] {
            convert::BilingualPage::FileTextMatcher matcher(convert::TextGrouping::lines(page.chars));
            matcher.sideBound = sideBound;
            resolved = sideBound ? convert::TableText::pageLines(words, page, page, matcher, {}, nullptr).size()
                                 : matcher.resolveLines(convert::BilingualPage::rows(words), {}).size();
        });
        report(sideBound ? "matcher, 3000 Arabic letters against 500 words, side-bound"
                         : "matcher, 3000 Arabic letters against 500 words, by runs",
               m, resolved > 0);
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s make-inputs DIR | layout FILE.pdf... [--keep DIR] | recognize FILE.pdf [--pages N] | "
                     "stages FILE.pdf [--pages N] | limits DIR\n",
                     argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    return bench::runReporting([&] {
        if (command == "make-inputs" && argc == 3)
            return makeInputs(argv[2]);
        if (command == "limits" && argc == 3)
            return benchLimits(argv[2]);
        if (command == "layout-once" && argc == 3)
            return layoutOnce(argv[2]);
        if (command == "recognize-once" && argc == 4)
            return recognizeOnce(argv[2], std::atoi(argv[3]));
        const Options o = bench::parseFileCommand(argc, argv, 2, kTiming);
        if (command == "layout")
            return benchLayout(o);
        if (command == "recognize")
            return benchRecognize(o);
        if (command == "stages")
            return benchStages(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    });
}
