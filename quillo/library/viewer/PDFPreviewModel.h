#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace quillo::viewer {

// The preview screen's QML file, for FilePreviewController::setDefaultPdfScreen().
inline constexpr const char* kPDFPreviewScreenUrl = "qrc:/qt/qml/Quillo/Viewer/PDFPreviewScreen.qml";

// The actions of the modal preview of one PDF file: its title, share (this
// desktop has no share sheet: the file's folder opens) and print (to the
// default queue, as job "Quillo"; nothing visible when printing is
// unavailable). Main thread only.
class PDFPreviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // The file name without its last extension: "report.final" for
    // report.final.pdf.
    Q_PROPERTY(QString title READ title NOTIFY urlChanged)

public:
    explicit PDFPreviewModel(QObject* parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    QString title() const;

    Q_INVOKABLE void share() const;
    Q_INVOKABLE bool print() const;

signals:
    void urlChanged();

private:
    QUrl m_url;
};

}  // namespace quillo::viewer
