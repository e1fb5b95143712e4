#pragma once

#include "QuilloWidgetsExtension/SnapshotProvider.h"

#include "quillo/design/Color.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

class QQmlEngine;

namespace quillo::widgets {

// The scan control's button: "Scan", and "Opening…" while its open runs.
class ScanControlModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board")
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY openingChanged)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)

public:
    using Opener = std::function<void(const QString& url)>;

    explicit ScanControlModel(Opener opener, QObject* parent = nullptr);

    bool opening() const { return m_opening; }
    QString actionLabel() const;
    QString label() const;
    QString symbol() const;
    QString displayName() const;

    // Opens the scan link on the next turn of the event loop; "Opening…"
    // until the opener has returned. A press while it runs is dropped.
    Q_INVOKABLE void trigger();
    // Shows the running state without opening anything (screenshots).
    void setOpening(bool opening);

signals:
    void openingChanged();

private:
    Opener m_opener;
    bool m_opening = false;
};

// The host's board: the snapshot that all four widgets draw, read through the
// provider when the board starts and again each time the app renames a new
// file into the container (a watch on the folder, never a timer), the
// palette resolved for the board's appearance, and taps handed to an opener.
class WidgetBoard final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the host with its provider and opener")

    // One entry per widget and family, in the bundle's order: kind, family,
    // width and height in points, and whether the palette's background is
    // behind it (else it is clear).
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    Q_PROPERTY(bool gallery READ gallery CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    // Whether the user's language is written right to left: the board and
    // its widgets are then laid out mirrored.
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)
    // The eight palette colours by name, and "tealPlate", "skyPlate",
    // "emeraldPlate" at 15 %.
    Q_PROPERTY(QVariantMap palette READ palette NOTIFY appearanceChanged)

    Q_PROPERTY(qint64 documentCount READ documentCount NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasRecents READ hasRecents NOTIFY snapshotChanged)
    // The rows each family of the recent-documents widget shows: id, name,
    // pages, link.
    Q_PROPERTY(QVariantMap rowsByFamily READ rowsByFamily NOTIFY snapshotChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY snapshotChanged)
    Q_PROPERTY(QString inlineTitle READ inlineTitle NOTIFY snapshotChanged)
    Q_PROPERTY(QString latestName READ latestName NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList quickActions READ quickActions CONSTANT)
    Q_PROPERTY(QObject* scanControl READ scanControl CONSTANT)
    // The fixed links: scan, importFiles, files, signature.
    Q_PROPERTY(QVariantMap links READ links CONSTANT)

public:
    using Opener = ScanControlModel::Opener;

    // `gallery` shows the sample snapshot and watches nothing.
    WidgetBoard(SnapshotProvider provider, Opener opener, bool gallery, QObject* parent = nullptr);
    ~WidgetBoard() override;

    QVariantList tiles() const;
    bool gallery() const { return m_gallery; }
    bool dark() const { return m_style == design::InterfaceStyle::dark; }
    bool rightToLeft() const { return m_rightToLeft; }
    void setStyle(design::InterfaceStyle style);
    QVariantMap palette() const;

    const WidgetSnapshot& snapshot() const { return m_snapshot; }
    qint64 documentCount() const { return m_snapshot.documentCount; }
    bool hasRecents() const { return !m_snapshot.recents.empty(); }
    QVariantMap rowsByFamily() const;
    QString countLine() const;
    QString inlineTitle() const;
    QString latestName() const;
    QVariantList quickActions() const;
    QObject* scanControl() const;
    ScanControlModel& scanControlModel() const { return *m_scanControl; }
    QVariantMap links() const;

    // Asks the provider again; signals only when the snapshot changed.
    Q_INVOKABLE void reload();
    // A tap on a widget, a row or a tile.
    Q_INVOKABLE void open(const QString& url);

signals:
    void appearanceChanged();
    void snapshotChanged();

private:
    void watchContainer();

    SnapshotProvider m_provider;
    Opener m_opener;
    bool m_gallery;
    bool m_rightToLeft;
    design::InterfaceStyle m_style = design::InterfaceStyle::light;
    WidgetSnapshot m_snapshot;
    std::unique_ptr<ScanControlModel> m_scanControl;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

// How the host opens a widget's link: through the desktop, whose opener
// starts the app with it (or hands it to the app already running).
void openWithDesktop(const QString& url);

// The host's window around `board`, shown as quillo-widgets shows it; null,
// with the reason in `error`, when its QML does not load.
std::unique_ptr<QObject> makeBoardWindow(QQmlEngine& engine, WidgetBoard& board, QString& error);

}  // namespace quillo::widgets
