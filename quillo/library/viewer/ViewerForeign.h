#pragma once

#include "quillo/library/viewer/DocumentViewerModel.h"
#include "quillo/library/viewer/PDFPreviewModel.h"

#include <QtQml/qqml.h>

namespace quillo::viewer {

// The preview screen's title and actions, made by each preview.
struct PDFPreviewModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::viewer::PDFPreviewModel)
    QML_NAMED_ELEMENT(PDFPreviewModel)
};

// The viewer's model as the screen's property type; the library's
// environment makes it.
struct DocumentViewerModelForeign {
    Q_GADGET
    QML_FOREIGN(quillo::viewer::DocumentViewerModel)
    QML_NAMED_ELEMENT(DocumentViewerModel)
    QML_UNCREATABLE("The library's environment makes the viewer's model.")
};

}  // namespace quillo::viewer
