#pragma once

#include "quillo/library/LibraryFolderActions.h"

#include <QtQml/qqml.h>

namespace quillo::library {

// The folder actions as the views compare their folders' unlock phases.
struct LibraryFolderActionsForeign {
    Q_GADGET
    QML_FOREIGN(quillo::library::LibraryFolderActions)
    QML_NAMED_ELEMENT(LibraryFolderActions)
    QML_UNCREATABLE("The Files screen makes its folder actions.")
};

}  // namespace quillo::library
