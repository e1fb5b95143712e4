/*
 * Builds a text key such as "0:size:L" for a radio option or "0:email:" for a text field.
 */
#include "quillo/pdf/forms/FormWidgetSpec.h"

namespace quillo::pdf {

std::string FormWidgetSpec::id() const
{
    const auto* radio = std::get_if<Radio>(&kind);
    return std::to_string(pageIndex) + ":" + name + ":" + (radio ? radio->exportValue : std::string());
}

}  // namespace quillo::pdf
