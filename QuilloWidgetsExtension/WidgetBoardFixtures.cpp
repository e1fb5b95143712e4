#include "QuilloWidgetsExtension/WidgetBoardFixtures.h"

#include "QuilloWidgetsExtension/WidgetBoard.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <QTemporaryDir>


namespace quillo::widgets {

namespace {

// More than any family shows, with a name longer than a row and one that
// would be markup if it were read as such.
WidgetSnapshot fullSnapshot()
{
    return {1284,
            {{"Work/Quarterly report with appendices and the auditors' letter.pdf",
              "Quarterly report with appendices and the auditors' letter", 48},
             {"Lease agreement.pdf", "Lease agreement", 1},
             {"<b>Not bold</b>.pdf", "<b>Not bold</b>", 0},
             {"Receipts/March.pdf", "March", 2},
             {"Passport scan.pdf", "Passport scan", 2},
             {"Tax return 2025.pdf", "Tax return 2025", 12},
             {"Notes.pdf", "Notes", 3}}};
}

// A folder of the fixture's own, removed with its owner.
struct FixtureHome final : QObject {
    using QObject::QObject;
    QTemporaryDir folder;
};

// A board over the snapshot file of a home made for it; no file for none.
WidgetBoard* makeBoard(QObject& owner, const std::optional<WidgetSnapshot>& snapshot, bool gallery,
                       design::InterfaceStyle style)
{
    const storage::Path root = (new FixtureHome(&owner))->folder.path().toStdString();
    const storage::FileStore::Roots roots{root / "Documents", root / "tmp", root / "Caches",
                                          root / "Application Support", root / "group.com.orvik.quillo"};
    if (snapshot) {
        foundation::files::createFolder(roots.appGroupContainer);
        foundation::files::writeFileAtomically(roots.appGroupContainer / "widget-snapshot.json",
                                               foundation::encodeJson(snapshot->toJson()),
                                               foundation::files::FileProtection::none);
    }
    auto* board = new WidgetBoard(SnapshotProvider(storage::FileStore(roots)), {}, gallery, &owner);
    board->setStyle(style);
    return board;
}

}  // namespace

std::vector<std::pair<QString, BoardFixture>> widgetBoardFixtures()
{
    std::vector<std::pair<QString, BoardFixture>> fixtures;
    for (auto [scheme, style] : {std::pair{"light", design::InterfaceStyle::light},
                                 std::pair{"dark", design::InterfaceStyle::dark}}) {
        const auto add = [&](const char* state, BoardFixture setup) {
            fixtures.emplace_back(QStringLiteral("widgets-%1-%2").arg(QLatin1String(state), QLatin1String(scheme)),
                                  std::move(setup));
        };
        const auto hand = [](QVariantMap& properties, WidgetBoard* board) {
            properties.insert(QStringLiteral("board"), QVariant::fromValue<QObject*>(board));
        };
        add("empty", [=, style = style](QObject& owner, QVariantMap& properties) {
            hand(properties, makeBoard(owner, std::nullopt, false, style));
        });
        add("sample", [=, style = style](QObject& owner, QVariantMap& properties) {
            hand(properties, makeBoard(owner, std::nullopt, true, style));
        });
        add("full", [=, style = style](QObject& owner, QVariantMap& properties) {
            hand(properties, makeBoard(owner, fullSnapshot(), false, style));
        });
        add("opening", [=, style = style](QObject& owner, QVariantMap& properties) {
            WidgetBoard* board = makeBoard(owner, std::nullopt, true, style);
            board->scanControlModel().setOpening(true);
            hand(properties, board);
        });
    }
    return fixtures;
}

}  // namespace quillo::widgets
