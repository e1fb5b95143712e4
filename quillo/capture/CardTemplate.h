#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/pdf/engine/PaperSize.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// Sizes in the capture code are plain width × height pairs.
using SizeF = graphics::Size;

// Paper sizes are the engine's; capture offers the same sheets.
using pdf::PaperSize;
using pdf::kAllPaperSizes;
using pdf::kPointsPerMillimetre;
using pdf::rawValue;
using pdf::paperSizeFromRawValue;
using pdf::title;
using pdf::millimetres;
using pdf::dimensionLabel;
using pdf::pointSize;
using pdf::pageSizes;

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
