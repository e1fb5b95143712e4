#pragma once

#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::design {

// Lays its visible children out with layOutFlowRow(), each at its implicit
// size, within its own width (one row while it has none). Its implicit width
// is that of one row; its implicit height follows its width.
class FlowRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowRow(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    qreal m_spacing = 0;
};

}  // namespace quillo::design
