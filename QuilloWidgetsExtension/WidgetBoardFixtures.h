#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

namespace quillo::widgets {

// Screenshot set-ups of the board (component Quillo.Widgets.WidgetBoardView),
// each over a home of its own: "widgets-empty-light", "widgets-sample-dark",
// "widgets-full-light", "widgets-opening-dark" (the scan control running),
// "widgets-arabic-light" (right to left) and the like; and of one widget or
// the scan control (component Quillo.Widgets.WidgetPreviewView), such as
// "widget-quickActions-systemSmall-light" or "widget-scanControl-opening-ar-dark",
// which also set "widget". A setup makes the board, owned by `owner`, and
// hands it over as the property "board".
using BoardFixture = std::function<void(QObject& owner, QVariantMap& properties)>;
std::vector<std::pair<QString, BoardFixture>> widgetBoardFixtures();

}  // namespace quillo::widgets
