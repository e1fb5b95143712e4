/*
 * Turns the service's command line into ServiceOptions and loads the API key from its file.
 * parseArguments takes the arguments as pairs of flag and value, sends numbers through wholeNumber
 * for a range check, and tests for the required flags once all pairs are read. readKeyFile is
 * separate and takes a path, so parsing touches no file. Bad input of either kind ends in a
 * UsageError whose message says what was wrong.
 */
#include "QuilloConvert/service/ServiceOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace quillo::convert::service {

namespace {

// Both bounds are allowed values. from_chars takes no leading space or plus sign and reports
// overflow as an error; comparing end with the text's end turns down trailing characters such as
// "12x".
std::int64_t wholeNumber(const std::string& flag, const std::string& text, std::int64_t low, std::int64_t high)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(flag + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"");
    return value;
}

void parseListen(const std::string& text, ServiceOptions& options)
{
    // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:8080" gives
    // "[::1]" and "8080", and the brackets then come off to leave "::1".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError("--listen takes ADDRESS:PORT, not \"" + text + "\"");
    options.address = text.substr(0, colon);
    if (options.address.size() > 2 && options.address.front() == '[' && options.address.back() == ']')
        options.address = options.address.substr(1, options.address.size() - 2);
    // An empty port, as in "host:", fails here because there is no digit to parse.
    options.port = static_cast<int>(wholeNumber("--listen's port", text.substr(colon + 1), 0, 65535));
}

}  // namespace

std::string usageText()
{
    return "usage: quillo-convert-service --listen ADDRESS:PORT --key-file FILE --state-dir DIR\n"
           "         [--max-upload-mb N] [--workers N] [--queue N] [--max-jobs N] [--timeout-seconds N]\n"
           "         [--cpu-seconds N] [--memory-mb N] [--max-result-mb N] [--max-pages N] [--ttl-seconds N]\n"
           "         [--http-threads N]\n"
           "  Converts PDFs into docx, xlsx and pptx files over HTTP; port 0 takes a free port.\n"
           "  The key file holds the API key on one line and must be readable by its owner only.\n";
}

ServiceOptions parseArguments(const std::vector<std::string>& arguments)
{
    ServiceOptions options;
    bool listen = false;
    Limits& limits = options.limits;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (!flag.starts_with("--"))
            throw UsageError("unexpected argument \"" + flag + "\"");
        if (i + 1 >= arguments.size())
            throw UsageError(flag + " needs a value");
        // The next argument is the value whatever it looks like, even if it starts with "--". A
        // repeated flag overwrites the earlier value.
        const std::string& value = arguments[++i];
        constexpr std::int64_t kMany = 1'000'000;
        if (flag == "--listen") {
            parseListen(value, options);
            listen = true;
        } else if (flag == "--key-file") {
            options.keyFile = value;
        } else if (flag == "--state-dir") {
            options.stateDir = value;
        } else if (flag == "--max-upload-mb") {
            // Widened to 64 bits before the shift, because the largest value, 2^20 megabytes,
            // becomes 2^40 bytes. 50 gives 52428800.
            limits.maxUploadBytes = static_cast<std::uint64_t>(wholeNumber(flag, value, 1, 1 << 20)) << 20;
        } else if (flag == "--workers") {
            limits.workers = static_cast<int>(wholeNumber(flag, value, 1, 256));
        } else if (flag == "--queue") {
            limits.queue = static_cast<int>(wholeNumber(flag, value, 0, 100'000));
        } else if (flag == "--max-jobs") {
            limits.maxJobs = static_cast<int>(wholeNumber(flag, value, 1, 100'000));
        } else if (flag == "--timeout-seconds") {
            limits.timeout = std::chrono::seconds(wholeNumber(flag, value, 1, kMany));
        } else if (flag == "--cpu-seconds") {
            limits.cpu = std::chrono::seconds(wholeNumber(flag, value, 1, kMany));
        } else if (flag == "--memory-mb") {
            limits.memoryBytes = static_cast<std::uint64_t>(wholeNumber(flag, value, 64, 1 << 20)) << 20;
        } else if (flag == "--max-result-mb") {
            limits.maxResultBytes = static_cast<std::uint64_t>(wholeNumber(flag, value, 1, 1 << 20)) << 20;
        } else if (flag == "--max-pages") {
            limits.maxPages = static_cast<int>(wholeNumber(flag, value, 1, kMany));
        } else if (flag == "--ttl-seconds") {
            limits.ttl = std::chrono::seconds(wholeNumber(flag, value, 1, kMany));
        } else if (flag == "--http-threads") {
            limits.httpThreads = static_cast<int>(wholeNumber(flag, value, 1, 1024));
        } else {
            throw UsageError("unknown option " + flag);
        }
    }
    // Tracked by its own flag, since port 0 is a valid choice and cannot stand for a missing
    // option.
    if (!listen)
        throw UsageError("--listen is required");
    // An empty value counts as missing, here and for the state directory.
    if (options.keyFile.empty())
        throw UsageError("--key-file is required");
    if (options.stateDir.empty())
        throw UsageError("--state-dir is required");
    return options;
}

std::string readKeyFile(const std::filesystem::path& file)
{
    // The file is opened once and then examined through the descriptor, so the checks and the
    // reading concern the same file even if the path changes meanwhile. O_CLOEXEC keeps the
    // descriptor from programs started later.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw UsageError("cannot read the key file " + file.string() + ": " + std::strerror(errno));
    struct stat info {};
    std::string text;
    const bool described = ::fstat(fd, &info) == 0;
    // Nothing is read unless every check passes: modes 0600 and 0400 do, 0640 does not. The same
    // checks are repeated after the close to pick the message, so no throw leaves the descriptor
    // open.
    if (described && S_ISREG(info.st_mode) && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && info.st_size <= 4096) {
        char buffer[4096];
        ssize_t got;
        // The size test ends the loop even if the file grows after fstat.
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!described || !S_ISREG(info.st_mode))
        throw UsageError("the key file " + file.string() + " is not a regular file");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw UsageError("the key file " + file.string() + " is open to others: make it readable by its owner only (chmod 600)");
    if (info.st_size > 4096)
        throw UsageError("the key file " + file.string() + " is too large to hold one key");
    // Only the first line counts, without the spaces and tabs around it: "  abc \r\nnote" gives
    // "abc". A blank first line is therefore no key, whatever follows it.
    const auto lineEnd = text.find_first_of("\r\n");
    std::string key = text.substr(0, lineEnd);
    const auto first = key.find_first_not_of(" \t");
    const auto last = key.find_last_not_of(" \t");
    key = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
    if (key.empty())
        throw UsageError("the key file " + file.string() + " holds no key");
    return key;
}

}  // namespace quillo::convert::service
