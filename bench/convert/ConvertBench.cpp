// Measures what a conversion to .docx gets back of a page's text, and how
// fast it is, beside LibreOffice's own PDF import on the same files.
//
//   convert_bench make-inputs DIR       the seven samples with their truth, and 100 mixed pages
//   convert_bench accuracy [FILE.pdf TRUTH.json]... [--keep DIR]
//   convert_bench speed [FILE.pdf]... [--runs N] [--warmup N] [--keep DIR]
//   convert_bench corpus [office|producers] [--keep DIR]
//   convert_bench long [FILE.pdf] [--pages N] [--no-peer] [--keep DIR]
//
// accuracy converts every sample with both engines and reads each .docx back
// through LibreOffice (printed to PDF, then pdftotext -layout); LibreOffice's
// import of the same PDF goes the same way, and the extraction alone
// (the page's text lines) shows what the engines start from. Each prints its
// word, line and character accuracy, and the first lines that differ.
// Without files it makes the seven samples. --keep keeps every file made.
//
// corpus prints the office documents of the converter's tests (a report, a
// newsletter, English beside Arabic, Arabic prose in two columns, a landscape
// page, a formatted notice, a figure, a ruled table, an invoice's columns
// without rules, lists, a paragraph over a page break, several faces and a
// scanned letter) with LibreOffice and scores, per document, our conversion
// beside LibreOffice's import and pdftotext: how alike the text reads to the
// true text by words and by characters, the tables found and their shapes
// (beside the document's own), the
// Arabic paragraphs marked right to left, the bold and italic stretches kept,
// the characters lost or doubled and the paragraphs outside tables that come
// back whole, each as one paragraph of its own, and how many paragraphs
// outside tables come back for each of the source's. Beside them it makes
// the documents of other producers (a browser's print, pdfLaTeX, PostScript,
// cairo, SVG, MuPDF and recognised scans) and scores them the same way;
// ours runs as the command without options (the app's Word job), timed with
// its peak memory. Totals per producer close the table. "office" or
// "producers" scores one corpus only.
//
// long times whole conversions of one long document as processes, our
// `quillo-convert --detect-rtl` (the default route, then every page to the
// port engine) beside soffice's import, and prints each side's time per page,
// the ratio per page and each process's peak RSS; ours runs on the first half
// of the pages too, so that a peak growing with the page count shows. Without
// a file the document is made here: the corpus documents printed and the
// mixed pages, repeated in turn up to N pages (280 unless --pages).
// --no-peer leaves soffice's import out (it takes about 26 minutes on 280
// pages), for timing our side alone.
//
// speed times one conversion per page beside
// `soffice --infilter=writer_pdf_import --convert-to docx`, both whole
// programs (ours quillo-convert, as the app's Word job converts) run by
// turns; pages without a text layer, which the engines read by recognition,
// are timed apart.

#include "QuilloConvert/bench/SampleMaker.h"
#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/docx/DocxWriter.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/TextGrouping.h"
#include "QuilloConvert/port/PortEngine.h"
#include "bench/support/Bench.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/imaging/Image.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;
using convert::Scoring::Lines;

