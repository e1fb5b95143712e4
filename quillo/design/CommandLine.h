#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo::design {

// The command line of a windowed program, read before its application object
// exists, so that help, the version and usage errors need no display:
// `-h/--help` and `-v/--version` print and exit 0, an unknown option prints
// the usage and exits 2. The options QGuiApplication reads itself
// (-platform, -display, -reverse, ...) are accepted and hidden from the help.
class WindowedCommandLine {
public:
    WindowedCommandLine(QString program, const QString& description);
    QCommandLineParser& parser() { return m_parser; }

    // The exit status when the program is to end now (after printing what
    // was asked for), nothing when it is to run.
    std::optional<int> parse(int argc, char** argv);

private:
    QString m_program;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
};

}  // namespace quillo::design
