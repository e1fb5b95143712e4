#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A spreadsheet file (.xlsx) built sheet by sheet and written when closed.
namespace quillo::spreadsheet {

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Workbook {
public:
    // Nothing is written until close(); throws WorkbookError.
    explicit Workbook(const std::filesystem::path& file);
    ~Workbook();  // a workbook never closed leaves no file behind
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Sheet names are made acceptable (at most 31 characters, none of
    // []:*?/\, unique); the new sheet becomes the one cells go to.
    // Returns the name given.
    std::string addSheet(std::string_view name);
    // Rows and columns count from 0; at most 1,048,576 rows and 16,384 columns.
    void setText(int row, int column, std::string_view text);
    // A number shown in the number format given ("0.00", "0%", "yyyy-mm-dd"…;
    // "" for the general one).
    void setNumber(int row, int column, double value, std::string_view format = {});
    // The cells from the first to the last (inclusive) become one, which
    // holds what its top left cell holds (written before or after).
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // The sheet is shown right to left, column A at the right.
    void setRightToLeft();
    void setColumnWidth(int column, double characters);

    void close();  // writes the file; throws WorkbookError

    static constexpr int kMaxRows = 1'048'576;
    static constexpr int kMaxColumns = 16'384;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::spreadsheet