namespace {

// One import by LibreOffice takes seconds a page: one timed run is the default.
constexpr bench::Options kTiming{1, 0};
constexpr int kMixedPages = 100;

struct Input {
    std::string name;
    fs::path pdf;
    convert::SampleMaker::Sample truth;
};

std::string fixed(double value, int decimals = 3)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

void setEngine(const char* value) { ::setenv("QUILLO_ENGINE", value, 1); }

// LibreOffice with a profile of its own, so that it neither touches the
// user's nor waits for a running instance.
std::vector<std::string> office(const fs::path& work, std::vector<std::string> arguments)
{
    std::vector<std::string> argv{"soffice", "-env:UserInstallation=file://" + (work / "office-profile").string(),
                                  "--headless"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

void runOffice(const fs::path& work, std::vector<std::string> arguments)
{
    const auto run = bench::runProgram(office(work, std::move(arguments)), true);
    if (run.exitCode != 0)
        throw std::runtime_error("soffice failed (exit " + std::to_string(run.exitCode) + ")");
}

Lines printedLines(const fs::path& pdf)
{
    if (!fs::exists(pdf))
        return {};
    const auto run = bench::runProgram({"pdftotext", "-layout", pdf.string(), "-"}, true);
    return run.exitCode == 0 ? convert::Scoring::linesOfText(run.output) : Lines{};
}

Lines extractedLines(const convert::ExtractedDocument& document)
{
    Lines out;
    for (const auto& page : document.pages) {
        for (const auto& line : convert::TextGrouping::lines(page)) {
            std::vector<std::string> words;
            for (const auto& word : line.words)
                words.push_back(word.text());
            out.push_back(std::move(words));
        }
    }
    return out;
}

void writeTruth(const fs::path& file, const convert::SampleMaker::Sample& sample)
{
    foundation::files::writeFileAtomically(file, foundation::encodeJson(sample.toJson()),
                                           foundation::files::FileProtection::none);
}

std::vector<Input> makeSamples(const fs::path& folder)
{
    fs::create_directories(folder);
    std::vector<Input> out;
    for (const auto& spec : convert::SampleMaker::specs()) {
        const auto pdf = folder / (spec.name + ".pdf");
        auto truth = convert::SampleMaker::render(spec, pdf);
        writeTruth(folder / (spec.name + ".json"), truth);
        out.push_back({spec.name, pdf, std::move(truth)});
    }
    return out;
}

graphics::TextStyle style(double size, std::string family = {})
{
    graphics::TextStyle s;
    s.font.size = size;
    s.font.family = std::move(family);
    return s;
}

// Letters, two-column pages, ruled tables and Arabic receipts, and every
// tenth page a scan: a picture of text with no text layer.
void writeMixed(const fs::path& file, int pages = kMixedPages)
{
    const std::string words[] = {"steady", "growth", "across", "every", "region", "with", "gains", "in", "the",
                                 "northern", "offices", "costs", "stayed", "within", "plan", "and", "budget"};
    auto sentence = [&](int seed, int count) {
        std::string out;
        for (int w = 0; w < count; ++w)
            out += (w ? " " : "") + words[(seed * 7 + w * 3) % 17];
        return out;
    };
    graphics::PDFContext pdf(file);
    if (!pdf.isValid())
        throw std::runtime_error("cannot write " + file.string());
    for (int page = 0; page < pages; ++page) {
        auto& canvas = pdf.beginPage({595, 842});
        canvas.setFillColor(graphics::Color::black());
        if (page % 10 == 9) {
            graphics::BitmapContext scan(1190, 1684);
            for (int line = 0; line < 40; ++line)
                scan.canvas().drawText(sentence(page + line, 9), style(22), {110, 120.0 + line * 36, 980, 36});
            canvas.drawImage(scan.image(), {0, 0, 595, 842});
            continue;
        }
        canvas.drawText("Report page " + std::to_string(page + 1), style(18), {56, 50, 480, 26});
        switch (page % 4) {
        case 0:
            for (int p = 0; p < 6; ++p)
                canvas.drawText(sentence(page * 6 + p, 60), style(11), {56, 100.0 + p * 115, 483, 110});
            break;
        case 1:
            for (int line = 0; line < 40; ++line)
                for (int column = 0; column < 2; ++column)
                    canvas.drawText(sentence(page + line * 2 + column, 5), style(10),
                                    {56.0 + column * 250, 100.0 + line * 16, 230, 16});
            break;
        case 2: {
            const double top = 110, rowHeight = 24;
            canvas.setLineWidth(0.75);
            for (int r = 0; r <= 12; ++r) {
                canvas.moveTo({56, top + r * rowHeight});
                canvas.lineTo({539, top + r * rowHeight});
                canvas.strokePath();
            }
            for (int c = 0; c <= 4; ++c) {
                canvas.moveTo({56 + c * 120.75, top});
                canvas.lineTo({56 + c * 120.75, top + 12 * rowHeight});
                canvas.strokePath();
            }
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 4; ++c)
                    canvas.drawText(c == 0 ? sentence(page + r, 2) : std::to_string((page + 1) * (r + 3) * (c + 7)),
                                    style(10), {60 + c * 120.75, top + r * rowHeight + 6, 112, 16});
            break;
        }
        case 3: {
            auto arabic = style(14, graphics::installedFamily("GeezaPro"));
            arabic.alignment = graphics::TextAlignment::right;
            for (int line = 0; line < 20; ++line)
                canvas.drawText(line % 2 ? "إيصال دفع رسوم الخدمة رقم " + std::to_string(1000 + line)
                                         : "المبلغ الإجمالي المستحق على هذه الفاتورة",
                                arabic, {56, 100.0 + line * 30, 483, 28});
            break;
        }
        }
    }
    if (!pdf.finish())
        throw std::runtime_error("cannot write " + file.string());
}

int makeInputs(const fs::path& folder)
{
    makeSamples(folder);
    writeMixed(folder / "mixed-100.pdf");
    std::printf("wrote the seven samples with their truth and mixed-100.pdf to %s\n", folder.c_str());
    return 0;
}

struct Scored {
    std::string method;
    convert::Scoring::Result result;
};

void printScore(const Scored& s, const convert::Scoring::Result* reference)
{
    const auto& r = s.result;
    std::printf("  %-12s words %s  lines %s  chars %s  (%zu of %zu words)", s.method.c_str(), fixed(r.wordAccuracy).c_str(),
                fixed(r.lineAccuracy).c_str(), fixed(r.charAccuracy).c_str(), r.producedWords, r.expectedWords);
    if (reference) {
        auto ratio = [](double ours, double theirs) { return theirs > 0 ? fixed(ours / theirs, 2) : std::string("inf"); };
        std::printf("  ratio to LibreOffice: words %s, chars %s", ratio(r.wordAccuracy, reference->wordAccuracy).c_str(),
                    ratio(r.charAccuracy, reference->charAccuracy).c_str());
    }
    std::printf("\n");
    for (const auto& example : r.examples)
        std::printf("      %s\n", example.c_str());
}

int benchAccuracy(const bench::FileCommand& o)
{
    if (o.inputs.size() % 2 != 0)
        throw std::runtime_error("accuracy takes pairs of FILE.pdf TRUTH.json");
    const fs::path work = o.keep ? *o.keep : bench::scratchFolder("accuracy");
    fs::create_directories(work);
    std::vector<Input> inputs;
    if (o.inputs.empty()) {
        inputs = makeSamples(work / "samples");
    } else {
        for (std::size_t i = 0; i < o.inputs.size(); i += 2) {
            const auto truth = convert::SampleMaker::Sample::fromJson(
                foundation::parseJson(foundation::files::readFile(o.inputs[i + 1], 16 << 20)));
            inputs.push_back({fs::path(o.inputs[i]).stem().string(), o.inputs[i], truth});
        }
    }

    const char* engines[] = {"hybrid", "port"};
    const fs::path ours = work / "ours", imported = work / "imported", printed = work / "printed";
    fs::create_directories(ours);
    std::vector<convert::ExtractedDocument> documents;
    std::vector<std::string> toPrint;
    for (const auto& input : inputs) {
        documents.push_back(convert::PDFExtractor::extract(input.pdf));
        for (const char* engine : engines) {
            setEngine(engine);
            const auto out = ours / (input.name + "." + engine + ".docx");
            convert::DocxWriter::write(documents.back(), out, convert::DocxWriter::Options(false, true, false));
            toPrint.push_back(out.string());
        }
    }
    // One start of LibreOffice for all the imports and one for all the prints.
    std::vector<std::string> importArguments{"--infilter=writer_pdf_import", "--convert-to", "docx", "--outdir",
                                             imported.string()};
    for (const auto& input : inputs)
        importArguments.push_back(input.pdf.string());
    runOffice(work, importArguments);
    for (const auto& input : inputs)
        toPrint.push_back((imported / (input.pdf.stem().string() + ".docx")).string());
    std::vector<std::string> printArguments{"--convert-to", "pdf", "--outdir", printed.string()};
    printArguments.insert(printArguments.end(), toPrint.begin(), toPrint.end());
    runOffice(work, printArguments);

    bool enginesHold[2] = {true, true};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& input = inputs[i];
        const Lines& truth = input.truth.lines;
        std::printf("%s (%zu lines, %zu words)\n", input.name.c_str(), truth.size(), input.truth.wordCount());
        const Scored theirs{"LibreOffice",
                            convert::Scoring::score(printedLines(printed / (input.pdf.stem().string() + ".pdf")), truth,
                                                    input.name)};
        for (int e = 0; e < 2; ++e) {
            const Scored s{engines[e], convert::Scoring::score(
                                           printedLines(printed / (input.name + "." + engines[e] + ".pdf")), truth,
                                           input.name)};
            printScore(s, &theirs.result);
            enginesHold[e] = enginesHold[e] && s.result.wordAccuracy >= theirs.result.wordAccuracy
                             && s.result.charAccuracy >= theirs.result.charAccuracy;
        }
        printScore(theirs, nullptr);
        printScore({"extraction", convert::Scoring::score(extractedLines(documents[i]), truth, input.name)},
                   &theirs.result);
    }
    for (int e = 0; e < 2; ++e)
        std::printf("figure: %s word and character accuracy >= LibreOffice's on every sample: %s\n", engines[e],
                    enginesHold[e] ? "yes" : "no");
    if (o.keep)
        std::printf("kept every file in %s\n", o.keep->c_str());
    return 0;
}

// What a .docx holds, read by python-docx's XML: its text, paragraph by
// paragraph in document order (text boxes and table cells included, the
// fallback copies of drawings left out), its tables, its paragraphs with
// Arabic letters and how many of them are marked right to left, and the text
// of its bold and of its italic runs, each run on a line, and the shape
// (rows x columns) of each table of the body.
constexpr const char* kReadDocx = R"(
import json, re, sys, docx
from docx.oxml.ns import qn
MC = '{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback'
body = docx.Document(sys.argv[1]).element.body
def kept(e):
    while e is not None:
        if e.tag == MC:
            return False
        e = e.getparent()
    return True
arabic = re.compile('[\u0600-\u06FF\uFB50-\uFDFF\uFE70-\uFEFF]')
paragraphs, bold, italic = [], [], []
for p in body.iter(qn('w:p')):
    if not kept(p):
        continue
    text = ''
    for t in p.iter(qn('w:t')):
        owner = t.getparent()
        while owner is not None and owner.tag != qn('w:p'):
            owner = owner.getparent()
        if owner is p:
            text += t.text or ''
    pr = p.find(qn('w:pPr'))
    paragraphs.append((text, pr is not None and pr.find(qn('w:bidi')) is not None))
for r in body.iter(qn('w:r')):
    if not kept(r):
        continue
    pr = r.find(qn('w:rPr'))
    text = ''.join(t.text or '' for t in r.findall(qn('w:t')))
    on = lambda tag: pr is not None and pr.find(qn(tag)) is not None and pr.find(qn(tag)).get(qn('w:val')) not in ('0', 'false')
    if on('w:b'):
        bold.append(text)
    if on('w:i'):
        italic.append(text)
def outside(p):
    e = p.getparent()
    while e is not None:
        if e.tag == qn('w:tbl'):
            return False
        e = e.getparent()
    return True
prose = sum(1 for p in body.iter(qn('w:p')) if kept(p) and outside(p) and ''.join(t.text or '' for t in p.iter(qn('w:t'))).strip())
withArabic = [b for text, b in paragraphs if arabic.search(text)]
print(json.dumps({'text': '\n'.join(text for text, _ in paragraphs),
                  'tables': sum(1 for t in body.iter(qn('w:tbl')) if kept(t)),
                  'shapes': ' '.join('%dx%d' % (len(t.rows), len(t.columns)) for t in docx.Document(sys.argv[1]).tables),
                  'arabic': len(withArabic), 'marked': sum(withArabic), 'prose': prose,
                  'bold': '\n'.join(bold), 'italic': '\n'.join(italic)}))
)";

