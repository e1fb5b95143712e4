/*
 * Answers questions about paper sizes and card kinds from two constant tables. Each accessor goes
 * through row, which uses the enum value as the table index, so the rows must stay in the order of
 * the enumerators. The raw-value lookups go the other way, scanning the enum lists for an exact
 * match.
 */
#include "quillo/capture/PaperSize.h"

#include "platform/foundation/Localized.h"

#include <charconv>

namespace quillo::capture {

namespace {

// `mm` feeds the labels and `points` the page layout. They are stored separately because
// converting one doesn't always give the other: 216 mm is 612.3 points, but Letter is 612 wide.
struct PaperRow {
    std::string_view raw;
    std::string_view title;
    SizeF mm;
    SizeF points;
};

// ISO sizes are the millimetres in points, rounded; the others are exact inches.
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

// `key` and `english` go together to the localisation lookup in title. `format` and `mm` are empty
// for a card without a fixed size, so callers must handle that case.
struct CardRow {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
    std::optional<std::string_view> format;
    std::optional<SizeF> mm;
};

const std::array<CardRow, 6> kCards{{
    {"general", "card.template.general", "General", std::nullopt, std::nullopt},
    {"idCard", "card.template.idCard", "ID Card", "ID-1", SizeF{85.6, 54}},
    {"driverLicence", "card.template.driverLicence", "Driver Licence", "ID-1", SizeF{85.6, 54}},
    {"passport", "card.template.passport", "Passport", "TD3", SizeF{125, 88}},
    {"bankCard", "card.template.bankCard", "Bank Card", "ID-1", SizeF{85.6, 54}},
    {"certificate", "card.template.certificate", "Certificate", "A4", SizeF{210, 297}},
}};

// There is no bounds check: a value cast from an arbitrary integer would read outside the table.
const PaperRow& row(PaperSize s) { return kPaper[static_cast<std::size_t>(s)]; }
const CardRow& row(CardTemplate c) { return kCards[static_cast<std::size_t>(c)]; }

std::string wholeNumber(double v)
{
    char buffer[32];
    // The fraction is cut off, which loses nothing for the whole millimetres in kPaper. 32
    // characters hold any long long, so the result's error code needs no test; to_chars writes no
    // terminating zero, hence the explicit end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(v));
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view rawValue(PaperSize size) { return row(size).raw; }

std::optional<PaperSize> paperSizeFromRawValue(std::string_view raw)
{
    // The comparison is case-sensitive, so "A4" finds nothing while "a4" does.
    for (PaperSize s : kAllPaperSizes)
        if (row(s).raw == raw)
            return s;
    return std::nullopt;
}

std::string_view title(PaperSize size) { return row(size).title; }
SizeF millimetres(PaperSize size) { return row(size).mm; }
SizeF pointSize(PaperSize size) { return row(size).points; }

std::string dimensionLabel(PaperSize size)
{
    return wholeNumber(row(size).mm.width) + " × " + wholeNumber(row(size).mm.height) + " mm";
}

// Leaves out the last entry by position, so fourBySix must remain at the end of kAllPaperSizes.
std::vector<PaperSize> pageSizes() { return {kAllPaperSizes.begin(), kAllPaperSizes.end() - 1}; }

std::string_view rawValue(CardTemplate card) { return row(card).raw; }

std::optional<CardTemplate> cardTemplateFromRawValue(std::string_view raw)
{
    for (CardTemplate c : kAllCardTemplates)
        if (row(c).raw == raw)
            return c;
    return std::nullopt;
}

// Looked up anew on each call, unlike paper titles, which are returned straight from the table.
std::string title(CardTemplate card) { return foundation::localized(row(card).key, row(card).english); }
std::optional<std::string_view> formatName(CardTemplate card) { return row(card).format; }
std::optional<SizeF> physicalSize(CardTemplate card) { return row(card).mm; }

}  // namespace quillo::capture
