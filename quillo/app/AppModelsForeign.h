#pragma once

#include "quillo/app/RootTabController.h"
#include "quillo/app/ToolRoutes.h"

#include <QtQml/qqml.h>

namespace quillo::app {

// The shell's models as the window's views compare them: the root's tabs and
// the covers the tool routes present. The shell makes both.
struct RootTabControllerForeign {
    Q_GADGET
    QML_FOREIGN(quillo::app::RootTabController)
    QML_NAMED_ELEMENT(RootTabController)
    QML_UNCREATABLE("The app shell makes the root's controller.")
};

struct ToolRoutesForeign {
    Q_GADGET
    QML_FOREIGN(quillo::app::ToolRoutes)
    QML_NAMED_ELEMENT(ToolRoutes)
    QML_UNCREATABLE("The app shell makes the tool routes.")
};

}  // namespace quillo::app