struct Read {
    Lines lines;
    std::optional<std::vector<std::string>> paragraphs;  // each paragraph's words joined by single spaces
    std::optional<int> tables, arabic, marked, prose;
    std::string bold, italic, shapes = "-";
    bool faces = false;  // whether bold and italic were read
};

Read readDocx(const fs::path& file)
{
    Read out;
    if (!fs::exists(file))
        return out;
    const auto run = bench::runProgram({"/usr/bin/python3", "-c", kReadDocx, file.string()}, true);
    if (run.exitCode != 0)
        throw std::runtime_error("python-docx could not read " + file.string());
    const auto json = foundation::parseJson(run.output);
    out.lines = convert::Scoring::linesOfText(json.at("text").get<std::string>());
    out.paragraphs.emplace();
    for (const auto& line : convert::Scoring::linesOfText(json.at("text").get<std::string>())) {
        std::string joined;
        for (const auto& word : line)
            joined += (joined.empty() ? "" : " ") + word;
        out.paragraphs->push_back(std::move(joined));
    }
    out.tables = json.at("tables").get<int>();
    if (const auto shapes = json.at("shapes").get<std::string>(); !shapes.empty())
        out.shapes = shapes;
    out.arabic = json.at("arabic").get<int>();
    out.marked = json.at("marked").get<int>();
    out.prose = json.at("prose").get<int>();
    out.bold = json.at("bold").get<std::string>();
    out.italic = json.at("italic").get<std::string>();
    out.faces = true;
    return out;
}

