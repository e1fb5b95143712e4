/*
 * Builds a list of named set-ups for pictures of the widget board, each name paired with a closure
 * that makes its board only when called. widgetBoardFixtures() goes through the light and dark
 * styles; in each it adds five whole-board states, then, in English and Arabic, one entry for
 * every widget and family and two for the scan control. Each closure goes through makeBoard(),
 * which writes the snapshot, if there is one, under a temporary folder and opens a board on it.
 * The closures outlive the loops that make them, so they hold copies of what they use.
 */
#include "QuilloWidgetsExtension/WidgetBoardFixtures.h"

#include "QuilloWidgetsExtension/WidgetBoard.h"
#include "QuilloWidgetsExtension/WidgetFamily.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <QTemporaryDir>


namespace quillo::widgets {

namespace {

// More than any family shows, with a name longer than a row and one that
// would be markup if it were read as such.
WidgetSnapshot fullSnapshot()
{
    // The leading number is set apart from the list and need not match its seven entries. The page
    // counts reach both sides of the plural rule: 1 reads "1 page", while 0 reads "0 pages".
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

// The sample's documents with Arabic names, for the board right to left.
WidgetSnapshot arabicSnapshot()
{
    // Here too the number, 12, is larger than the four entries. The third name mixes Arabic
    // letters with Western digits, so one line of text runs in both directions.
    return {12,
            {{"1.pdf", "عقد الإيجار", 6},
             {"2.pdf", "بطاقة الصعود", 1},
             {"3.pdf", "فاتورة 0421", 2},
             {"4.pdf", "ملاحظات الاجتماع", 3}}};
}

// A folder of the fixture's own, removed with its owner.
struct FixtureHome final : QObject {
    using QObject::QObject;
    QTemporaryDir folder;
};

// A board over the snapshot file of a home made for it (no file for none),
// made in an Arabic locale (right to left) or an English one: every board
// sets the language it reads, whatever fixture ran before it.
WidgetBoard* makeBoard(QObject& owner, const std::optional<WidgetSnapshot>& snapshot, bool gallery,
                       design::InterfaceStyle style, bool arabic = false)
{
    // LC_ALL outranks LANG and the other LC_ variables, and it belongs to the whole process, so it
    // has to be set before the board below is made.
    qputenv("LC_ALL", arabic ? "ar_EG.UTF-8" : "en_GB.UTF-8");
    // The home is parented to the owner, which deletes it and, through QTemporaryDir, the folder;
    // only the path is kept here.
    const storage::Path root = (new FixtureHome(&owner))->folder.path().toStdString();
    const storage::FileStore::Roots roots{root / "Documents", root / "tmp", root / "Caches",
                                          root / "Application Support", root / "group.com.orvik.quillo"};
    // The group folder is created first because the file is written into it. Without a snapshot
    // neither exists, and the board starts from a home with nothing in it.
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
        // Capturing by reference is fine here, since add is only called within this pass of the
        // loop; the setups it stores must not do the same.
        const auto add = [&](const char* state, BoardFixture setup) {
            fixtures.emplace_back(QStringLiteral("widgets-%1-%2").arg(QLatin1String(state), QLatin1String(scheme)),
                                  std::move(setup));
        };
        // The variant is given the type QObject* explicitly, not WidgetBoard*. It holds a bare
        // pointer, and the board still belongs to the owner.
        const auto hand = [](QVariantMap& properties, WidgetBoard* board) {
            properties.insert(QStringLiteral("board"), QVariant::fromValue<QObject*>(board));
        };
        // style is a structured binding, so it is copied into a capture of its own; hand comes
        // along by value through the "=".
        add("empty", [=, style = style](QObject& owner, QVariantMap& properties) {
            hand(properties, makeBoard(owner, std::nullopt, false, style));
        });
        // This differs from "empty" only in the gallery flag: both have no snapshot file.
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
        add("arabic", [=, style = style](QObject& owner, QVariantMap& properties) {
            hand(properties, makeBoard(owner, arabicSnapshot(), false, style, true));
        });
        // One widget or the scan control alone (component
        // Quillo.Widgets.WidgetPreviewView): "widget-recents-systemLarge-light",
        // "widget-scanControl-opening-ar-dark" and the like; "-ar" over the
        // Arabic documents, right to left.
        for (const bool arabic : {false, true}) {
            // Gives "dark" or "ar-dark", the tail of every name below.
            const QString suffix = (arabic ? QStringLiteral("ar-") : QString()) + QLatin1String(scheme);
            // The English previews take the gallery's sample and need no file; the Arabic ones
            // read arabicSnapshot() from a file with the gallery off.
            const auto board = [=, style = style](QObject& owner) {
                return arabic ? makeBoard(owner, arabicSnapshot(), false, style, true)
                              : makeBoard(owner, std::nullopt, true, style);
            };
            for (const WidgetDescription& widget : widgetBundle()) {
                for (const auto& family : widget.families) {
                    // The second slot is empty for a widget with one family, such as scan. The
                    // bundle thus gives 7 previews; with the 2 scan control entries, in 2
                    // languages, that is 18, and the 5 board states make 23 for each style, 46 in
                    // all.
                    if (!family)
                        continue;
                    const auto kindRaw = rawValue(widget.kind);
                    const auto familyRaw = rawValue(*family);
                    // A string_view promises no closing null, so the length is passed along.
                    const QString kind = QString::fromUtf8(kindRaw.data(), static_cast<qsizetype>(kindRaw.size()));
                    const QString familyName =
                        QString::fromUtf8(familyRaw.data(), static_cast<qsizetype>(familyRaw.size()));
                    fixtures.emplace_back(QStringLiteral("widget-%1-%2-%3").arg(kind, familyName, suffix),
                                          [=](QObject& owner, QVariantMap& properties) {
                                              WidgetBoard* made = board(owner);
                                              hand(properties, made);
                                              // The tile is looked up when the setup runs, by the
                                              // same raw names that form the fixture's name. If no
                                              // tile matches, "widget" stays unset; if several
                                              // did, the last would win.
                                              for (const QVariant& tile : made->tiles()) {
                                                  const QVariantMap map = tile.toMap();
                                                  if (map.value(QStringLiteral("kind")) == kind
                                                      && map.value(QStringLiteral("family")) == familyName)
                                                      properties.insert(QStringLiteral("widget"), map);
                                              }
                                          });
                }
            }
            for (const bool opening : {false, true}) {
                // The first placeholder brings its own hyphen, so an idle control gives
                // "widget-scanControl-dark" without a doubled one.
                fixtures.emplace_back(
                    QStringLiteral("widget-scanControl-%1%2").arg(opening ? QStringLiteral("opening-") : QString(), suffix),
                    [=](QObject& owner, QVariantMap& properties) {
                        WidgetBoard* made = board(owner);
                        made->scanControlModel().setOpening(opening);
                        hand(properties, made);
                    });
            }
        }
    }
    return fixtures;
}

}  // namespace quillo::widgets
