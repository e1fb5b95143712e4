#pragma once

#include "quillo/design/PreviewKind.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::design {

// The state behind a file preview sheet: setting `url` presents it, clearing
// it takes it away, and `close()` clears it. PDFs and images are shown in the
// app; any other file is handed to the desktop's default application and the
// sheet clears at once.
class FilePreviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // "none", "pdf", "image" (shown here) or "external" (never stays set).
    Q_PROPERTY(QString kind READ kind NOTIFY urlChanged)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY urlChanged)
    // The program and leading arguments that open a file outside the app;
    // the file's path is added as the last argument, never through a shell.
    Q_PROPERTY(QStringList opener READ opener WRITE setOpener NOTIFY openerChanged)
    // Whether the app has a PDF preview to show PDFs in; without one they are
    // handed out like other files.
    Q_PROPERTY(bool showsPdf READ showsPdf WRITE setShowsPdf NOTIFY showsPdfChanged)
    // The app's PDF preview screen, for sheets that are given none.
    Q_PROPERTY(QUrl defaultPdfScreen READ defaultPdfScreen CONSTANT)

public:
    explicit FilePreviewController(QObject* parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    QString kind() const;
    bool isPresented() const { return !m_url.isEmpty(); }
    QStringList opener() const { return m_opener; }
    void setOpener(const QStringList& opener);

    bool showsPdf() const { return m_showsPdf; }
    void setShowsPdf(bool shows);

    Q_INVOKABLE void close() { setUrl(QUrl()); }

    // Set once at start-up by the program that has a PDF preview screen (a
    // QML file with a `url` property and a `closed` signal).
    static void setDefaultPdfScreen(const QUrl& screen);
    static QUrl defaultPdfScreen();

signals:
    void urlChanged();
    void openerChanged();
    void showsPdfChanged();
    // The file could not be handed to another application.
    void openFailed(const QString& path);

private:
    PreviewKind kindOf(const QUrl& url) const;

    QUrl m_url;
    bool m_showsPdf = true;
    QStringList m_opener{QStringLiteral("xdg-open")};
};

}  // namespace quillo::design
