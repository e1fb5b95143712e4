/*
 * Wraps child items into rows and reports the size they need. A change of spacing, width,
 * children, or a child's implicit size or visibility only calls polish(); Qt then runs
 * updatePolish before the next frame, so several changes share one layout pass.
 */
#include "quillo/design/FlowRow.h"

#include "quillo/design/FlowRowLayout.h"

#include <limits>
#include <vector>

namespace quillo::design {

FlowRow::FlowRow(QQuickItem* parent) : QQuickItem(parent) { }

void FlowRow::setSpacing(qreal spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FlowRow::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemChildAddedChange) {
        QQuickItem* child = value.item;
        connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowRow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because the rows depend on width alone, and updatePolish itself alters
    // the implicit height, which can change the height in turn.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowRow::updatePolish()
{
    std::vector<QQuickItem*> items;
    std::vector<FlowSize> sizes;
    for (QQuickItem* child : childItems()) {
        // A Repeater is a child too, but never an item of the rows.
        if (!child->isVisible() || child->inherits("QQuickRepeater"))
            continue;
        items.push_back(child);
        sizes.push_back({child->implicitWidth(), child->implicitHeight()});
    }
    const double infinite = std::numeric_limits<double>::infinity();
    // The implicit width comes from the unwrapped row, so narrowing the item does not shrink the
    // width it asks for. Three 40 × 20 children with spacing 10 ask for 140; at width 100 they
    // break into two rows, 50 high.
    const FlowRowLayout oneRow = layOutFlowRow(sizes, m_spacing, infinite);
    const FlowRowLayout rows = widthValid() ? layOutFlowRow(sizes, m_spacing, width()) : oneRow;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setPosition({rows.origins[i].x, rows.origins[i].y});
        items[i]->setSize({sizes[i].width, sizes[i].height});
    }
    setImplicitSize(oneRow.size.width, rows.size.height);
}

}  // namespace quillo::design
