/*
 * Drives the app through the screens that show a document's name, once in a narrow window and once
 * in a wide one, and looks for names cut short although space is left beside them. On each screen
 * a walk over the visible items picks out the texts carrying the name and probes the window pixel
 * by pixel from each text's end to find the free space. Findings collect in one list that is
 * checked after the drive, so a single run reports them all. Both widths run in the same session,
 * so each pass has to close what it opened and restore the list layout.
 */
#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;
using TitleRoad = Road;

// The walk recognises titles by the words "Annual General" and the compress picker looks for the
// whole name, so a change here has to keep both matching.
constexpr const char* kLongName = "Annual General Meeting Minutes and Financial Statements of the Harbour Trust 2025";

// An item counts as its own ancestor here, since the climb starts at the item itself. A null item
// gives false.
bool isAncestorOf(const QQuickItem* maybe, const QQuickItem* item)
{
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up == maybe)
            return true;
    return false;
}

bool laysOutAcross(const QQuickItem* item)
{
    if (item->inherits("QQuickRow") || item->inherits("QQuickGridView"))
        return true;
    // A list view is also a Flickable, so it is decided here by its orientation and does not reach
    // the flick direction check below.
    if (item->inherits("QQuickListView"))
        return item->property("orientation").toInt() == Qt::Horizontal;
    return item->inherits("QQuickFlickable") && item->property("flickableDirection").toInt() == 1;  // HorizontalFlick
}

// What a text may take on its line: its nearest ancestor that draws itself
// (a card, a row, a bar) or clips, or the card of a strip or a grid of cards
// (each card is as wide as it is made).
QQuickItem* containerOf(QQuickItem* text)
{
    // The climb starts at the parent, so a text placed directly in a Row is not held to its own
    // width: the Row's neighbours are left for the probe to find. It stops below the item without
    // a parent, and the window's content item is the answer then.
    for (QQuickItem* up = text->parentItem(); up && up->parentItem(); up = up->parentItem()) {
        // A view's delegates lie in its content item.
        QQuickItem* holder = up->parentItem();
        QQuickItem* view = holder->parentItem();
        // The card is returned, not the row or view around it; otherwise the room would seem to
        // run on across the neighbouring cards.
        if (laysOutAcross(holder) ||
            (view && laysOutAcross(view) && view->property("contentItem").value<QQuickItem*>() == holder))
            return up;
        if ((up->flags() & QQuickItem::ItemHasContents) || up->clip())
            return up;
    }
    return text->window()->contentItem();
}

// The free stretch on a text's lines after its end (before it, right to
// left), up to its container's edge or the first thing drawn there.
double roomBeside(QQuickItem& text)
{
    const QRectF box = text.mapRectToScene(QRectF(0, 0, text.width(), text.height()));
    QQuickItem* container = containerOf(&text);
    // Clipped to the window, because a container may reach past its edge and nothing can be drawn
    // there.
    const QRectF bounds = container->mapRectToScene(QRectF(0, 0, container->width(), container->height()))
                              .intersected(QRectF(0, 0, text.window()->width(), text.window()->height()));
    const bool rightToLeft = text.property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
    const double step = rightToLeft ? -1 : 1;
    const double from = rightToLeft ? box.left() - 1 : box.right() + 1;
    const double end = rightToLeft ? bounds.left() : bounds.right();
    double free = 0;
    // Walks outwards one point at a time. For a text ending at 200 in a container ending at 360,
    // with an icon from 300, the probe runs from 201 and stops at 300, with 99 free; without the
    // icon it reaches 359 and gives 159. A text already at the edge gives 0.
    for (double x = from; rightToLeft ? x > end : x < end; x += step) {
        for (const double y : {box.top() + 3, box.center().y(), box.bottom() - 3}) {
            QQuickItem* top = drawnAt(text.window()->contentItem(), QPointF(x, y));
            // An ancestor found here is only the background the text lies on, and the text itself
            // counts as one too, so neither ends the free stretch.
            if (top && !isAncestorOf(top, &text))
                return free;
        }
        free = std::abs(x - from) + 1;
    }
    return free;
}

