#pragma once

#include "tests/quillo/design/QmlHarness.h"

#include <QQuickItem>
#include <QString>

namespace quillo::viewer::test {

// Every page image of the reader below `root` has its picture.
inline bool pagesDrawn(QQuickItem& root)
{
    int drawn = 0;
    for (auto* child : design::test::itemsBelow(root)) {
        if (child->objectName() != QStringLiteral("readerPage") || !child->isVisible())
            continue;
        if (child->property("status").toInt() != 1)  // Image.Ready
            return false;
        ++drawn;
    }
    return drawn > 0;
}

}  // namespace quillo::viewer::test
