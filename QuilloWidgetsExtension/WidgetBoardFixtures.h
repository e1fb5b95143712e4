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
// "widgets-full-light", "widgets-opening-dark" (the scan control running) and
// the like. A setup makes the board, owned by `owner`, and hands it over as
// the property "board".
using BoardFixture = std::function<void(QObject& owner, QVariantMap& properties)>;
std::vector<std::pair<QString, BoardFixture>> widgetBoardFixtures();

}  // namespace quillo::widgets
