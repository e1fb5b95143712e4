#include "QuilloConvert/service/Conversions.h"

#include "QuilloConvert/docx/DocxWriter.h"
#include "platform/foundation/Zip.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/Tables.h"
#include "platform/foundation/Files.h"
#include "platform/pdf/Document.h"
#include "platform/spreadsheet/Workbook.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

extern char** environ;

namespace quillo::convert::service {

namespace fs = std::filesystem;

std::optional<OutputFormat> outputFormat(std::string_view raw)
{
    for (const OutputFormat format : {OutputFormat::docx, OutputFormat::xlsx, OutputFormat::pptx})
        if (rawValue(format) == raw)
            return format;
    return std::nullopt;
}

std::string_view rawValue(OutputFormat format)
{
    switch (format) {
    case OutputFormat::docx: return "docx";
    case OutputFormat::xlsx: return "xlsx";
    case OutputFormat::pptx: return "pptx";
    }
    return "docx";
}

std::string_view contentType(OutputFormat format)
{
    switch (format) {
    case OutputFormat::docx: return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    case OutputFormat::xlsx: return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    case OutputFormat::pptx: return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    }
    return "application/octet-stream";
}

std::string_view phaseName(Phase phase)
{
    switch (phase) {
    case Phase::reading: return "reading";
    case Phase::parsing: return "parsing";
    case Phase::building: return "building";
    }
    return "reading";
}

std::optional<double> cellNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    // The whole part: plain digits, or groups of three after the first.
    const std::size_t wholeStart = i;
    std::size_t group = 0;
    bool grouped = false;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',')) {
        if (text[i] == ',') {
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            plain += text[i];
            ++group;
        }
        ++i;
    }
    const std::size_t wholeDigits = plain.size() - (plain.starts_with('-') ? 1 : 0);
    if (grouped && group != 3)
        return std::nullopt;
    // A leading zero before more digits is a code ("0042"), not a number.
    if (wholeDigits > 1 && text[wholeStart] == '0')
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        plain += '.';
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            plain += text[i++];
        if (i == fractionStart)
            return std::nullopt;
    } else if (wholeDigits == 0) {
        return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc{} || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

void SpreadsheetSheets::add(const ExtractedPage& page)
{
    auto cell = [](int row, int column, const std::string& value) {
        SheetCell c{row, column, value};
        if (const auto number = cellNumber(value))
            c.value = *number;
        return c;
    };
    auto [found, lines] = Tables::detect(page);
    for (const DetectedTable& table : found) {
        Sheet sheet{"Table " + std::to_string(m_tables.size() + 1), {}};
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            for (std::size_t c = 0; c < table.rows[r].size(); ++c)
                if (!table.rows[r][c].empty())
                    sheet.cells.push_back(cell(static_cast<int>(r), static_cast<int>(c), table.rows[r][c]));
        m_tables.push_back(std::move(sheet));
    }
    if (!lines.empty() && m_textRow > 0)
        ++m_textRow;  // a blank row between pages
    for (const TextLine& line : lines) {
        const std::string value = line.text();
        if (!value.empty())
            m_text.cells.push_back(cell(m_textRow++, 0, value));
    }
}

std::vector<Sheet> SpreadsheetSheets::sheets() &&
{
    std::vector<Sheet> sheets = std::move(m_tables);
    if (!m_text.cells.empty() || sheets.empty())
        sheets.push_back(std::move(m_text));
    return sheets;
}

namespace {

int checkedPageCount(const ConversionRequest& request)
{
    const auto pdf = pdfdoc::Document::open(request.pdf);
    if (!pdf)
        throw ConversionError("The PDF could not be opened: it may be damaged.");
    if (pdf->isEncrypted() && pdf->pageCount() == 0)
        throw ConversionError("The PDF is password protected. Remove the password first, then convert.");
    const int pages = pdf->pageCount();
    if (pages <= 0)
        throw ConversionError("The PDF has no pages.");
    if (pages > request.maxPages)
        throw ConversionError("The PDF has " + std::to_string(pages) + " pages; the service converts at most " +
                              std::to_string(request.maxPages) + ".");
    return pages;
}

// The pages are read and laid out as they go, so that a long document's
// memory stays flat (see DocxWriter::convert).
void toDocx(const ConversionRequest& request, const PhaseProgress& progress)
{
    const int pages = checkedPageCount(request);
    auto options = DocxWriter::Options::wordJob();
    int laidOut = 0;
    options.onPage = [&](int done, int total) {
        laidOut = total;
        progress(Phase::parsing, done, total);
    };
    progress(Phase::reading, 0, pages);
    try {
        DocxWriter::convert(
            request.pdf, request.result, options,
            [&](int done, int total) {
                progress(Phase::reading, done, total);
                if (done == total)
                    progress(Phase::parsing, 0, total);
            },
            foundation::files::FileProtection::complete);
    } catch (const ExtractionError&) {
        throw ConversionError("The PDF could not be read: it may be encrypted or damaged.");
    } catch (const foundation::ZipFailure&) {
        throw ConversionError("The document is too large to be written as a Word file.");
    }
    progress(Phase::building, laidOut, laidOut);
}

// Each page's tables and lines are found as it is read, so that only the
// cells are held, never the whole document's extraction.
void toXlsx(const ConversionRequest& request, const PhaseProgress& progress)
{
    const int pages = checkedPageCount(request);
    progress(Phase::reading, 0, pages);
    SpreadsheetSheets gathered;
    int readable = 0;
    try {
        PDFExtractor::PageSource source(request.pdf);
        source.readInOrder(
            [&](int, ExtractedPage page) {
                gathered.add(page);
                ++readable;
            },
            [&](int done, int total) { progress(Phase::reading, done, total); });
    } catch (const ExtractionError&) {
        throw ConversionError("The PDF could not be read: it may be encrypted or damaged.");
    }
    progress(Phase::parsing, readable, readable);
    const auto sheets = std::move(gathered).sheets();
    const fs::path part = request.result.string() + ".part";
    progress(Phase::building, 0, readable);
    try {
        spreadsheet::Workbook book(part);
        for (const Sheet& sheet : sheets) {
            book.addSheet(sheet.name);
            std::vector<std::size_t> widths;
            for (const SheetCell& c : sheet.cells) {
                if (c.row >= spreadsheet::Workbook::kMaxRows || c.column >= spreadsheet::Workbook::kMaxColumns)
                    continue;
                if (const auto* number = std::get_if<double>(&c.value)) {
                    book.setNumber(c.row, c.column, *number);
                } else {
                    const auto& value = std::get<std::string>(c.value);
                    book.setText(c.row, c.column, value);
                    if (widths.size() <= static_cast<std::size_t>(c.column))
                        widths.resize(static_cast<std::size_t>(c.column) + 1, 0);
                    widths[static_cast<std::size_t>(c.column)] =
                        std::max(widths[static_cast<std::size_t>(c.column)], value.size());
                }
            }
            for (std::size_t column = 0; column < widths.size(); ++column)
                if (widths[column] > 8)
                    book.setColumnWidth(static_cast<int>(column), static_cast<double>(std::min<std::size_t>(widths[column], 80)) + 2);
        }
        book.close();
    } catch (const spreadsheet::WorkbookError&) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw ConversionError("The spreadsheet could not be written.");
    }
    fs::rename(part, request.result);
    progress(Phase::building, readable, readable);
}

// Runs the office suite headless with the job's own profile and waits for it.
int runOffice(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its chatter is not the service's log, and never a client's.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw ConversionError("The office suite that makes presentations is not installed on the service.");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void toPptx(const ConversionRequest& request, const PhaseProgress& progress)
{
    const int pages = checkedPageCount(request);
    progress(Phase::reading, pages, pages);
    const fs::path profile = request.workFolder / "office-profile";
    const fs::path out = request.workFolder / "office-out";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::owner_all);
    progress(Phase::parsing, 0, pages);
    const int status = runOffice({"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless",
                                  "--norestore", "--nolockcheck", "--infilter=impress_pdf_import", "--convert-to",
                                  "pptx", "--outdir", out.string(), request.pdf.string()});
    const fs::path made = out / (request.pdf.stem().string() + ".pptx");
    std::error_code error;
    if (status != 0 || !fs::is_regular_file(made, error) || fs::file_size(made, error) == 0)
        throw ConversionError("The office suite could not make a presentation of this PDF.");
    progress(Phase::building, 0, pages);
    fs::rename(made, request.result);
    progress(Phase::building, pages, pages);
}

}  // namespace

void convert(const ConversionRequest& request, const PhaseProgress& progress)
{
    switch (request.format) {
    case OutputFormat::docx: toDocx(request, progress); return;
    case OutputFormat::xlsx: toXlsx(request, progress); return;
    case OutputFormat::pptx: toPptx(request, progress); return;
    }
}

}  // namespace quillo::convert::service
