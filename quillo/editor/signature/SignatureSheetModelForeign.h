#pragma once

#include "quillo/editor/signature/SignatureSheetModel.h"

#include <QtQml/qqml.h>

namespace quillo::signature {

// The signature sheet's model as the sheet's property type, with its modes.
struct SignatureSheetModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::signature::SignatureSheetModel)
    QML_NAMED_ELEMENT(SignatureSheetModel)
    QML_UNCREATABLE("The editor screen makes the signature sheet's model.")
};

}  // namespace quillo::signature
