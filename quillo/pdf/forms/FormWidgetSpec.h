#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillo::pdf {

// One widget the form writer is to create in a PDF, built by the PDF engine
// from a placed field's style, page and rectangle.
struct FormWidgetSpec {
    struct Text {
        bool multiline = false;
        std::optional<std::int64_t> maxLength;
        bool isPassword = false;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Checkbox {
        bool checked = false;
        friend bool operator==(const Checkbox&, const Checkbox&) = default;
    };
    // One option of the radio group named by this widget's `name`.
    struct Radio {
        std::string exportValue;
        bool selected = false;
        friend bool operator==(const Radio&, const Radio&) = default;
    };
    // A combo box, or a list box when `isList`.
    struct Choice {
        std::vector<std::string> options;
        bool editable = false;
        bool isList = false;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    struct Signature {
        friend bool operator==(const Signature&, const Signature&) = default;
    };
    using Kind = std::variant<Text, Checkbox, Radio, Choice, Signature>;

    std::string name;
    std::string label;          // tool-tip text; may be empty
    std::int64_t pageIndex = 0;
    graphics::Rect rect;        // page space in points, written as the widget's /Rect
    Kind kind = Text {};
    std::string value;          // initial value of a text or choice field
    bool required = false;
    bool readOnly = false;
    double fontSize = 0;        // points; 0 means automatic
    std::int64_t alignment = 0; // quadding: 0 left, 1 centred, 2 right
    bool drawsBox = true;

    // "<page>:<name>:<export value of a radio, else nothing>".
    std::string id() const;

    friend bool operator==(const FormWidgetSpec&, const FormWidgetSpec&) = default;
};

}  // namespace quillo::pdf
