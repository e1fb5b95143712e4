/*
 * Looks up the names and dimensions of the paper sizes in one constant table. Each accessor reads
 * a field of the row that the enum value selects, and the parser searches the same rows, so names
 * and sizes cannot drift apart.
 */
#include "quillo/pdf/engine/PaperSize.h"

#include <charconv>

namespace quillo::pdf {

namespace {

struct PaperRow {
    std::string_view raw;
    std::string_view title;
    graphics::Size millimetres;
    graphics::Size points;
};

// Rows must stand in the order of the PaperSize enumerators, since row() uses the enum value as
// the index.
constexpr std::array<PaperRow, 9> kPaper{{
    {"a3", "A3", {297, 420}, {842, 1191}},
    {"a4", "A4", {210, 297}, {595, 842}},
    {"a5", "A5", {148, 210}, {420, 595}},
    {"a6", "A6", {105, 148}, {298, 420}},
    {"letter", "Letter", {216, 279}, {612, 792}},
    {"legal", "Legal", {216, 356}, {612, 1008}},
    {"tabloid", "Tabloid", {279, 432}, {792, 1224}},
    {"executive", "Executive", {184, 267}, {522, 756}},
    {"fourBySix", "4 × 6 in", {102, 152}, {288, 432}},
}};

const PaperRow& row(PaperSize size) { return kPaper[static_cast<std::size_t>(size)]; }

// Drops any fraction. The buffer holds the longest long long, 20 characters with its sign.
std::string wholeNumber(double value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view rawValue(PaperSize size) { return row(size).raw; }

std::optional<PaperSize> paperSizeFromRawValue(std::string_view raw)
{
    for (const PaperSize size : kAllPaperSizes)
        if (row(size).raw == raw)
            return size;
    return std::nullopt;
}

std::string_view title(PaperSize size) { return row(size).title; }
graphics::Size millimetres(PaperSize size) { return row(size).millimetres; }
graphics::Size pointSize(PaperSize size) { return row(size).points; }

std::string dimensionLabel(PaperSize size)
{
    const graphics::Size mm = row(size).millimetres;
    return wholeNumber(mm.width) + " × " + wholeNumber(mm.height) + " mm";
}

// Leaves out the last element, so fourBySix must remain at the end of kAllPaperSizes.
std::vector<PaperSize> pageSizes() { return {kAllPaperSizes.begin(), kAllPaperSizes.end() - 1}; }

}  // namespace quillo::pdf
