#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillo::foundation {

enum class LogLevel { debug, info, warning, error };

std::string_view text(LogLevel level);  // "debug", "info", "warning", "error"

// Writes lines to stderr as "quillo[Category] level: message", one write per
// line so lines from threads never interleave; control characters in the
// message are escaped so a file name cannot forge a line. Callers pass only
// what is safe to keep: never a password, key or token.
class Logger {
public:
    explicit Logger(std::string category) : m_category(std::move(category)) { }

    const std::string& category() const { return m_category; }
    bool isEnabled(LogLevel level) const;

    void log(LogLevel level, std::string_view message) const;
    void debug(std::string_view message) const { log(LogLevel::debug, message); }
    void info(std::string_view message) const { log(LogLevel::info, message); }
    void warning(std::string_view message) const { log(LogLevel::warning, message); }
    void error(std::string_view message) const { log(LogLevel::error, message); }

private:
    std::string m_category;
};

// Messages below the threshold are dropped. It starts from QUILLO_LOG_LEVEL
// ("debug", "info", "warning", "error"), else "info".
void setLogThreshold(LogLevel level);
LogLevel logThreshold();

// Where lines go instead of stderr (tests); an empty function restores stderr.
using LogSink = std::function<void(LogLevel level, std::string_view category, std::string_view message)>;
void setLogSink(LogSink sink);

}  // namespace quillo::foundation
