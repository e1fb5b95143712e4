/*
 * Flattens the tool catalogue into nested variant maps once, at construction, and passes taps on
 * to the router. The rows stay as built, which is what lets the property be constant. A tile sends
 * back only its key, and the action is looked up in the catalogue again at the tap.
 */
#include "quillo/app/ToolsScreenModel.h"

#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ToolCatalog.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/Symbols.h"

#include <QVariantMap>

namespace quillo::app {

std::string ToolsScreenModel::drawableSymbol(const std::string& symbol)
{
    return design::drawableSymbol(symbol);
}

ToolsScreenModel::ToolsScreenModel(navigation::ToolRouter& router, QObject* parent) : QObject(parent), m_router(router)
{
    for (const navigation::ToolCatalog::Group& group : navigation::ToolCatalog::groups()) {
        QVariantList tools;
        for (const navigation::ToolItem& tool : group.tools) {
            QVariantMap tile;
            tile.insert(QStringLiteral("key"), QString::fromStdString(tool.key));
            tile.insert(QStringLiteral("title"), QString::fromStdString(tool.title));
            tile.insert(QStringLiteral("symbol"), QString::fromStdString(drawableSymbol(tool.symbol)));
            tile.insert(QStringLiteral("hue"), design::toQString(design::Palette::rawValue(tool.hue)));
            tile.insert(QStringLiteral("isUnavailable"), tool.isUnavailable);
            tools.append(tile);
        }
        QVariantMap row;
        row.insert(QStringLiteral("key"), QString::fromStdString(group.key));
        row.insert(QStringLiteral("title"), QString::fromStdString(group.title));
        // The cast selects QVariant's int constructor, as std::size_t need not match any one of
        // its integer overloads exactly.
        row.insert(QStringLiteral("count"), static_cast<int>(group.tools.size()));
        row.insert(QStringLiteral("tools"), tools);
        m_groups.append(row);
    }
}

void ToolsScreenModel::tap(const QString& key)
{
    // A key the catalogue does not know is ignored. Availability is not tested here, so the router
    // decides what an unavailable tool does.
    if (const auto tool = navigation::ToolCatalog::tool(key.toStdString()))
        m_router.perform(tool->action);
}

void ToolsScreenModel::scan() { m_router.perform(navigation::ToolAction::camera(capture::CaptureMode::scan)); }

}  // namespace quillo::app
