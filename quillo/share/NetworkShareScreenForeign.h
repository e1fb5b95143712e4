#pragma once

#include "quillo/share/NetworkShareScreen.h"

#include <QtQml/qqml.h>

namespace quillo::share {

// The share screen as the view's property type, with its states.
struct NetworkShareScreenForeign {
    Q_GADGET
    QML_FOREIGN(quillo::share::NetworkShareScreen)
    QML_NAMED_ELEMENT(NetworkShareScreen)
    QML_UNCREATABLE("The app shell makes the share screen.")
};

}  // namespace quillo::share
