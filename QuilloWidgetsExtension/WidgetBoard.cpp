/*
 * Turns the current snapshot, the palette and the fixed widget descriptions into Qt lists and maps
 * that QML can bind to. Data comes in through reload, which fills m_snapshot from the provider;
 * the row, count and name getters compute from that one copy at each call. Outside the gallery a
 * folder watch calls reload. Taps go out through the opener, directly from open and by a queued
 * call from the scan button.
 */
#include "QuilloWidgetsExtension/WidgetBoard.h"

#include "quillo/design/QtStrings.h"

#include "QuilloWidgetsExtension/WidgetContent.h"
#include "QuilloWidgetsExtension/WidgetLinks.h"
#include "QuilloWidgetsExtension/WidgetPalette.h"

#include "platform/foundation/Locale.h"

#include <QColor>
#include <QDesktopServices>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

#include <filesystem>

namespace quillo::widgets {

namespace {


// The three-channel QColor constructor gives an opaque colour, so the opacity is set separately,
// as a fraction: 0.15 is 15 %.
QColor toQColor(const design::Rgba& rgba)
{
    QColor color(rgba.red, rgba.green, rgba.blue);
    color.setAlphaF(static_cast<float>(rgba.opacity));
    return color;
}

}  // namespace

ScanControlModel::ScanControlModel(Opener opener, QObject* parent) : QObject(parent), m_opener(std::move(opener)) { }

QString ScanControlModel::actionLabel() const { return design::toQString(ScanControl::actionLabel(m_opening)); }
QString ScanControlModel::label() const { return design::toQString(ScanControl::label); }
QString ScanControlModel::symbol() const { return design::toQString(ScanControl::symbol); }
QString ScanControlModel::displayName() const { return design::toQString(ScanControl::displayName); }

void ScanControlModel::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void ScanControlModel::trigger()
{
    if (m_opening)
        return;
    // Set before the call is queued, so a second press arriving in between stops at the check
    // above and cannot queue another open.
    setOpening(true);
    // Queued, so the running label is drawn before the open starts.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An empty std::function throws when called; without an opener the button just shows
            // its running label and goes back. The model is the call's context object, so
            // destroying it first drops the queued call.
            if (m_opener)
                m_opener(design::toQString(WidgetLinks::scan));
            setOpening(false);
        },
        Qt::QueuedConnection);
}

// Members are initialised in the order the class declares them, so m_opener is already filled when
// the scan model copies it. Declaring m_scanControl before m_opener would break that. The writing
// direction is read once, here.
WidgetBoard::WidgetBoard(SnapshotProvider provider, Opener opener, bool gallery, QObject* parent)
    : QObject(parent),
      m_provider(std::move(provider)),
      m_opener(std::move(opener)),
      m_gallery(gallery),
      m_rightToLeft(foundation::isRightToLeftLanguage(foundation::languageCode(foundation::userLocale()))),
      m_scanControl(std::make_unique<ScanControlModel>(m_opener))
{
    // In the gallery m_watcher stays null. watchContainer uses it unchecked, so it may be called
    // only inside this branch or from the watcher's own signal.
    if (!m_gallery) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        // A publish renames a new file into the folder: the folder changes.
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
            // The watch moves before the read: if the container has just appeared, a file renamed
            // into it after the read is then still noticed.
            watchContainer();
            reload();
        });
        watchContainer();
    }
    // Comes after the watch is set, so a file published during start-up is either read here or
    // reported by the watch.
    reload();
}

WidgetBoard::~WidgetBoard() = default;

void WidgetBoard::watchContainer()
{
    // Until the app has made its container, the nearest folder above it that
    // exists is watched, so the container's arrival is seen too.
    std::filesystem::path folder = m_provider.containerURL();
    // With an error code, is_directory returns false instead of throwing, so a folder that cannot
    // be examined counts as absent. If only /a exists of /a/b/c, the walk tries c, then b, and
    // stops at /a. The root is its own parent, which ends the loop there; a relative path can run
    // down to empty, and then nothing is watched.
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) && folder.parent_path() != folder)
        folder = folder.parent_path();
    const QString wanted = QString::fromStdString(folder.string());
    const QStringList watched = m_watcher->directories();
    // Qt drops a deleted folder from this list, so one that was removed and made again does not
    // match here and is added afresh.
    if (watched == QStringList{wanted})
        return;
    // Qt prints a warning for an empty list or path, hence the checks around both calls.
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!wanted.isEmpty())
        m_watcher->addPath(wanted);
}

QVariantList WidgetBoard::tiles() const
{
    QVariantList tiles;
    for (const WidgetDescription& widget : widgetBundle()) {
        for (const auto& family : widget.families) {
            // A family slot may be empty; it gives no tile, and the later slots are still visited.
            if (!family)
                continue;
            const FamilySize size = boardSize(*family);
            tiles.append(QVariantMap{{QStringLiteral("kind"), design::toQString(rawValue(widget.kind))},
                                     {QStringLiteral("family"), design::toQString(rawValue(*family))},
                                     {QStringLiteral("title"), design::toQString(widget.displayName)},
                                     {QStringLiteral("width"), size.width},
                                     {QStringLiteral("height"), size.height},
                                     {QStringLiteral("paletteBackground"), widget.paletteBackground}});
        }
    }
    return tiles;
}

