#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// The settings of a field the user places with the form builder, or that
// fill-in place detection proposes; written into the PDF as an AcroForm field
// when the document is saved.
struct FormFieldStyle {
    enum class Shape { text, multiline, checkbox, radio, dropdown, date, signature };

    // The defaults of a new field: named "field_<number>" ("choice_<number>"
    // for a radio, whose first option exports "option_1").
    FormFieldStyle(Shape shape, std::int64_t number, bool isRTL);

    // A field name made from a label: lower-cased, every character that is not
    // an ASCII letter or digit turned into "_", runs of "_" folded and trimmed,
    // at most 40 characters; "field_<number>" when nothing is left.
    static std::string fieldName(std::string_view label, std::int64_t number);

    Shape shape;
    std::string name;
    std::string label;
    bool required = false;
    std::string defaultValue;
    std::vector<std::string> options;
    std::string exportValue;
    double fontSize = 0;  // points; 0 means automatic
    bool isRTL = false;
    bool drawsBox = true;
    std::optional<std::int64_t> maxLength;

    friend bool operator==(const FormFieldStyle&, const FormFieldStyle&) = default;
};

// Every shape, in declaration order.
std::span<const FormFieldStyle::Shape> allShapes();
std::string_view rawValue(FormFieldStyle::Shape shape);
// Exact, case-sensitive; nothing for any other text.
std::optional<FormFieldStyle::Shape> formFieldShape(std::string_view rawValue);
// The fixed English word the form-builder bar shows (not translated).
std::string_view title(FormFieldStyle::Shape shape);
// The symbol-image name shown beside the title.
std::string_view symbol(FormFieldStyle::Shape shape);
// True for check boxes and radios.
bool isToggle(FormFieldStyle::Shape shape);

// Over every field; -0 font sizes hash like 0, as they compare equal.
std::size_t hashValue(const FormFieldStyle& style);

}  // namespace quillo::pdf

template <>
struct std::hash<quillo::pdf::FormFieldStyle> {
    std::size_t operator()(const quillo::pdf::FormFieldStyle& style) const noexcept
    {
        return quillo::pdf::hashValue(style);
    }
};
