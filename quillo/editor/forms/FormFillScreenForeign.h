#pragma once

#include "quillo/editor/forms/FormFillScreen.h"

#include <QtQml/qqml.h>

namespace quillo::forms {

// The screen's state as the views' property type; the fill-a-form flow makes it.
struct FormFillScreenForeign {
    Q_GADGET
    QML_FOREIGN(quillo::forms::FormFillScreen)
    QML_NAMED_ELEMENT(FormFillScreenState)
    QML_UNCREATABLE("The fill-a-form flow makes the form fill screen's state.")
};

}  // namespace quillo::forms
