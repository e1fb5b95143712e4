#pragma once

#include <QObject>
#include <QVariantList>

#include <string>

namespace quillo::navigation {
class ToolRouter;
}

namespace quillo::app {

// The Tools tab's state: the catalogue as rows for its grid, and taps handed
// to the router. It holds no tool logic.
class ToolsScreenModel final : public QObject {
    Q_OBJECT
    // One map per group: key, title, count and tools (key, title, symbol,
    // hue, isUnavailable).
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    // The remote promotional banner's model (showsBanner, image, title, ...);
    // null where the app has none.
    Q_PROPERTY(QObject* remoteBanner READ remoteBanner CONSTANT)

public:
    explicit ToolsScreenModel(navigation::ToolRouter& router, QObject* parent = nullptr);

    QVariantList groups() const { return m_groups; }
    QObject* remoteBanner() const { return m_remoteBanner; }
    // Set once, before the screen shows.
    void setRemoteBanner(QObject* banner) { m_remoteBanner = banner; }
    // The symbol, or "square.grid.2x2" when the icon table has no such name.
    static std::string drawableSymbol(const std::string& symbol);

    // A tile: the router performs its action, unavailable tiles included.
    Q_INVOKABLE void tap(const QString& key);
    // The scanner card: the camera in scan mode.
    Q_INVOKABLE void scan();

private:
    navigation::ToolRouter& m_router;
    QVariantList m_groups;
    QObject* m_remoteBanner = nullptr;
};

}  // namespace quillo::app
