/*
 * Converts a PDF into a Word, Excel or PowerPoint file and reports progress by phase. convert
 * picks the route by format: Word output goes straight from the converter to the file, while the
 * other two have the same converter write a Word body, which layOut reads back as pages of blocks.
 * Those pages go through SpreadsheetSheets into a workbook, or to Slides with their pictures in a
 * PictureSpool. Each route checks the page count before layout and turns the failures it knows
 * into ConversionError; other exceptions pass through.
 */
#include "QuilloConvert/service/Conversions.h"

#include "QuilloConvert/docx/DocxWriter.h"
#include "platform/foundation/Zip.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/service/Slides.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/ReplacingWriter.h"
#include "platform/foundation/SpoolFile.h"
#include "platform/pdf/Document.h"
#include "platform/spreadsheet/Workbook.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace quillo::convert::service {

namespace fs = std::filesystem;

std::optional<OutputFormat> outputFormat(std::string_view raw)
{
    // Matching goes through rawValue, so the two stay inverse; case counts, and DOCX finds
    // nothing. A new format must be added to this list too.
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
    // Digits since the last comma. The first group may hold one to three, the later ones exactly
    // three: 1,250,000 passes, while 1234,567 and 12,50 are refused.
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
    // The sign does not count as a digit. A single zero is fine, so 0 and 0.5 pass while 0042 and
    // 0,123 do not.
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
    // Whatever is left over, such as a unit or an exponent (1e5), means that this is no number.
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    // from_chars reads a dot whatever the locale is. A number too large for a double fails here,
    // and the cell keeps its text.
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc{} || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

namespace {

SheetCell typedCell(int row, int column, std::string_view text)
{
    // Whether the value holds a double or a string later tells toXlsx how to write the cell.
    if (const auto typed = cellValue(text))
        return SheetCell{row, column, typed->value, typed->format};
    return SheetCell{row, column, withoutDirectionMarks(text), {}};
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t\n") == std::string_view::npos;
}

}  // namespace

void SpreadsheetSheets::add(const OfficePage& page)
{
    // Pages must be added in order, as m_textRow and m_pageHadText carry over from one to the
    // next. Tables become sheets of their own, while the paragraphs of all pages share one text
    // sheet, one to a row in the first column; other blocks are passed over.
    bool pageText = false;
    for (const OfficeBlock& block : page.blocks) {
        if (const auto* table = std::get_if<OfficeTable>(&block)) {
            Sheet sheet{"Table " + std::to_string(m_tables.size() + 1), {}, {}, table->rightToLeft};
            for (std::size_t r = 0; r < table->rows.size(); ++r)
                for (const OfficeCell& cell : table->rows[r]) {
                    const int row = static_cast<int>(r);
                    // Rows and columns count from 0 and the last ones are included: a cell at row
                    // 2, column 1 over 2 rows and 3 columns merges 2,1 to 3,3.
                    if (cell.columns > 1 || cell.rows > 1)
                        sheet.merges.push_back({row, cell.column, row + cell.rows - 1, cell.column + cell.columns - 1});
                    const std::string text = cell.text();
                    if (!blank(text))
                        sheet.cells.push_back(typedCell(row, cell.column, text));
                }
            // A table without text is dropped with its merges, and as names count only the sheets
            // kept, their numbers have no gaps.
            if (!sheet.cells.empty())
                m_tables.push_back(std::move(sheet));
        } else if (const auto* box = std::get_if<OfficeTextBox>(&block)) {
            for (const OfficeParagraph& paragraph : box->paragraphs) {
                const std::string text = paragraph.text();
                if (blank(text))
                    continue;
                // The gap waits for a later page's first text, so textless pages leave none. Two
                // paragraphs on page 1 fill rows 0 and 1, and the next page starts at row 3.
                if (!pageText && m_pageHadText)
                    ++m_textRow;  // a blank row between pages
                pageText = true;
                m_text.cells.push_back(typedCell(m_textRow++, 0, text));
            }
        }
    }
    m_pageHadText = m_pageHadText || pageText;
}

std::vector<Sheet> SpreadsheetSheets::sheets() &&
{
    // Moves the sheets out, so the object is spent afterwards. Tables come first and the text
    // sheet last; with neither, the list is empty and toXlsx reports it.
    std::vector<Sheet> sheets = std::move(m_tables);
    if (!m_text.cells.empty())
        sheets.push_back(std::move(m_text));
    return sheets;
}

namespace {

int checkedPageCount(const ConversionRequest& request)
{
    const auto pdf = pdfdoc::Document::open(request.pdf);
    if (!pdf)
        throw ConversionError("The PDF could not be opened: it may be damaged.");
    // Tested before the general check for no pages, which would otherwise give a locked PDF the
    // wrong message. An encrypted PDF whose pages can be counted goes on.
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

// What every route asks of the converter's layout, the Word job's; the
// pictures only where the file shows them.
DocxWriter::Options layoutOptions(bool pictures)
{
    auto options = DocxWriter::Options::wordJob();
    options.includeImages = pictures;
    return options;
}

// The pages are read and laid out as they go, so that a long document's
// memory stays flat (see DocxWriter::convert).
void toDocx(const ConversionRequest& request, const PhaseProgress& progress)
{
    const int pages = checkedPageCount(request);
    DocxWriter::Options options = layoutOptions(true);
    // Filled by onPage, which holds it by reference, so it must live through the convert call; it
    // stays 0 if no page is reported.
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
    // The file is already written by now, so building is reported once, as complete.
    progress(Phase::building, laidOut, laidOut);
}

// A body whose pictures wait in an unnamed file beside the result as they
// are placed, so that a long scan's slides hold one page's picture at a
// time: each picture kept in memory is its box and size alone. Without such
// a file (a file system without unnamed files) the pictures are held.
class PictureSpool final : public BodyOut {
public:
    // A null spool makes the object hold the pictures in memory; the location serves only to name
    // a file in errors.
    explicit PictureSpool(std::unique_ptr<foundation::files::SpoolFile> spool, fs::path location)
        : m_spool(std::move(spool)), m_location(std::move(location))
    {
    }

    void write(std::string_view xml) override { documentXML += xml; }
    std::int64_t place(const ImageRegions::Extracted& picture) override
    {
        if (!m_spool) {
            media.push_back(picture);
        } else {
            // errno is cleared first so that an old value is not reported; if the failure leaves
            // it at 0, EIO stands in.
            errno = 0;
            const auto at = m_spool->append(picture.data);
            if (!at)
                throw foundation::files::FileError(foundation::files::FileOperation::write,
                                                   std::error_code(errno ? errno : EIO, std::system_category()),
                                                   m_location);
            // Size and checksum are taken while the bytes are at hand, as they are not kept in
            // memory. m_placed and media grow together, so one index serves both.
            m_placed.push_back({*at, picture.data.size(), foundation::zip::crc32(picture.data)});
            media.push_back({picture.box, {}, picture.pixelSize});
        }
        // Counted from 1: the first picture placed gets 1.
        return static_cast<std::int64_t>(media.size());
    }

    // The pictures' bytes as the archive reads them, from the spool or held.
    std::vector<Slides::MediaPart> parts() const
    {
        std::vector<Slides::MediaPart> out;
        for (std::size_t i = 0; i < media.size(); ++i) {
            if (!m_spool) {
                // The callback refers to the bytes in media, so media must not grow or go away
                // while the parts are in use.
                const auto& data = media[i].data;
                out.push_back({data.size(), foundation::zip::crc32(data),
                               [&data](const foundation::zip::Sink& to) { to(data); }});
                continue;
            }
            // Copied into the callback, as this local ends with the loop step; the callback also
            // needs this object and its spool alive.
            const Placed placed = m_placed[i];
            out.push_back({placed.size, placed.crc, [this, placed](const foundation::zip::Sink& to) {
                               errno = 0;
                               if (!m_spool->copy(placed.at, placed.size, to))
                                   throw foundation::files::FileError(
                                       foundation::files::FileOperation::read,
                                       std::error_code(errno ? errno : EIO, std::system_category()), m_location);
                           }});
        }
        return out;
    }

    std::string documentXML;
    std::vector<ImageRegions::Extracted> media;  // without their bytes when spooled

private:
    struct Placed {
        std::uint64_t at = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    std::unique_ptr<foundation::files::SpoolFile> m_spool;
    fs::path m_location;
    std::vector<Placed> m_placed;
};

// The document laid out as the Word route lays it out (scans read by
// recognition, tables found, right-to-left text in logical order), read back
// as pages of text boxes, tables and pictures; the pictures, when asked for,
// spooled beside the result.
std::vector<OfficePage> layOut(const ConversionRequest& request, const PhaseProgress& progress, BodyOut& body,
                               std::string& documentXML, const std::vector<ImageRegions::Extracted>& media,
                               bool pictures)
{
    // documentXML and media must be the ones that body fills, as they are read back here after
    // writeBody has finished.
    const int pages = checkedPageCount(request);
    DocxWriter::Options options = layoutOptions(pictures);
    options.onPage = [&](int done, int total) { progress(Phase::parsing, done, total); };
    progress(Phase::reading, 0, pages);
    try {
        DocxWriter::writeBody(request.pdf, body, options, [&](int done, int total) {
            progress(Phase::reading, done, total);
            if (done == total)
                progress(Phase::parsing, 0, total);
        });
    } catch (const ExtractionError&) {
        throw ConversionError("The PDF could not be read: it may be encrypted or damaged.");
    }
    auto out = officePages(documentXML, media);
    // The pages now carry what the later steps need, so the XML is emptied, and the caller must
    // not read it again.
    documentXML = {};
    return out;
}

void toXlsx(const ConversionRequest& request, const PhaseProgress& progress)
{
    DocxBody body;
    std::vector<OfficePage> pages = layOut(request, progress, body, body.documentXML, body.media, false);
    const int made = static_cast<int>(pages.size());
    SpreadsheetSheets gathered;
    for (const OfficePage& page : pages)
        gathered.add(page);
    pages.clear();
    const auto sheets = std::move(gathered).sheets();
    if (sheets.empty())
        throw ConversionError("The PDF has no text or table to put on a sheet.");
    // Written under another name in the same folder and renamed at the end, so a failed write does
    // not leave half a file under the result's name.
    const fs::path part = request.result.string() + ".part";
    progress(Phase::building, 0, made);
    try {
        spreadsheet::Workbook book(part);
        for (const Sheet& sheet : sheets) {
            book.addSheet(sheet.name);
            if (sheet.rightToLeft)
                book.setRightToLeft();
            // Indices count from 0, so the limits themselves are out. Cells beyond them are left
            // out, and a merge is judged by its last corner.
            auto inSheet = [](int row, int column) {
                return row < spreadsheet::Workbook::kMaxRows && column < spreadsheet::Workbook::kMaxColumns;
            };
            // Merged first: a merge writes its first cell, which the value then replaces.
            for (const SheetMerge& m : sheet.merges)
                if (inSheet(m.lastRow, m.lastColumn))
                    book.merge(m.firstRow, m.firstColumn, m.lastRow, m.lastColumn);
            // The longest text of each column in UTF-8 bytes, so non-ASCII text makes for a wider
            // column; numbers are not measured.
            std::vector<std::size_t> widths;
            for (const SheetCell& c : sheet.cells) {
                if (!inSheet(c.row, c.column))
                    continue;
                if (const auto* number = std::get_if<double>(&c.value)) {
                    book.setNumber(c.row, c.column, *number, c.format);
                } else {
                    const auto& value = std::get<std::string>(c.value);
                    book.setText(c.row, c.column, value);
                    if (widths.size() <= static_cast<std::size_t>(c.column))
                        widths.resize(static_cast<std::size_t>(c.column) + 1, 0);
                    widths[static_cast<std::size_t>(c.column)] =
                        std::max(widths[static_cast<std::size_t>(c.column)], value.size());
                }
            }
            // Columns with 8 bytes or fewer get no width of their own; 30 bytes give 32, and 200
            // are held at 80 and give 82.
            for (std::size_t column = 0; column < widths.size(); ++column)
                if (widths[column] > 8)
                    book.setColumnWidth(static_cast<int>(column), static_cast<double>(std::min<std::size_t>(widths[column], 80)) + 2);
        }
        // Closed inside the try, so a failure while finishing the file is handled like the others
        // and the rename is not reached.
        book.close();
    } catch (const spreadsheet::WorkbookError&) {
        // The error code keeps a failed removal from throwing in place of the ConversionError.
        std::error_code ignored;
        fs::remove(part, ignored);
        throw ConversionError("The spreadsheet could not be written.");
    }
    fs::rename(part, request.result);
    progress(Phase::building, made, made);
}

void toPptx(const ConversionRequest& request, const PhaseProgress& progress)
{
    const fs::path folder = request.result.has_parent_path() ? request.result.parent_path() : fs::path(".");
    // Declared before the parts made from it, which read its pictures until the presentation is
    // written.
    PictureSpool body(foundation::files::SpoolFile::in(folder), request.result);
    const std::vector<OfficePage> pages = layOut(request, progress, body, body.documentXML, body.media, true);
    const int made = static_cast<int>(pages.size());
    progress(Phase::building, 0, made);
    try {
        const auto media = body.parts();
        foundation::files::ReplacingWriter writer(request.result, foundation::files::FileProtection::complete);
        Slides::presentation(pages, media, [&](std::span<const std::uint8_t> bytes) {
            writer.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        });
        // Reached only once the whole presentation has been written; an exception before it skips
        // the commit.
        writer.commit();
    } catch (const foundation::ZipFailure&) {
        throw ConversionError("The document is too large to be written as a presentation.");
    }
    progress(Phase::building, made, made);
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