// Of the stretches, how many stand whole in `runs` (the text of runs shown
// in one face, a line each, read with the lines joined by spaces).
int stretchesKept(const std::vector<std::string>& stretches, std::string runs)
{
    std::replace(runs.begin(), runs.end(), '\n', ' ');
    return static_cast<int>(std::count_if(stretches.begin(), stretches.end(), [&](const std::string& s) {
        return runs.find(s) != std::string::npos;
    }));
}

// One document of a corpus: where it came from and its true paragraphs.
struct CorpusEntry {
    std::string name;
    std::string producer;  // "office" for the office documents printed by LibreOffice
    fs::path pdf;
    std::vector<test::convert::OfficeParagraph> truth;  // heading, then body
};

std::vector<test::convert::OfficeParagraph> paragraphsOf(const test::convert::OfficeDocument& d)
{
    auto out = d.heading;
    out.insert(out.end(), d.body.begin(), d.body.end());
    return out;
}

std::vector<CorpusEntry> officeEntries(const fs::path& work)
{
    const auto& corpus = test::convert::officeCorpus();
    const auto printed = test::convert::printWithOffice(work, corpus);
    if (printed.empty())
        throw std::runtime_error("LibreOffice could not print the corpus");
    std::vector<CorpusEntry> out;
    for (std::size_t d = 0; d < corpus.size(); ++d)
        out.push_back({corpus[d].name, "office", printed[d], paragraphsOf(corpus[d])});
    return out;
}

std::vector<CorpusEntry> producedEntries(const fs::path& work)
{
    std::vector<CorpusEntry> out;
    for (const auto& d : test::convert::producedCorpus()) {
        const auto made = test::convert::produce(d, work / "produced");
        if (!made.skipped.empty()) {
            std::printf("%s left out: %s\n", d.name.c_str(), made.skipped.c_str());
            continue;
        }
        out.push_back({d.name, std::string(test::convert::producerName(d.producer)), made.pdf, paragraphsOf(d.truth)});
    }
    return out;
}

