#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace quillo::editor {

// The cells of the editor's page list that exist now: only the pages near
// the viewport, each at its place in the full column (a 16-point band above,
// the pages from their aspects with 14 between them, then the "Add Page"
// tile 150 high, and 16 below), so a long document scrolls before a single
// page is drawn and costs a few cells, not one per page. Rows are in page
// order; moving the viewport removes and inserts rows, never resets.
class EditorPageCells : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the editor screen's")
    // The column's full height and the tile's place, in points at zoom 1.
    Q_PROPERTY(double columnHeight READ columnHeight NOTIFY layoutChanged)
    Q_PROPERTY(double tileY READ tileY NOTIFY layoutChanged)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY layoutChanged)

public:
    enum Role { PageRole = Qt::UserRole + 1, XRole, YRole, WidthRole, HeightRole, AspectRole };

    static constexpr double padding = 16;
    static constexpr double tileHeight = 150;

    explicit EditorPageCells(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The document's pages and their aspects (width ÷ height; an unknown one is laid out as A4).
    void setPages(std::int64_t pageCount, const std::map<std::int64_t, double>& aspects);
    // The view's width and the visible band of the column, in points at zoom 1.
    Q_INVOKABLE void setViewport(double width, double top, double bottom);

    double columnHeight() const;
    double tileY() const;
    double pageWidth() const;
    // Where page `page` sits in the column (its top); 0 outside the document.
    Q_INVOKABLE double pageTop(int page) const;
    std::vector<std::int64_t> livePages() const;

    // Called with a page whose cell has come at least half into view.
    void setOnPageShown(std::function<void(int)> onShown) { m_onShown = std::move(onShown); }
    // While the view jumps to a page, the pages the jump brings into view are
    // taken note of without being told: the page jumped to is the one shown.
    void setJumping(bool jumping) { m_jumping = jumping; }
    // While a new layout moves the view to keep the reader's place, the view's
    // own reports of where it is are no scroll of the reader's.
    bool isRelayingOut() const { return m_relayingOut; }

signals:
    void layoutChanged();
    // A new layout moved the band's top, so the view shows what it showed before.
    void viewportTopMoved(double top);

private:
    struct Cell {
        double y = 0, height = 0;
    };
    // A point of the column as a row and how far into it: -1 is the padding
    // above, 0 to count-1 a page with the gap after it, count the tile and the padding below.
    struct Place {
        std::int64_t row = -1;
        double fraction = 0;
    };
    Cell rowSpan(std::int64_t row) const;
    Place placeOf(double y) const;
    double yOf(Place place) const;
    // Lays the column out anew and moves the band so that the point at its top
    // stays at the same place of the same row; the live cells are told of `changedRoles`.
    void relayoutUnderView(const QList<int>& changedRoles);
    void relayout();
    void updateLive();

    std::int64_t m_pageCount = 0;
    std::map<std::int64_t, double> m_aspects;
    double m_width = 0, m_top = 0, m_bottom = 0;
    double m_pageWidth = 0;
    // Each page's top and height; tops rise, so a band's pages are found by bisection.
    std::vector<Cell> m_layout;
    std::vector<std::int64_t> m_live;
    std::set<std::int64_t> m_halfShown;
    // The next update only takes note of what shows: the view was resized, nobody scrolled.
    bool m_silent = true;
    bool m_jumping = false;
    bool m_relayingOut = false;
    std::function<void(int)> m_onShown;
};

}  // namespace quillo::editor