// Every screen that names a document, with a long name, at a phone's width
// and at a tablet's: a title that is cut (elided) has no room left beside it
// on its line, where nothing else is drawn up to the edge of the screen or
// the next item.
TEST_F(TitleRoad, LongTitlesUseTheRoomTheyHave)
{
    const std::string file = std::string(kLongName) + ".pdf";
    test::pdf::writeTextPDF(documents() / file, std::vector<std::string>{"Minutes of the meeting", "Accounts"});
    std::vector<std::string> cut;
    const auto measure = [&](const std::string& screen, QQuickItem& root) {
        step("measure the titles on " + screen);
        settle(500ms);
        screenshot(screen);
        // A std::function, because the lambda has to call itself by name for the children.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            // Returning here skips the whole subtree: children of a hidden or fully faded item are
            // not seen either, whatever their own opacity.
            if (!at->isVisible() || at->opacity() <= 0.01)
                return;
            const QString text = at->property("text").toString();
            // Eliding changes only what is painted; the text property keeps the full string, so a
            // cut title still matches.
            if (at->inherits("QQuickText") && text.contains(QStringLiteral("Annual General"))) {
                const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
                const bool truncated = at->property("truncated").toBool();
                const double free = roomBeside(*at);
                // Both conditions are needed: a name that fits may have any room beside it, and a
                // cut one may leave up to 40 points.
                if (truncated && free > 40)
                    cut.push_back(screen + ": \"" + text.toStdString() + "\" cut at " +
                                  std::to_string(static_cast<int>(box.width())) + " points with " +
                                  std::to_string(static_cast<int>(free)) + " free beside it");
            }
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        walk(&root);
    };

    drive(
        [&] {
            skipOnboarding();
            for (const QSize size : {QSize(393, 852), QSize(1000, 1000)}) {
                const std::string width = std::to_string(size.width()) + " wide";
                // The second pass goes on in the same window, with the library as the first pass
                // left it, including the compressed result.
                if (window().size() != size) {
                    step("turn the window to " + width);
                    window().resize(size);
                    waitUntil([&] { return window().size() == size; }, "the window is resized");
                    settle(300ms);
                }
                tap(names::tab("home"));
                measure("home, " + width, *window().contentItem());
                tap(names::tab("files"));
                item(names::row(file));
                measure("files, " + width, *window().contentItem());
                tap(names::layoutToggle);
                item(names::card(file));
                measure("files grid, " + width, *window().contentItem());
                // Back to rows, since the next width looks for the document's row before it
                // switches to the grid.
                tap(names::layoutToggle);
                item(names::row(file));

                QQuickItem& viewer = openInViewer(documents() / file);
                measure("viewer, " + width, viewer);
                QQuickItem* editor = &editFromViewer(viewer);
                measure("editor, " + width, *editor);
                // The editor's name sits between back and the badge, share
                // and more: cut, it has all they leave, their spacing apart.
                if (item(names::titleName, editor).property("truncated").toBool()) {
                    const auto left = [](QQuickItem& i) { return i.mapToScene(QPointF(0, 0)).x(); };
                    const auto right = [](QQuickItem& i) { return i.mapToScene(QPointF(i.width(), 0)).x(); };
                    // Gaps between facing edges, in scene coordinates: from the back button's
                    // right edge to the name's left, and below from the badge's right edge to the
                    // share button's left. A gap of 12 passes, one of 13 is reported.
                    const double before = left(item(names::renameButton, editor)) -
                                          right(item(names::backButton, editor));
                    const double after = left(item(names::shareButton, editor)) -
                                         right(item(names::itemBadge, editor));
                    if (before > 12.5 || after > 12.5)
                        cut.push_back("editor, " + width + ": the cut name leaves " + std::to_string(before) +
                                      " points before it and " + std::to_string(after) + " after the badge");
                }
                tap(item(names::backButton, editor));
                waitUntil([&] { return find(names::titleName) == nullptr; }, "the editor closes");
                tap(item(names::viewerBack, &viewer));
                waitUntil([&] { return find(names::documentViewer) == nullptr; }, "the library shows again");

                openTile("compress");
                QQuickItem& cover = item(names::routeFlow);
                QQuickItem& picker = item(names::pickerPhase, &cover);
                item(names::recent(0), &picker);
                measure("compress picker, " + width, cover);
                step("choose the document itself, not an earlier result");
                QQuickItem* original = nullptr;
                // Keeps the first card that shows the full name; later matches are passed over.
                for (QQuickItem* card : findPrefixed(names::recent, &picker))
                    if (!original && findText(QString::fromLatin1(kLongName), card))
                        original = card;
                if (!original)
                    fail("the picker's recent documents hold no card of the document");
                tap(*original);
                item(names::level("aggressive"), &cover, 60s);
                step("compress it");
                tap(item(names::actionButton, &cover));
                waitUntil(
                    [&] {
                        // The cover can be found before it holds anything, so its "item" has to be
                        // set as well before the screen is measured.
                        QQuickItem* arrival = find(names::arrivalCover, &cover);
                        return arrival && arrival->property("item").value<QObject*>() != nullptr;
                    },
                    "the arrival screen shows the saved result", 90s);
                measure("arrival, " + width, cover);
                key(Qt::Key_Escape);
                waitUntil([&] { return find(names::arrivalCover) == nullptr; }, "the arrival screen closes");
                // The second Escape is sent only while the flow is still open, so that it does not
                // land on the library when the first one closed both.
                if (find(names::routeFlow))
                    key(Qt::Key_Escape);
                waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");

                openTile("shareOnWiFi");
                QQuickItem& share = item(names::routeNetworkShare);
                QQuickItem& sharing = item(names::sharingSection, &share, 60s);
                scrollIntoView(sharing);
                tap(itemWithText(QStringLiteral("Choose"), &sharing));
                QQuickItem& chooser = item(names::networkSharePicker, &share);
                item(names::documentTile(file), &chooser, 60s);
                measure("share chooser, " + width, chooser);
                tap(item(names::documentTile(file), &chooser));
                QQuickItem& offer = item(names::shareButton, &chooser);
                // The button is tapped only once it is enabled; a tap on a disabled button would
                // do nothing and the chooser would stay open.
                waitUntil([&] { return offer.isEnabled(); }, "the chosen document can be offered");
                tap(offer);
                waitUntil([&] { return find(names::networkSharePicker) == nullptr; }, "the chooser closes");
                measure("share, " + width, share);
                tap(item(names::doneButton, &share));
                waitUntil([&] { return find(names::routeNetworkShare) == nullptr; }, "the share closes");
            }
        },
        Start{Platform::xcb, {}, 300s});
    // Checked once, after both widths, so the message lists every cut title with its screen and
    // width.
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

}  // namespace
}  // namespace quillo::roads