// A method's scores on one document, summed per producer.
struct Tally {
    int documents = 0, below = 0;
    double chars = 0, words = 0, paragraphRatio = 0;
    int bold = 0, boldTotal = 0, italic = 0, italicTotal = 0, marked = 0, arabic = 0, whole = 0, wholeTotal = 0;
    int tablesRight = 0;  // documents with exactly the source's number of tables
};

int benchCorpus(const bench::FileCommand& o)
{
    const fs::path work = o.keep ? *o.keep : bench::scratchFolder("corpus");
    fs::create_directories(work);
    // "office" or "producers" keeps one corpus; both by default.
    const bool office = o.inputs.empty() || o.inputs.front() == "office";
    const bool produced = o.inputs.empty() || o.inputs.front() == "producers";
    std::vector<CorpusEntry> entries;
    if (office)
        entries = officeEntries(work);
    if (produced)
        for (auto& e : producedEntries(work))
            entries.push_back(std::move(e));
    const fs::path ours = work / "ours", imported = work / "imported";
    fs::create_directories(ours);
    std::vector<std::string> importArguments{"--infilter=writer_pdf_import", "--convert-to", "docx", "--outdir",
                                             imported.string()};
    for (const auto& e : entries)
        importArguments.push_back(e.pdf.string());
    runOffice(work, importArguments);

    std::printf("%-26s %-9s %-11s %6s %6s %6s %-9s %7s %7s %7s %9s %7s %7s %8s %7s\n", "document", "producer", "method",
                "chars", "words", "tables", "shapes", "rtl", "bold", "italic", "lost/dbl", "whole", "paras", "ms", "MiB");
    bool holds = true;
    std::map<std::string, std::map<std::string, Tally>> tallies;  // producer, method
    std::vector<std::string> producerOrder;
    for (const auto& entry : entries) {
        if (std::find(producerOrder.begin(), producerOrder.end(), entry.producer) == producerOrder.end())
            producerOrder.push_back(entry.producer);
        const auto& pdf = entry.pdf;
        std::string truthText;
        std::vector<std::string> bold, italic;
        int rightToLeft = 0, tables = 0;
        std::string shapes;
        std::vector<std::string> truthParagraphs;  // of text outside tables, words joined by single spaces
        for (const auto& p : entry.truth) {
            if (p.table) {
                const auto grid = test::convert::cellGrid(*p.table);
                shapes += (shapes.empty() ? "" : " ") + std::to_string(grid.size()) + "x" + std::to_string(grid[0].size());
                ++tables;
            }
            truthText += test::convert::plainText(p) + "\n";
            if (!p.table && !p.picture) {
                std::string joined;
                for (const auto& line : convert::Scoring::linesOfText(test::convert::plainText(p)))
                    for (const auto& word : line)
                        joined += (joined.empty() ? "" : " ") + word;
                truthParagraphs.push_back(std::move(joined));
            }
            const auto b = test::convert::emphasised(p, true), i = test::convert::emphasised(p, false);
            bold.insert(bold.end(), b.begin(), b.end());
            italic.insert(italic.end(), i.begin(), i.end());
            rightToLeft += p.rightToLeft;
        }
        const Lines truth = convert::Scoring::linesOfText(truthText);
        const auto truthWords = convert::Scoring::normalisedWords(truth);
        const auto truthChars = convert::Scoring::normalisedCharacters(truth);

        // Ours as the app converts: the command without options is the Word job.
        ::unsetenv("QUILLO_ENGINE");
        const auto converted = ours / (pdf.stem().string() + ".docx");
        const auto timed = bench::runProgram({QUILLO_CONVERT_EXECUTABLE, pdf.string(), converted.string()});
        if (timed.exitCode != 0)
            throw std::runtime_error("quillo-convert failed on " + pdf.string());
        Read layer;
        const auto text = bench::runProgram({"pdftotext", "-layout", "-enc", "UTF-8", pdf.string(), "-"}, true);
        layer.lines = convert::Scoring::linesOfText(text.exitCode == 0 ? text.output : std::string());

        const std::pair<const char*, Read> methods[] = {
            {"ours", readDocx(converted)},
            {"LibreOffice", readDocx(imported / (pdf.stem().string() + ".docx"))},
            {"pdftotext", std::move(layer)},
        };
        double floor[2] = {0, 0};
        for (const auto& [method, read] : methods) {
            const auto words = convert::Scoring::normalisedWords(read.lines);
            const auto chars = convert::Scoring::normalisedCharacters(read.lines);
            const double charSimilarity = convert::Scoring::similarity(chars, truthChars);
            const double wordSimilarity = convert::Scoring::similarity(words, truthWords);
            const auto census = convert::Scoring::census(chars, truthChars);
            auto count = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("-"); };
            const std::string rtl = read.marked ? count(read.marked) + "/" + count(read.arabic) : "-";
            const int boldKept = stretchesKept(bold, read.bold), italicKept = stretchesKept(italic, read.italic);
            auto kept = [&](int n, const std::vector<std::string>& stretches) {
                return read.faces ? std::to_string(n) + "/" + std::to_string(stretches.size()) : std::string("-");
            };
            // The document's paragraphs that come back whole, each as one paragraph.
            std::string whole = "-";
            int wholeCount = 0;
            if (read.paragraphs) {
                wholeCount = static_cast<int>(std::count_if(truthParagraphs.begin(), truthParagraphs.end(), [&](const std::string& t) {
                    return std::find(read.paragraphs->begin(), read.paragraphs->end(), t) != read.paragraphs->end();
                }));
                whole = std::to_string(wholeCount) + "/" + std::to_string(truthParagraphs.size());
            }
            const double paragraphRatio = read.prose && !truthParagraphs.empty()
                                              ? static_cast<double>(*read.prose) / static_cast<double>(truthParagraphs.size())
                                              : 0;
            const bool isOurs = std::string_view(method) == "ours";
            std::printf("%-26s %-9s %-11s %6s %6s %6s %-9s %7s %7s %7s %9s %7s %7s %8s %7s\n", entry.name.c_str(),
                        entry.producer.c_str(), method, fixed(charSimilarity).c_str(), fixed(wordSimilarity).c_str(),
                        count(read.tables).c_str(), read.tables ? read.shapes.c_str() : "-", rtl.c_str(),
                        kept(boldKept, bold).c_str(), kept(italicKept, italic).c_str(),
                        (std::to_string(census.lost) + "/" + std::to_string(census.doubled)).c_str(), whole.c_str(),
                        read.prose ? fixed(paragraphRatio, 2).c_str() : "-", isOurs ? fixed(timed.milliseconds, 0).c_str() : "-",
                        isOurs ? fixed(static_cast<double>(timed.peakRssKiB) / 1024, 0).c_str() : "-");
            if (std::string_view(method) == "pdftotext") {
                floor[0] = charSimilarity;
                floor[1] = wordSimilarity;
            }
            auto& t = tallies[entry.producer][method];
            ++t.documents;
            t.chars += charSimilarity;
            t.words += wordSimilarity;
            t.paragraphRatio += paragraphRatio;
            t.bold += boldKept;
            t.boldTotal += static_cast<int>(bold.size());
            t.italic += italicKept;
            t.italicTotal += static_cast<int>(italic.size());
            t.marked += read.marked.value_or(0);
            t.arabic += read.arabic.value_or(0);
            t.whole += wholeCount;
            t.wholeTotal += static_cast<int>(truthParagraphs.size());
            t.tablesRight += read.tables && *read.tables == tables;
        }
        // Ours against the text layer's own reading.
        const auto words = convert::Scoring::normalisedWords(methods[0].second.lines);
        const auto chars = convert::Scoring::normalisedCharacters(methods[0].second.lines);
        const bool documentHolds = convert::Scoring::similarity(chars, truthChars) >= floor[0] - 0.02
                                   && convert::Scoring::similarity(words, truthWords) >= floor[1] - 0.02;
        holds = holds && documentHolds;
        tallies[entry.producer]["ours"].below += !documentHolds;
        std::printf("%-26s (%d paragraphs right to left in the source, %zu paragraphs, tables %s)%s\n", "", rightToLeft,
                    truthParagraphs.size(), shapes.empty() ? "none" : shapes.c_str(), documentHolds ? "" : "  below pdftotext");
    }

    std::printf("\nper producer (means of chars, words and paragraphs over the source's; sums of the rest)\n");
    std::printf("%-9s %-11s %4s %6s %6s %7s %9s %9s %9s %9s %7s %6s\n", "producer", "method", "docs", "chars", "words",
                "tables=", "bold", "italic", "rtl", "whole", "paras", "below");
    for (const auto& producer : producerOrder)
        for (const char* method : {"ours", "LibreOffice", "pdftotext"}) {
            const auto& t = tallies[producer][method];
            const double n = std::max(t.documents, 1);
            const bool text = std::string_view(method) == "pdftotext";
            auto ratio = [&](int a, int b) { return text ? std::string("-") : std::to_string(a) + "/" + std::to_string(b); };
            std::printf("%-9s %-11s %4d %6s %6s %7s %9s %9s %9s %9s %7s %6s\n", producer.c_str(), method, t.documents,
                        fixed(t.chars / n).c_str(), fixed(t.words / n).c_str(),
                        text ? "-" : (std::to_string(t.tablesRight) + "/" + std::to_string(t.documents)).c_str(),
                        ratio(t.bold, t.boldTotal).c_str(), ratio(t.italic, t.italicTotal).c_str(),
                        ratio(t.marked, t.arabic).c_str(), ratio(t.whole, t.wholeTotal).c_str(),
                        text ? "-" : fixed(t.paragraphRatio / n, 2).c_str(),
                        std::string_view(method) == "ours" ? std::to_string(t.below).c_str() : "-");
        }
    std::printf("figure: ours reads at least as alike as pdftotext (within 0.02) by characters and words on every "
                "document: %s\n",
                holds ? "yes" : "no");
    if (o.keep)
        std::printf("kept every file in %s\n", o.keep->c_str());
    return 0;
}

