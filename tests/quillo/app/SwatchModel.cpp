/*
 * Stores a new colour and signals the change; an equal one does nothing.
 */
#include "tests/quillo/app/SwatchModel.h"

namespace quillo::test {

void SwatchModel::setColor(const QString& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

}  // namespace quillo::test
