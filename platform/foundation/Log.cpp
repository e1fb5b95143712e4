/*
 * Filters log messages by level, makes each a single line and hands it to the installed sink or,
 * without one, to standard error. The threshold is an atomic that can be read without locking,
 * while the sink has its own mutex. Both can be changed while other threads are logging.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/FileDescriptors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace quillo::foundation {

namespace {

// Names must match text() exactly, in lower case; an unset or unknown value gives info.
LogLevel thresholdFromEnvironment()
{
    const char* value = std::getenv("QUILLO_LOG_LEVEL");
    const std::string_view name = value ? value : "";
    for (const LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error}) {
        if (name == text(level))
            return level;
    }
    return LogLevel::info;
}

std::atomic<int>& thresholdStore()
{
    // A local static is set up on first use, so logging works even during the start-up of other
    // globals. The environment is read just that once.
    static std::atomic<int> threshold{static_cast<int>(thresholdFromEnvironment())};
    return threshold;
}

// Guards g_sink; an empty sink means standard error.
std::mutex g_sinkMutex;
LogSink g_sink;

// Keeps one message on one line: control characters become escapes.
std::string escaped(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative where char is signed and be
        // taken for control characters. ESC becomes "\x1B".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string_view text(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warning";
    case LogLevel::error:
        return "error";
    }
    return "info";
}

void setLogThreshold(LogLevel level)
{
    thresholdStore().store(static_cast<int>(level));
}

LogLevel logThreshold()
{
    return static_cast<LogLevel>(thresholdStore().load());
}

void setLogSink(LogSink sink)
{
    const std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

bool Logger::isEnabled(LogLevel level) const
{
    // Compares the enumerators as numbers, so LogLevel must stay declared in order of rising
    // severity.
    return static_cast<int>(level) >= thresholdStore().load();
}

void Logger::log(LogLevel level, std::string_view message) const
{
    if (!isEnabled(level))
        return;
    const std::string clean = escaped(message);
    LogSink sink;
    {
        const std::lock_guard lock(g_sinkMutex);
        // Copied so that it runs unlocked: a sink may itself log or call setLogSink without a
        // deadlock. A replaced sink can therefore still be running after setLogSink returns.
        sink = g_sink;
    }
    if (sink) {
        sink(level, m_category, clean);
        return;
    }
    std::string line = "quillo[" + m_category + "] ";
    line += text(level);
    line += ": ";
    line += clean;
    line += '\n';
    // One write per line, so that lines of different threads never mix.
    // Best effort: a log line that cannot be written is dropped.
    (void)files::writeAll(STDERR_FILENO, line);
}

}  // namespace quillo::foundation
