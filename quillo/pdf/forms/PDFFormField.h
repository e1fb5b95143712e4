#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// One widget of a form field that already exists in a PDF, as the form reader
// lists it. Values are filled by `name`; all widgets of a radio group share it.
struct PDFFormField {
    enum class Kind { text, multilineText, checkbox, radio, dropdown, list, signature, button };

    std::string id;            // unique among the fields read from one document
    std::string name;          // the field name in the file
    std::string label;         // the stored description (tool tip), "" when none
    std::string guessedLabel;  // guessed from the page text beside the widget, "" when none
    Kind kind = Kind::text;
    std::int64_t pageIndex = 0;
    graphics::Rect frame;      // fractions of the displayed page, top-left origin, y down
    std::string value;         // text, chosen option, or a button's state name
    std::string onState;       // a check box's or radio's "on" state; "" for other kinds
    std::vector<std::string> options;
    bool required = false;
    bool readOnly = false;
    std::optional<std::int64_t> maxLength;
    bool isRTL = false;

    // What names the field to whoever fills it: the label, else the guessed
    // label, else the name with "_" and "." shown as spaces.
    std::string title() const;
    // Not read-only and not a push button.
    bool isFillable() const { return !readOnly && kind != Kind::button; }

    friend bool operator==(const PDFFormField&, const PDFFormField&) = default;
};

std::string_view rawValue(PDFFormField::Kind kind);
// Exact, case-sensitive; nothing for any other text.
std::optional<PDFFormField::Kind> formFieldKind(std::string_view rawValue);

}  // namespace quillo::pdf