// The pages of `pdf` listed (1-based) as a file of their own.
fs::path subset(const fs::path& pdf, const std::vector<int>& pages, const fs::path& out)
{
    std::string list;
    for (const int p : pages)
        list += (list.empty() ? "" : ",") + std::to_string(p);
    const auto run = bench::runProgram({"qpdf", "--empty", "--pages", pdf.string(), list, "--", out.string()});
    if (run.exitCode != 0 && run.exitCode != 3)
        throw std::runtime_error("qpdf could not cut " + pdf.string());
    return out;
}

int benchSpeed(const bench::FileCommand& o)
{
    const fs::path work = o.keep ? *o.keep : bench::scratchFolder("speed");
    fs::create_directories(work);
    std::vector<fs::path> inputs(o.inputs.begin(), o.inputs.end());
    if (inputs.empty()) {
        inputs.push_back(work / "mixed-100.pdf");
        writeMixed(inputs.back());
    }
    for (const auto& pdf : inputs) {
        const auto document = convert::PDFExtractor::extract(pdf);
        std::vector<int> withText, withoutText;
        for (const auto& page : document.pages) {
            const bool text = std::any_of(page.chars.begin(), page.chars.end(), [](const convert::ExtractedChar& c) {
                return !convert::TextGrouping::isWhitespace(c.value);
            });
            (text ? withText : withoutText).push_back(static_cast<int>(page.index) + 1);
        }
        struct Group {
            std::string label;
            std::vector<int> pages;
        };
        const Group groups[] = {{"pages with a text layer", withText},
                                {"pages without one (read by recognition)", withoutText}};
        for (const auto& group : groups) {
            if (group.pages.empty())
                continue;
            const auto part = subset(pdf, group.pages,
                                     work / (pdf.stem().string() + "-" + std::to_string(&group - groups) + ".pdf"));
            const double n = static_cast<double>(group.pages.size());
            const auto tool = office(work, {"--infilter=writer_pdf_import", "--convert-to", "docx", "--outdir",
                                            (work / "imported").string(), part.string()});
            for (const char* engine : {"hybrid", "port"}) {
                setEngine(engine);
                const auto out = work / (part.stem().string() + "." + engine + ".docx");
                // Ours as the tool is timed: the converter's program, by turns with it.
                const auto timed = bench::timeInterleaved(o.timing, {QUILLO_CONVERT_EXECUTABLE, part.string(), out.string()},
                                                          tool);
                const double oursPerPage = timed.ours.median() / n, theirsPerPage = timed.theirs.median() / n;
                std::printf("%s, %s (%zu): %s ours %s ms/page, soffice import %s ms/page, ratio %s (median of %d runs, "
                            "whole programs)\n",
                            pdf.filename().c_str(), group.label.c_str(), group.pages.size(), engine,
                            fixed(oursPerPage, 1).c_str(), fixed(theirsPerPage, 1).c_str(),
                            fixed(oursPerPage / theirsPerPage, 3).c_str(), o.timing.runs);
                bench::printComparison("  " + std::string(engine) + " conversion", timed.ours, timed.theirs);
                if (std::string_view(engine) == "port") {
                    // The port engine parses each page once, however many times it reads the parse.
                    const auto extracted = convert::PDFExtractor::extract(part);
                    const auto before = convert::PortEngine::pagesParsed();
                    convert::DocxWriter::write(extracted, out, convert::DocxWriter::Options(false, true, true));
                    std::printf("  port parsed %lld pages in one conversion of %zu pages\n",
                                static_cast<long long>(convert::PortEngine::pagesParsed() - before),
                                extracted.pages.size());
                }
            }
        }
    }
    return 0;
}


