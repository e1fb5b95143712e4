#pragma once

#include "quillo/library/viewer/reader/PdfReaderState.h"

#include <QtQml/qqml.h>

namespace quillo::viewer {

// The reader's reload rule, made by each reader view.
struct PdfReaderStateForeign {
    Q_GADGET
    QML_FOREIGN(quillo::viewer::PdfReaderState)
    QML_NAMED_ELEMENT(PdfReaderState)
};

}  // namespace quillo::viewer
