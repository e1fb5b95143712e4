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
    // The remote promotional banner replaces the scanner card only once the
    // cloud services provide one.
    Q_PROPERTY(bool showsRemoteBanner READ showsRemoteBanner CONSTANT)

public:
    explicit ToolsScreenModel(navigation::ToolRouter& router, QObject* parent = nullptr);

    QVariantList groups() const { return m_groups; }
    bool showsRemoteBanner() const { return false; }
    // The symbol, or "square.grid.2x2" when the icon table has no such name.
    static std::string drawableSymbol(const std::string& symbol);

    // A tile: the router performs its action, unavailable tiles included.
    Q_INVOKABLE void tap(const QString& key);
    // The scanner card: the camera in scan mode.
    Q_INVOKABLE void scan();

private:
    navigation::ToolRouter& m_router;
    QVariantList m_groups;
};

}  // namespace quillo::app