int pageCount(const fs::path& pdf)
{
    const auto run = bench::runProgram({"qpdf", "--show-npages", pdf.string()}, true);
    int count = 0;
    const auto [end, error] = std::from_chars(run.output.data(), run.output.data() + run.output.size(), count);
    if (run.exitCode != 0 || error != std::errc() || count <= 0)
        throw std::runtime_error("qpdf could not count the pages of " + pdf.string());
    return count;
}

// The sources' pages one file after another, the sources taken in turn
// again until the result has `pages` pages.
fs::path concatenated(const std::vector<fs::path>& sources, int pages, const fs::path& out)
{
    std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
    std::vector<int> counts;
    for (const auto& source : sources)
        counts.push_back(pageCount(source));
    for (int taken = 0, s = 0; taken < pages; s = (s + 1) % static_cast<int>(sources.size())) {
        const int take = std::min(counts[static_cast<std::size_t>(s)], pages - taken);
        argv.push_back(sources[static_cast<std::size_t>(s)].string());
        argv.push_back("1-" + std::to_string(take));
        taken += take;
    }
    argv.push_back("--");
    argv.push_back(out.string());
    const auto run = bench::runProgram(argv);
    if (run.exitCode != 0 && run.exitCode != 3)
        throw std::runtime_error("qpdf could not join the pages of " + out.string());
    return out;
}

