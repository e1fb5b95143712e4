/*
 * Supplies what the form code needs to know about a field's style: its starting values, the facts
 * tied to its shape, a plain ASCII name made from a label, and a hash. The shape lookups read one
 * constant table, by shape through `info` or by raw text in `formFieldShape`, so a shape's facts
 * are changed in one place. Nothing here keeps mutable state.
 */
#include "quillo/pdf/forms/FormFieldStyle.h"

#include "platform/foundation/Unicode.h"

#include <array>
#include <functional>

namespace quillo::pdf {

namespace {

// `raw` is the key that `rawValue` gives out and `formFieldShape` reads back, so it must be unique
// in the table. The views point at string literals and stay valid for the whole run.
struct ShapeInfo {
    FormFieldStyle::Shape shape;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    bool toggle;
};

constexpr std::array<ShapeInfo, 7> kShapes { {
    { FormFieldStyle::Shape::text, "text", "Text", "character.cursor.ibeam", false },
    { FormFieldStyle::Shape::multiline, "multiline", "Paragraph", "text.alignleft", false },
    { FormFieldStyle::Shape::checkbox, "checkbox", "Tick box", "checkmark.square", true },
    { FormFieldStyle::Shape::radio, "radio", "Choice", "circle.circle", true },
    { FormFieldStyle::Shape::dropdown, "dropdown", "Menu", "chevron.down.square", false },
    { FormFieldStyle::Shape::date, "date", "Date", "calendar", false },
    { FormFieldStyle::Shape::signature, "signature", "Signature", "signature", false },
} };

// Kept apart from the table so that `allShapes` can return a view of static storage. A new shape
// needs an entry both here and in `kShapes`.
constexpr std::array<FormFieldStyle::Shape, 7> kShapeList { FormFieldStyle::Shape::text,
    FormFieldStyle::Shape::multiline, FormFieldStyle::Shape::checkbox, FormFieldStyle::Shape::radio,
    FormFieldStyle::Shape::dropdown, FormFieldStyle::Shape::date, FormFieldStyle::Shape::signature };

// Searches by value, so the table's order need not follow the enum. A shape without a row is
// treated as text.
const ShapeInfo& info(FormFieldStyle::Shape shape)
{
    for (const ShapeInfo& s : kShapes)
        if (s.shape == shape)
            return s;
    return kShapes[0];
}

bool isAsciiAlphanumeric(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Lower case as far as it can change the result: of all characters, only the
// ASCII capitals and the Kelvin sign lower-case into ASCII (U+0130 becomes "i"
// with a combining dot, one character that is no longer plain ASCII).
char32_t lowerForName(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    if (c == 0x212A)
        return 'k';
    return c;
}

}  // namespace

// Number 3 gives a radio button "choice_3" with the export value "option_1", and any other shape
// "field_3" with an empty one.
FormFieldStyle::FormFieldStyle(Shape s, std::int64_t number, bool rtl)
    : shape(s)
    , name((s == Shape::radio ? "choice_" : "field_") + std::to_string(number))
    , exportValue(s == Shape::radio ? "option_1" : "")
    , isRTL(rtl)
{
}

std::string FormFieldStyle::fieldName(std::string_view label, std::int64_t number)
{
    // Walk user-perceived characters: one is kept only when it is a single
    // ASCII letter or digit (a letter with a combining accent is not).
    std::string joined;
    const std::string text(label);
    // Byte offset where the previous character ended. The prefix of i characters, less these
    // bytes, is the i-th character alone: in "é1" with a precomposed é the prefixes are 2 and 3
    // bytes long, so the second character is the byte at offset 2.
    std::size_t taken = 0;
    const std::size_t count = foundation::unicode::graphemeCount(text);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::size_t end = foundation::unicode::graphemePrefix(text, i).size();
        const std::u32string scalars = foundation::unicode::decodeUtf8(std::string_view(text).substr(taken, end - taken));
        taken = end;
        // A run of other characters becomes a single underscore: "First  name (1)" gives
        // "first_name_1_", and the trim below removes the last one.
        if (scalars.size() == 1 && isAsciiAlphanumeric(lowerForName(scalars[0])))
            joined += static_cast<char>(lowerForName(scalars[0]));
        else if (joined.empty() || joined.back() != '_')
            joined += '_';
    }
    // A label without any ASCII letter or digit, such as one wholly in Arabic, leaves just an
    // underscore and takes the numbered name.
    const auto first = joined.find_first_not_of('_');
    if (first == std::string::npos)
        return "field_" + std::to_string(number);
    const auto last = joined.find_last_not_of('_');
    // The text is pure ASCII by now, so cutting at 40 bytes cannot split a character.
    return joined.substr(first, last - first + 1).substr(0, 40);
}

std::span<const FormFieldStyle::Shape> allShapes()
{
    return kShapeList;
}

std::string_view rawValue(FormFieldStyle::Shape shape)
{
    return info(shape).raw;
}

// The match is exact, case included: "radio" is found, "Radio" gives nothing.
std::optional<FormFieldStyle::Shape> formFieldShape(std::string_view raw)
{
    for (const ShapeInfo& s : kShapes)
        if (s.raw == raw)
            return s.shape;
    return std::nullopt;
}

std::string_view title(FormFieldStyle::Shape shape)
{
    return info(shape).title;
}

std::string_view symbol(FormFieldStyle::Shape shape)
{
    return info(shape).symbol;
}

bool isToggle(FormFieldStyle::Shape shape)
{
    return info(shape).toggle;
}

// Built on `std::hash`, whose results are only guaranteed to repeat within one run of the program,
// so the value is not for storing.
std::size_t hashValue(const FormFieldStyle& s)
{
    std::size_t seed = 0;
    // The shifted seed makes order count, so swapping the texts of `name` and `label` changes the
    // mix.
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    mix(std::hash<int> {}(static_cast<int>(s.shape)));
    mix(std::hash<std::string> {}(s.name));
    mix(std::hash<std::string> {}(s.label));
    mix(std::hash<bool> {}(s.required));
    mix(std::hash<std::string> {}(s.defaultValue));
    mix(s.options.size());
    for (const auto& option : s.options)
        mix(std::hash<std::string> {}(option));
    mix(std::hash<std::string> {}(s.exportValue));
    // Negative zero compares equal to zero, so both are hashed as 0.0 to give equal sizes equal
    // hashes.
    mix(std::hash<double> {}(s.fontSize == 0 ? 0.0 : s.fontSize));
    mix(std::hash<bool> {}(s.isRTL));
    mix(std::hash<bool> {}(s.drawsBox));
    // Mixed separately because no limit and a limit of 0 both give 0 on the next line.
    mix(std::hash<bool> {}(s.maxLength.has_value()));
    mix(std::hash<std::int64_t> {}(s.maxLength.value_or(0)));
    return seed;
}

}  // namespace quillo::pdf
