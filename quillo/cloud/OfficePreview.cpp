/*
 * Makes page images of an office file by having an installed office suite convert it to PDF and
 * passing that to drawPages. The constructor starts the work: it empties the folder, launches the
 * suite and sets a time limit; converted checks the outcome and has the pages drawn. The state
 * goes from Making to Ready or Failed through setState, or is Unavailable from the start without a
 * converter. Both the time limit and the destructor end a running suite through stopSuite.
 */
#include "quillo/cloud/OfficePreview.h"

#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::cloud {

OfficePreview::OfficePreview(std::filesystem::path file, Services services, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_services(std::move(services))
{
    if (m_services.converter.isEmpty()) {
        m_state = Unavailable;
        return;
    }
    m_state = Making;
    std::error_code ignored;
    // The folder is wiped so that a PDF left by an earlier run cannot pass for this one's result;
    // it must hold nothing else of value. Errors are ignored here, since a missing PDF is caught
    // in converted.
    std::filesystem::remove_all(m_services.folder, ignored);
    std::filesystem::create_directories(m_services.folder / "profile", ignored);
    std::filesystem::create_directories(m_services.folder / "pdf", ignored);
    ::chmod(m_services.folder.c_str(), 0700);

    m_process = new QProcess(this);
    // A profile of its own: a suite the user has open is neither joined nor
    // disturbed. Its address percent-encoded: the suite reads a space or a
    // '#' in a bare one as the end of it, and then never finishes.
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(QString::fromStdString((m_services.folder / "profile").string()))
                .toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
        QStringLiteral("pdf"), QStringLiteral("--outdir"), QString::fromStdString((m_services.folder / "pdf").string()),
        QString::fromStdString(m_file.string())};
    connect(m_process, &QProcess::finished, this, &OfficePreview::converted);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so it is handled here. A crash does
        // emit it and reaches converted.
        if (error == QProcess::FailedToStart)
            setState(Failed);
    });
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The suite's launcher starts the suite itself as a child of its own.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->start(m_services.converter, arguments);

    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this] {
        // The timer is not stopped on success, so it may fire after the suite has ended.
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        qWarning().noquote() << "The office suite did not finish the preview of" << fileName() << "in"
                             << m_services.timeout.count() << "ms; it is stopped";
        // Disconnected first, because the kill would otherwise emit finished and run converted for
        // a suite stopped on purpose.
        m_process->disconnect(this);
        stopSuite();
        setState(Failed);
    });
    limit->start(m_services.timeout);
}

OfficePreview::~OfficePreview()
{
    stopSuite();
}

void OfficePreview::stopSuite()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const auto leader = static_cast<pid_t>(m_process->processId());
    // A negative id signals the whole group, which the child leads through setpgid; killing the
    // launcher alone would leave the suite running. The id must be above 0, as kill with 0 would
    // hit this app's own group.
    if (leader > 0)
        ::kill(-leader, SIGKILL);
    m_process->kill();
    // Blocks for up to five seconds while the killed process is collected.
    m_process->waitForFinished(5000);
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

void OfficePreview::setState(State state, QStringList pages)
{
    if (m_state == state && m_pages == pages)
        return;
    m_state = state;
    m_pages = std::move(pages);
    emit stateChanged();
}

void OfficePreview::converted(int exitCode, QProcess::ExitStatus status)
{
    // The suite names its output after the input's stem: "report.docx" becomes "report.pdf".
    const auto pdf = m_services.folder / "pdf" / (m_file.stem().string() + ".pdf");
    if (status != QProcess::NormalExit || exitCode != 0 || !std::filesystem::is_regular_file(pdf) ||
        !m_services.drawPages) {
        setState(Failed);
        return;
    }
    // Drawing may finish after this object is gone; the QPointer is then null and the answer is
    // dropped. The callback must run on this object's thread.
    QPointer<OfficePreview> self(this);
    m_services.drawPages(pdf, [self](std::vector<QString> files) {
        if (!self)
            return;
        QStringList urls;
        for (const auto& file : files)
            urls.append(QUrl::fromLocalFile(file).toString());
        // No pages counts as failure, so Ready comes with at least one page.
        self->setState(urls.isEmpty() ? Failed : Ready, urls);
    });
}

bool OfficePreview::openExternally() const
{
    if (m_services.opener.isEmpty())
        return false;
    // The opener's first entry is the program and the others its leading arguments; the file goes
    // last. A true result says only that the program was launched.
    QStringList arguments = m_services.opener.mid(1);
    arguments.append(QString::fromStdString(m_file.string()));
    return QProcess::startDetached(m_services.opener.first(), arguments);
}

}  // namespace quillo::cloud
