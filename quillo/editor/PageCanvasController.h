#pragma once

#include "quillo/kit/KeyedListModel.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "quillo/editor/PageCanvas.h"
#endif

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <vector>

namespace quillo::editor {

class EditorModel;

// One row of a page's canvas: an item as the views draw it. Live previews
// are passive rows keyed by their role, whatever id the session gave them.
struct CanvasItemRow {
    std::string key;
    OverlayItem item;
    bool passive = false;
    bool selected = false;
    bool editing = false;

    friend bool operator==(const CanvasItemRow&, const CanvasItemRow&) = default;
};

// The items a page's canvas draws, in drawing order: the page's items less
// the hidden ones, then the live previews. Geometry is in the page's points;
// `look` holds the measures of the item's kind (ItemLook).
class CanvasItemsModel final : public kit::KeyedListModel {
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, KindRole, XRole, YRole, WidthRole, HeightRole, RotationRole, PassiveRole,
        SelectedRole, EditingRole, MovableRole, ChromeRole, UsesSideHandlesRole, AllowsRotationRole, ClipsRole,
        AccessibleNameRole, LookRole,
    };

    explicit CanvasItemsModel(QObject* parent = nullptr) : kit::KeyedListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<CanvasItemRow> rows, graphics::Size pageSize);
    const std::vector<CanvasItemRow>& rows() const { return m_rows; }
    // The look of a row (for tests and the view): colours as "#aarrggbb".
    QVariantMap look(const CanvasItemRow& row) const;

private:
    std::vector<CanvasItemRow> m_rows;
    graphics::Size m_pageSize;
};

// The canvas of one page of the editor, as its view binds to it: the items
// to draw, the live state of the gesture in progress, and the taps and
// gestures the view reports, in the page's points. A finished gesture is one
// undo step of the editor (or one move to another page); nothing reaches the
// editor while a finger moves. Signals are sent only on real changes.
class PageCanvasController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillo::editor::EditorModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(double snapThreshold READ snapThreshold WRITE setSnapThreshold NOTIFY snapThresholdChanged)
    Q_PROPERTY(quillo::editor::CanvasItemsModel* items READ items CONSTANT)
    Q_PROPERTY(QPointF dragOffset READ dragOffset NOTIFY gestureChanged)
    Q_PROPERTY(QSizeF liveScale READ liveScale NOTIFY gestureChanged)
    Q_PROPERTY(double spinAngle READ spinAngle NOTIFY gestureChanged)
    Q_PROPERTY(QVariantList snapped READ snapped NOTIFY gestureChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY gestureChanged)
    Q_PROPERTY(QPointF resizeShift READ resizeShift NOTIFY gestureChanged)
    Q_PROPERTY(bool isRotating READ isRotating NOTIFY gestureChanged)
    Q_PROPERTY(QString angleText READ angleText NOTIFY gestureChanged)
    Q_PROPERTY(QString pageImageSource READ pageImageSource NOTIFY pageImageChanged)
    Q_PROPERTY(QString blurImageSource READ blurImageSource NOTIFY blurImageChanged)
    Q_PROPERTY(bool isSharp READ isSharp NOTIFY pageImageChanged)
    Q_PROPERTY(bool isUnclipped READ isUnclipped NOTIFY isUnclippedChanged)
    Q_PROPERTY(bool takesTaps READ takesTaps NOTIFY takesTapsChanged)
    Q_PROPERTY(QVariantList skeletonBlocks READ skeletonBlocks NOTIFY pageSizeChanged)

public:
    explicit PageCanvasController(QObject* parent = nullptr);
    ~PageCanvasController() override;

    EditorModel* model() const { return m_model; }
    void setModel(EditorModel* model);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int page);
    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(QSizeF size);
    double snapThreshold() const { return m_snapThreshold; }
    void setSnapThreshold(double threshold);
    CanvasItemsModel* items() { return &m_items; }

    QPointF dragOffset() const;
    QSizeF liveScale() const;
    double spinAngle() const;
    QVariantList snapped() const;
    bool isDragging() const;
    QPointF resizeShift() const;
    bool isRotating() const;
    QString angleText() const;
    QString pageImageSource() const;
    QString blurImageSource() const;
    bool isSharp() const;
    bool isUnclipped() const;
    bool takesTaps() const;
    QVariantList skeletonBlocks() const;

    // A tap on empty page at (x, y) points: places the armed item, or ends
    // editing and clears the selection, or else tells backgroundTapped().
    Q_INVOKABLE void backgroundTap(double x, double y);
    // A tap on the item at (x, y) in page points.
    Q_INVOKABLE void itemTap(const QString& id, double x, double y);
    // Translations and locations in the page's points.
    Q_INVOKABLE void dragChanged(const QString& id, double tx, double ty);
    Q_INVOKABLE void dragEnded(const QString& id, double tx, double ty);
    Q_INVOKABLE void dragCancelled();
    // `handle` by its name ("leading", "topTrailing", ...).
    Q_INVOKABLE void resize(const QString& id, const QString& handle, double x, double y, bool ended);
    Q_INVOKABLE void rotate(const QString& id, double x, double y, bool ended);
    Q_INVOKABLE void resetHandleGesture();
    Q_INVOKABLE void pinchChanged(const QString& id, double magnification);
    Q_INVOKABLE void pinchEnded(const QString& id, double magnification);

    const PageCanvas* canvas() const { return m_canvas.get(); }

signals:
    void modelChanged();
    void pageIndexChanged();
    void pageSizeChanged();
    void snapThresholdChanged();
    void gestureChanged();
    void pageImageChanged();
    void blurImageChanged();
    void isUnclippedChanged();
    void takesTapsChanged();
    // A tap on empty page that nothing else took: the screen's own action.
    void backgroundTapped();

private:
    void refreshItems();
    void refreshBlur();
    void refreshFlags();
    std::optional<foundation::Uuid> idFrom(const QString& id) const;

    QPointer<EditorModel> m_model;
    int m_pageIndex = 0;
    QSizeF m_pageSize;
    double m_snapThreshold = PageCanvas::defaultSnapThreshold;
    std::unique_ptr<PageCanvas> m_canvas;
    CanvasItemsModel m_items;
    std::vector<QMetaObject::Connection> m_connections;
    bool m_isUnclipped = false;
    bool m_takesTaps = true;
    // The page picture the blurred copy was made from, and the copy's version.
    const void* m_blurredFrom = nullptr;
    int m_blurVersion = 0;
};

}  // namespace quillo::editor
