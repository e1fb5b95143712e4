/*
 * Answers every question about a card template from one constant table, using the enumerator's
 * value as the row index.
 */
#include "quillo/capture/CardTemplate.h"

#include "platform/foundation/Localized.h"

namespace quillo::capture {

namespace {

struct CardRow {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
    std::optional<std::string_view> format;
    // An empty size means the card has no fixed format, and the composer then fits it to the
    // usable page width.
    std::optional<SizeF> mm;
};

// Rows must stand in the order of the CardTemplate enumerators, because the lookup trusts the
// position and checks nothing. A new template needs its row at the matching place, and an entry in
// kAllCardTemplates to be found by its raw text.
const std::array<CardRow, 6> kCards{{
    {"general", "card.template.general", "General", std::nullopt, std::nullopt},
    {"idCard", "card.template.idCard", "ID Card", "ID-1", SizeF{85.6, 54}},
    {"driverLicence", "card.template.driverLicence", "Driver Licence", "ID-1", SizeF{85.6, 54}},
    {"passport", "card.template.passport", "Passport", "TD3", SizeF{125, 88}},
    {"bankCard", "card.template.bankCard", "Bank Card", "ID-1", SizeF{85.6, 54}},
    {"certificate", "card.template.certificate", "Certificate", "A4", SizeF{210, 297}},
}};

const CardRow& row(CardTemplate c) { return kCards[static_cast<std::size_t>(c)]; }

}  // namespace

std::string_view rawValue(CardTemplate card) { return row(card).raw; }

std::optional<CardTemplate> cardTemplateFromRawValue(std::string_view raw)
{
    for (CardTemplate c : kAllCardTemplates)
        if (row(c).raw == raw)
            return c;
    return std::nullopt;
}

std::string title(CardTemplate card) { return foundation::localized(row(card).key, row(card).english); }
std::optional<std::string_view> formatName(CardTemplate card) { return row(card).format; }
std::optional<SizeF> physicalSize(CardTemplate card) { return row(card).mm; }

}  // namespace quillo::capture
