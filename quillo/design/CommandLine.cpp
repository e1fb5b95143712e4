/*
 * Declares the common options when constructed, then parses the raw arguments and either prints an
 * answer with an exit status or lets the program run. A program's own options have to be added
 * through parser() before parse() is called, since an undeclared option is an error.
 */
#include "quillo/design/CommandLine.h"

#include "quillo/Version.h"

#include <cstdio>

namespace quillo::design {

WindowedCommandLine::WindowedCommandLine(QString program, const QString& description)
    : m_program(std::move(program)),
      m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version and exits."))
{
    m_parser.setApplicationDescription(description);
    // Without this, `-platform` would be read as a cluster of one-letter options.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "display", "geometry", "title", "name", "style", "stylesheet",
                             "session"}) {
        // The value name makes the option take an argument, so in `-platform xcb` the second word
        // belongs to the option and is not left as a positional argument. The switches in the next
        // loop have none.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
    for (const char* name : {"reverse", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

std::optional<int> WindowedCommandLine::parse(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Without an application object Qt names no program in the usage line.
    const auto help = [this] { return m_parser.helpText().replace(QStringLiteral("<executable_name>"), m_program); };
    // QCommandLineParser::parse() only reports failure, whereas process() would end the program
    // itself. Errors are checked first, so an unknown option next to `--help` still returns 2.
    if (!m_parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(m_program), qPrintable(m_parser.errorText()), qPrintable(help()));
        return 2;
    }
    // Help comes before the version when both are given.
    if (m_parser.isSet(m_help)) {
        std::fputs(qPrintable(help()), stdout);
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        std::printf("%s %s\n", qPrintable(m_program), kVersion);
        return 0;
    }
    return std::nullopt;
}

}  // namespace quillo::design