std::string mebibytes(long kib) { return kib < 0 ? std::string("n/a") : fixed(static_cast<double>(kib) / 1024, 1) + " MiB"; }

int benchLong(const bench::FileCommand& o)
{
    const fs::path work = o.keep ? *o.keep : bench::scratchFolder("long");
    fs::create_directories(work);
    std::vector<std::string> inputs = o.inputs;
    const bool peer = std::erase(inputs, std::string("--no-peer")) == 0;
    fs::path pdf;
    if (!inputs.empty()) {
        pdf = inputs.front();
    } else {
        auto sources = test::convert::printWithOffice(work / "corpus", test::convert::officeCorpus());
        if (sources.empty())
            throw std::runtime_error("LibreOffice could not print the corpus");
        sources.push_back(work / "mixed-100.pdf");
        writeMixed(sources.back());
        pdf = concatenated(sources, o.pages.value_or(280), work / "long.pdf");
    }
    const int pages = pageCount(pdf);
    const fs::path half = subset(pdf, [&] {
        std::vector<int> first;
        for (int p = 1; p <= (pages + 1) / 2; ++p)
            first.push_back(p);
        return first;
    }(), work / (pdf.stem().string() + "-half.pdf"));
    const int halfPages = pageCount(half);

    auto run = [](const std::vector<std::string>& argv) {
        auto done = bench::runProgram(argv);
        if (done.exitCode != 0)
            throw std::runtime_error(argv.front() + " failed (exit " + std::to_string(done.exitCode) + ")");
        return done;
    };
    std::optional<double> theirsPerPage;
    if (peer) {
        const fs::path imported = work / "imported";
        const auto theirs = run(office(work, {"--infilter=writer_pdf_import", "--convert-to", "docx", "--outdir",
                                              imported.string(), pdf.string()}));
        theirsPerPage = theirs.milliseconds / pages;
        std::printf("%s, %d pages: soffice import %s ms/page (%s s, CPU %s s, peak RSS %s)\n", pdf.filename().c_str(),
                    pages, fixed(*theirsPerPage, 1).c_str(), fixed(theirs.milliseconds / 1000, 1).c_str(),
                    fixed(theirs.cpuMilliseconds / 1000, 1).c_str(), mebibytes(theirs.peakRssKiB).c_str());
    } else {
        std::printf("%s, %d pages (soffice's import left out)\n", pdf.filename().c_str(), pages);
    }
    for (const char* engine : {"default", "port"}) {
        if (std::string_view(engine) == "port")
            setEngine("port");
        else
            ::unsetenv("QUILLO_ENGINE");
        auto ours = [&](const fs::path& in) {
            return run({QUILLO_CONVERT_EXECUTABLE, "--detect-rtl", in.string(),
                        (work / (in.stem().string() + "." + engine + ".docx")).string()});
        };
        const auto whole = ours(pdf), halved = ours(half);
        const double perPage = whole.milliseconds / pages;
        std::printf("  ours, %s route: %s ms/page (%s s, CPU %s s), ratio per page %s; peak RSS %s "
                    "(%s on the first %d pages)\n",
                    engine, fixed(perPage, 1).c_str(), fixed(whole.milliseconds / 1000, 1).c_str(),
                    fixed(whole.cpuMilliseconds / 1000, 1).c_str(), theirsPerPage ? fixed(perPage / *theirsPerPage, 3).c_str() : "n/a",
                    mebibytes(whole.peakRssKiB).c_str(), mebibytes(halved.peakRssKiB).c_str(), halfPages);
    }
    ::unsetenv("QUILLO_ENGINE");
    if (o.keep)
        std::printf("kept every file in %s\n", o.keep->c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s make-inputs DIR | accuracy [FILE.pdf TRUTH.json]... [--keep DIR] | "
                     "speed [FILE.pdf]... [--runs N] [--warmup N] [--keep DIR] | corpus [office|producers] [--keep DIR] | "
                     "long [FILE.pdf] [--pages N] [--no-peer] [--keep DIR]\n",
                     argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    const int status = bench::runReporting([&] {
        if (command == "make-inputs" && argc == 3)
            return makeInputs(argv[2]);
        const auto o = bench::parseFileCommand(argc, argv, 2, kTiming);
        if (command == "accuracy")
            return benchAccuracy(o);
        if (command == "speed")
            return benchSpeed(o);
        if (command == "corpus")
            return benchCorpus(o);
        if (command == "long")
            return benchLong(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    });
    bench::removeScratch();
    return status;
}
