#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/forms/FormFieldStyle.h"
#include "quillo/pdf/forms/FormFlattenRenderer.h"
#include "quillo/pdf/forms/FormWidgetSpec.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/pdf/forms/PDFFormFiller.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillo::pdf {

// The answers given to an existing form, and the fields they were given for.
struct FormFilling {
    // Text, multi-line, drop-down and list answers by field name.
    std::map<std::string, std::string> text;
    // Check box and radio answers.
    std::vector<PDFFormFiller::Update> buttons;
    // The image drawn for a signature field, by the field's id.
    std::map<std::string, std::vector<std::uint8_t>> signatures;
    // The document's fields as read before filling; flattening draws answers
    // for these only.
    std::vector<PDFFormField> fields;

    bool isEmpty() const { return text.empty() && buttons.empty() && signatures.empty(); }

    // What flattening draws on a page (0-based), in the order of `fields`: a
    // tick or a radio dot for a button whose own on-state is the answer (so
    // of check boxes that share a name only the chosen one is ticked; the
    // first answer for a name decides), a signature's image,
    // and text answers (else the field's current value) that are not blank.
    std::vector<FormFlattenRenderer::Answer> answers(std::int64_t pageIndex) const;
};

// A field made with the form builder, to be added to a document.
struct PlacedFormField {
    std::int64_t pageIndex = 0;
    NormalizedRect frame;  // fractions of the displayed page, origin top-left
    FormFieldStyle style;

    friend bool operator==(const PlacedFormField&, const PlacedFormField&) = default;

    // The field for the writer at `pageRect` (page space): name, label,
    // default value, required flag, font size and box from the style,
    // right-aligned for right-to-left text, never read-only.
    FormWidgetSpec widgetSpec(const graphics::Rect& pageRect) const;
};

// How a builder shape is written: check boxes start checked for the default
// value "Yes" exactly; radios export their export value ("Option" when it is
// empty) and start selected when the default value equals it; drop-downs are
// fixed lists; dates are one-line text of at most 10 characters unless the
// style has its own limit.
FormWidgetSpec::Kind widgetKind(const FormFieldStyle& style);

}  // namespace quillo::pdf

// Over the page index, the standardised frame (a zero side hashed as 0) and
// the style.
template <>
struct std::hash<quillo::pdf::PlacedFormField> {
    std::size_t operator()(const quillo::pdf::PlacedFormField& field) const noexcept;
};
