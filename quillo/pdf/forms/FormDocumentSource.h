#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillo::pdf {

// A dictionary value as the form reader reads it: a number or a text (names
// come as text, without their "/"). Entries of other types are left out.
using FormEntry = std::variant<double, std::string>;

// One annotation of a page, as the PDF toolkit reports it.
struct FormAnnotationInfo {
    enum class Control { unknown, pushButton, radioButton, checkBox };

    std::string typeName;          // the annotation subtype: "Widget", "Link", ...
    graphics::Rect bounds;         // page space: points, y up
    std::string fieldType;         // "Btn", "Ch", "Sig" or "Tx" (inherited); "" when none
    Control control = Control::unknown;
    std::optional<std::string> fieldName;
    std::optional<std::string> userName;
    std::string buttonState;       // the widget's "on" state name
    std::optional<std::string> stringValue;
    std::vector<std::string> choices;
    // The annotation's own entries the reader asks for ("Ff", "TU", "AS", "V",
    // "Q", "MaxLen"), and those of its parent field when it has one.
    std::map<std::string, FormEntry> entries;
    std::optional<std::map<std::string, FormEntry>> parentEntries;
};

struct FormPageInfo {
    graphics::Rect mediaBox;
    int rotation = 0;  // 0, 90, 180 or 270
    std::vector<FormAnnotationInfo> annotations;
    // The page's text inside a rectangle of page space; "" when there is none.
    std::function<std::string(const graphics::Rect&)> textIn;
};

// What the form reader needs of an opened, unlocked document.
class FormDocumentSource {
public:
    virtual ~FormDocumentSource() = default;
    virtual int pageCount() const = 0;
    // Nothing when the page cannot be obtained.
    virtual std::optional<FormPageInfo> page(int index) const = 0;
};

}  // namespace quillo::pdf
