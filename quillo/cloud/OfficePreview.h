#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::cloud {

// The preview of one office file: a headless office suite turns it into a
// PDF in a private folder, whose pages are then drawn as pictures. Without
// the suite (or when it fails or runs past its time) the file can still be
// opened in the desktop's default application. Main thread only; the suite
// runs in a process group of its own, which is ended whole when the preview
// goes or gives up, so none of the suite's own processes outlives it.
class OfficePreview final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversion flow makes the preview of its result.")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    // The pages as file URLs of pictures, first page first.
    Q_PROPERTY(QStringList pages READ pages NOTIFY stateChanged)

public:
    // Being made, its pages ready, no suite on this machine, or failed.
    enum State { Making, Ready, Unavailable, Failed };
    Q_ENUM(State)

    struct Services {
        // The program that converts ("soffice"); empty: none on this machine.
        QString converter;
        // A folder of the user's own for the profile and the PDF.
        std::filesystem::path folder;
        // Draws page `index` of a PDF as JPEG bytes; throws past the last page.
        std::function<void(const std::filesystem::path& pdf, std::function<void(std::vector<QString>)> done)> drawPages;
        // The program and leading arguments that open a file outside the app.
        QStringList opener{QStringLiteral("xdg-open")};
        // A suite still converting after this is stopped, and the preview fails.
        std::chrono::milliseconds timeout = std::chrono::minutes(2);
    };

    OfficePreview(std::filesystem::path file, Services services, QObject* parent = nullptr);
    ~OfficePreview() override;

    // The suite found on PATH, or empty.
    static QString installedConverter();

    State state() const { return m_state; }
    QString fileName() const;
    QStringList pages() const { return m_pages; }
    const std::filesystem::path& file() const { return m_file; }

    // Hands the file to the desktop's default application.
    Q_INVOKABLE bool openExternally() const;

signals:
    void stateChanged();

private:
    void setState(State state, QStringList pages = {});
    void converted(int exitCode, QProcess::ExitStatus status);
    // Kills the suite's process group and waits for its leader.
    void stopSuite();

    std::filesystem::path m_file;
    Services m_services;
    State m_state = Making;
    QStringList m_pages;
    QPointer<QProcess> m_process;
};

}  // namespace quillo::cloud
