/*
 * Declares the paper sizes and card kinds with their lookups. The enumerators are plain indices
 * into tables in the source file, while raw values are the text form that can be turned back into
 * an enumerator. A new kind therefore needs an enumerator, an entry in the matching list here and
 * a table row at the same position.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// Carries no unit of its own: millimetres and pointSize both return it, so the caller must keep
// track of which one it holds.
struct SizeF {
    double width = 0;
    double height = 0;
    friend bool operator==(const SizeF&, const SizeF&) = default;
};

// An inch is 72 points and 25.4 mm, so this is about 2.835; 35 mm becomes 99.2 points.
inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// The sheet sizes every paper choice offers.
enum class PaperSize { a3, a4, a5, a6, letter, legal, tabloid, executive, fourBySix };

// Searched by paperSizeFromRawValue, so a size absent here can't be found by its raw value.
inline constexpr std::array<PaperSize, 9> kAllPaperSizes{PaperSize::a3,     PaperSize::a4,      PaperSize::a5,
                                                         PaperSize::a6,     PaperSize::letter,  PaperSize::legal,
                                                         PaperSize::tabloid, PaperSize::executive, PaperSize::fourBySix};

std::string_view rawValue(PaperSize size);
// None for text that matches no size exactly.
std::optional<PaperSize> paperSizeFromRawValue(std::string_view raw);
std::string_view title(PaperSize size);
SizeF millimetres(PaperSize size);       // portrait
std::string dimensionLabel(PaperSize size);  // "210 × 297 mm"
SizeF pointSize(PaperSize size);         // portrait, whole points
// What page-size pickers offer: every size but 4 × 6 in.
std::vector<PaperSize> pageSizes();

// The card kinds the ID-card capture knows.
enum class CardTemplate { general, idCard, driverLicence, passport, bankCard, certificate };

inline constexpr std::array<CardTemplate, 6> kAllCardTemplates{CardTemplate::general,  CardTemplate::idCard,
                                                               CardTemplate::driverLicence, CardTemplate::passport,
                                                               CardTemplate::bankCard, CardTemplate::certificate};

std::string_view rawValue(CardTemplate card);
std::optional<CardTemplate> cardTemplateFromRawValue(std::string_view raw);
std::string title(CardTemplate card);
std::optional<std::string_view> formatName(CardTemplate card);
std::optional<SizeF> physicalSize(CardTemplate card);  // millimetres; landscape cards, portrait certificate

}  // namespace quillo::capture
