#include "quillo/cloud/OfficePreview.h"

#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

namespace quillo::cloud {

OfficePreview::OfficePreview(std::filesystem::path file, Services services, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_services(std::move(services))
{
    if (m_services.converter.isEmpty()) {
        m_state = QStringLiteral("unavailable");
        return;
    }
    m_state = QStringLiteral("making");
    std::error_code ignored;
    std::filesystem::remove_all(m_services.folder, ignored);
    std::filesystem::create_directories(m_services.folder / "profile", ignored);
    std::filesystem::create_directories(m_services.folder / "pdf", ignored);
    ::chmod(m_services.folder.c_str(), 0700);

    m_process = new QProcess(this);
    // A profile of its own: a suite the user has open is neither joined nor disturbed.
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(QString::fromStdString((m_services.folder / "profile").string())).toString(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
        QStringLiteral("pdf"), QStringLiteral("--outdir"), QString::fromStdString((m_services.folder / "pdf").string()),
        QString::fromStdString(m_file.string())};
    connect(m_process, &QProcess::finished, this, &OfficePreview::converted);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            setState(QStringLiteral("failed"));
    });
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(m_services.converter, arguments);
}

OfficePreview::~OfficePreview()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString OfficePreview::installedConverter()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString OfficePreview::fileName() const { return QString::fromStdString(m_file.filename().string()); }

void OfficePreview::setState(QString state, QStringList pages)
{
    if (m_state == state && m_pages == pages)
        return;
    m_state = std::move(state);
    m_pages = std::move(pages);
    emit stateChanged();
}

void OfficePreview::converted(int exitCode, QProcess::ExitStatus status)
{
    const auto pdf = m_services.folder / "pdf" / (m_file.stem().string() + ".pdf");
    if (status != QProcess::NormalExit || exitCode != 0 || !std::filesystem::is_regular_file(pdf) ||
        !m_services.drawPages) {
        setState(QStringLiteral("failed"));
        return;
    }
    QPointer<OfficePreview> self(this);
    m_services.drawPages(pdf, [self](std::vector<QString> files) {
        if (!self)
            return;
        QStringList urls;
        for (const auto& file : files)
            urls.append(QUrl::fromLocalFile(file).toString());
        self->setState(urls.isEmpty() ? QStringLiteral("failed") : QStringLiteral("ready"), urls);
    });
}

bool OfficePreview::openExternally() const
{
    if (m_services.opener.isEmpty())
        return false;
    QStringList arguments = m_services.opener.mid(1);
    arguments.append(QString::fromStdString(m_file.string()));
    return QProcess::startDetached(m_services.opener.first(), arguments);
}

}  // namespace quillo::cloud
