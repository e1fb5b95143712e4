/*
 * Picks the title shown for a field and converts field kinds to and from text through one table,
 * so both directions agree.
 */
#include "quillo/pdf/forms/PDFFormField.h"

#include <array>
#include <utility>

namespace quillo::pdf {

namespace {

// A kind without a row here would give an empty view from rawValue and could not be found by
// formFieldKind.
constexpr std::array<std::pair<PDFFormField::Kind, std::string_view>, 8> kKinds { {
    { PDFFormField::Kind::text, "text" },
    { PDFFormField::Kind::multilineText, "multilineText" },
    { PDFFormField::Kind::checkbox, "checkbox" },
    { PDFFormField::Kind::radio, "radio" },
    { PDFFormField::Kind::dropdown, "dropdown" },
    { PDFFormField::Kind::list, "list" },
    { PDFFormField::Kind::signature, "signature" },
    { PDFFormField::Kind::button, "button" },
} };

}  // namespace

std::string PDFFormField::title() const
{
    if (!label.empty())
        return label;
    if (!guessedLabel.empty())
        return guessedLabel;
    // Changes a copy, so the stored name stays as it is; "first_name." becomes "first name" once
    // trimmed.
    std::string out = name;
    for (char& c : out)
        if (c == '_' || c == '.')
            c = ' ';
    const auto first = out.find_first_not_of(" \t");
    // A name made only of separators, such as "__", is all spaces by now and gives an empty title.
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

std::string_view rawValue(PDFFormField::Kind kind)
{
    for (const auto& [k, raw] : kKinds)
        if (k == kind)
            return raw;
    return {};
}

std::optional<PDFFormField::Kind> formFieldKind(std::string_view raw)
{
    for (const auto& [k, r] : kKinds)
        if (r == raw)
            return k;
    return std::nullopt;
}

}  // namespace quillo::pdf