void WidgetBoard::setStyle(design::InterfaceStyle style)
{
    if (m_style == style)
        return;
    // dark() is computed from m_style, so the old answer must be taken before the assignment;
    // afterwards the two would always be equal and no change would be signalled.
    const bool wasDark = dark();
    m_style = style;
    if (wasDark != dark())
        emit appearanceChanged();
}

QVariantMap WidgetBoard::palette() const
{
    QVariantMap colors;
    for (const PaletteColor color : allPaletteColors)
        colors.insert(design::toQString(rawValue(color)), toQColor(WidgetPalette::resolved(color, m_style)));
    // Plates sit beside the plain colours under their own keys, so adding an accent here also adds
    // a key that QML can look up.
    for (const PaletteColor accent : {PaletteColor::teal, PaletteColor::sky, PaletteColor::emerald})
        colors.insert(design::toQString(rawValue(accent)) + QStringLiteral("Plate"), toQColor(WidgetPalette::plate(accent, m_style)));
    return colors;
}

QVariantMap WidgetBoard::rowsByFamily() const
{
    QVariantMap byFamily;
    // The key is the same raw family name that tiles() gives as "family", so a tile can find its
    // rows by it. With no recent documents a family still has its key, holding an empty list.
    for (const WidgetFamily family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        QVariantList rows;
        for (const RecentRow& row : WidgetContent::recentRows(m_snapshot, family))
            rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(row.id)},
                                    {QStringLiteral("name"), QString::fromStdString(row.name)},
                                    {QStringLiteral("pages"), QString::fromStdString(row.pages)},
                                    {QStringLiteral("link"), QString::fromStdString(row.link)}});
        byFamily.insert(design::toQString(rawValue(family)), rows);
    }
    return byFamily;
}

QString WidgetBoard::countLine() const
{
    return QString::fromStdString(WidgetContent::documentCountText(m_snapshot.documentCount));
}

QString WidgetBoard::inlineTitle() const
{
    return QString::fromStdString(WidgetContent::inlineCountText(m_snapshot.documentCount));
}

QString WidgetBoard::latestName() const { return QString::fromStdString(WidgetContent::latestName(m_snapshot)); }

QVariantList WidgetBoard::quickActions() const
{
    QVariantList actions;
    for (const QuickAction action : allQuickActions) {
        // The tint goes out as a name, not a resolved colour, so this list can stay constant while
        // the appearance changes.
        const QuickActionLook& l = look(action);
        actions.append(QVariantMap{{QStringLiteral("action"), design::toQString(rawValue(action))},
                                   {QStringLiteral("title"), design::toQString(l.title)},
                                   {QStringLiteral("symbol"), design::toQString(l.symbol)},
                                   {QStringLiteral("tint"), design::toQString(rawValue(l.tint))},
                                   {QStringLiteral("url"), design::toQString(l.url)}});
    }
    return actions;
}

// The board keeps ownership; the pointer is good only as long as the board lives.
QObject* WidgetBoard::scanControl() const { return m_scanControl.get(); }

QVariantMap WidgetBoard::links() const
{
    return {{QStringLiteral("scan"), design::toQString(WidgetLinks::scan)},
            {QStringLiteral("importFiles"), design::toQString(WidgetLinks::importFiles)},
            {QStringLiteral("files"), design::toQString(WidgetLinks::files)},
            {QStringLiteral("signature"), design::toQString(WidgetLinks::signature)}};
}

void WidgetBoard::reload()
{
    // The provider looks only at isPreview, so one family serves for the whole board.
    const TimelineContext context{WidgetFamily::systemMedium, m_gallery};
    // Both callbacks fill this local by reference, which works only because the provider calls
    // them before it returns. front() relies on getTimeline giving exactly one entry.
    WidgetSnapshot next;
    if (m_gallery)
        m_provider.getSnapshot(context, [&](SnapshotEntry entry) { next = std::move(entry.snapshot); });
    else
        m_provider.getTimeline(context, [&](Timeline timeline) { next = std::move(timeline.entries.front().snapshot); });
    // Only snapshots are compared, not the entry's date, which would differ at each read. A first
    // read equal to the default snapshot signals nothing.
    if (next == m_snapshot)
        return;
    // Stored before the signal, so getters that QML calls in response already see the new data.
    m_snapshot = std::move(next);
    emit snapshotChanged();
}

void WidgetBoard::open(const QString& url)
{
    if (m_opener)
        m_opener(url);
}

void openWithDesktop(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

std::unique_ptr<QObject> makeBoardWindow(QQmlEngine& engine, WidgetBoard& board, QString& error)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Quillo.Widgets\nWidgetBoardWindow {}\n", QUrl());
    // beginCreate, not create, leaves room to hand over the board before creation completes. A
    // component that is not ready gives null and takes the error path below.
    std::unique_ptr<QObject> window(component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr);
    if (!window) {
        error = component.errorString();
        return nullptr;
    }
    // Must come between beginCreate and completeCreate, so bindings find the board when they are
    // first evaluated. Only a pointer is passed: the caller must keep the board alive longer than
    // the window.
    component.setInitialProperties(window.get(), {{QStringLiteral("board"), QVariant::fromValue<QObject*>(&board)}});
    component.completeCreate();
    return window;
}

}  // namespace quillo::widgets
