/*
 * Builds an .xlsx file in memory through libxlsxwriter and turns the library's error codes into
 * WorkbookError. The constructor creates the workbook, addSheet() makes a sheet the current one,
 * and the cell and column calls act on that sheet until the next addSheet(). They throw when there
 * is no current sheet, which is the case before the first addSheet() and again after close().
 * Writing happens in close(), which also gives up the library's workbook.
 */
#include "platform/spreadsheet/Workbook.h"

#include <xlsxwriter.h>

#include <map>
#include <set>

namespace quillo::spreadsheet {

struct Workbook::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::string tmpdir;
    std::set<std::string> names;
    std::map<std::string, lxw_format*, std::less<>> formats;  // owned by the workbook

    // Returns one shared format per distinct number format, so a thousand "0.00" cells add a
    // single format to the workbook. Null means the general format. The workbook must still be
    // open.
    lxw_format* format(std::string_view numberFormat)
    {
        if (numberFormat.empty())
            return nullptr;
        if (const auto found = formats.find(numberFormat); found != formats.end())
            return found->second;
        lxw_format* made = workbook_add_format(book);
        if (!made)
            throw WorkbookError("A number format could not be made.");
        const std::string text(numberFormat);
        format_set_num_format(made, text.c_str());
        formats.emplace(text, made);
        return made;
    }
};

namespace {

// Turns a library error code into an exception that starts with what was attempted.
void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        throw WorkbookError(std::string(what) + ": " + lxw_strerror(error));
}

// The first `count` code points of UTF-8 text.
std::string firstCodePoints(std::string_view text, std::size_t count)
{
    std::size_t end = 0, seen = 0;
    while (end < text.size() && seen < count) {
        ++end;
        // Continuation bytes (10xxxxxx) belong to the code point before them, so a cut does not
        // split a character: "é" is two bytes but counts once.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++seen;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

Workbook::Workbook(const std::filesystem::path& file) : m_impl(std::make_unique<Impl>())
{
    // Its working files go beside the result, never into a shared folder.
    m_impl->tmpdir = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
    lxw_workbook_options options{};
    // Cells stay in memory until the end, so they can be written in any order. Constant memory
    // mode would need them row by row and break writing a value after its merge.
    options.constant_memory = 0;
    options.tmpdir = m_impl->tmpdir.data();
    options.use_zip64 = 1;
    m_impl->book = workbook_new_opt(file.c_str(), &options);
    if (!m_impl->book)
        throw WorkbookError("The spreadsheet could not be started.");
}

// Frees a workbook that was not closed, without writing it. After close() the pointer is null, so
// nothing is freed twice.
Workbook::~Workbook()
{
    if (m_impl->book)
        lxw_workbook_free(m_impl->book);
}

std::string Workbook::addSheet(std::string_view wanted)
{
    std::string base;
    // The unsigned comparison drops control characters but keeps UTF-8 bytes from 0x80 up, which
    // are negative where char is signed.
    for (const char c : wanted)
        if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20)
            base += c;
    while (!base.empty() && base.front() == '\'')
        base.erase(base.begin());
    if (base.empty())
        base = "Sheet";
    std::string name = firstCodePoints(base, LXW_SHEETNAME_MAX);
    // Each try starts from the base again, so suffixes don't pile up. The suffix is ASCII and its
    // bytes count as characters: " (2)" takes 4, leaving 27 of 31 for the base.
    for (int n = 2; m_impl->names.count(name); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        name = firstCodePoints(base, LXW_SHEETNAME_MAX - suffix.size()) + suffix;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(m_impl->book, name.c_str());
    if (!sheet)
        throw WorkbookError("The sheet \"" + name + "\" could not be added.");
    // The name is recorded only once the sheet exists, so a failed attempt does not use it up.
    m_impl->names.insert(name);
    m_impl->sheet = sheet;
    return name;
}

void Workbook::setText(int row, int column, std::string_view text)
{
    if (!m_impl->sheet)
        throw WorkbookError("No sheet to write into.");
    // The view need not end in a NUL, so the library gets a temporary string, which lives until
    // the call returns.
    check(worksheet_write_string(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                 std::string(text).c_str(), nullptr),
          "A cell could not be written");
}

void Workbook::setNumber(int row, int column, double value, std::string_view format)
{
    if (!m_impl->sheet)
        throw WorkbookError("No sheet to write into.");
    check(worksheet_write_number(m_impl->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                 m_impl->format(format)),
          "A cell could not be written");
}

// The library refuses a range of a single cell, which surfaces here as a WorkbookError.
void Workbook::merge(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (!m_impl->sheet)
        throw WorkbookError("No sheet to write into.");
    // libxlsxwriter writes the range's first cell (empty here) with the
    // merge; the caller's value for it then replaces that.
    check(worksheet_merge_range(m_impl->sheet, static_cast<lxw_row_t>(firstRow), static_cast<lxw_col_t>(firstColumn),
                                static_cast<lxw_row_t>(lastRow), static_cast<lxw_col_t>(lastColumn), "", nullptr),
          "Cells could not be merged");
}

void Workbook::setRightToLeft()
{
    if (!m_impl->sheet)
        throw WorkbookError("No sheet to write into.");
    worksheet_right_to_left(m_impl->sheet);
}

void Workbook::setColumnWidth(int column, double characters)
{
    if (!m_impl->sheet)
        throw WorkbookError("No sheet to write into.");
    check(worksheet_set_column(m_impl->sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                               characters, nullptr),
          "A column could not be sized");
}

void Workbook::close()
{
    if (!m_impl->book)
        throw WorkbookError("The spreadsheet is already closed.");
    // The pointers are cleared before the call because workbook_close() frees the workbook even
    // when writing fails. If check() then throws, the destructor finds null and does not free it
    // again.
    lxw_workbook* book = m_impl->book;
    m_impl->book = nullptr;
    m_impl->sheet = nullptr;
    check(workbook_close(book), "The spreadsheet could not be written");  // frees the workbook
}

}  // namespace quillo::spreadsheet
