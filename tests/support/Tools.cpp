/*
 * Starts outside programs as child processes and turns their output into something tests can
 * compare. runTool is startWithOutput, a read to the end of the pipe and waitForExit in that
 * order; printWithChromium and pdftotextRows go through it. startProcess serves programs that keep
 * running and is paired with stopProcess, which also reaps the child. Both starters use
 * posix_spawnp, so a bare program name is looked up on PATH and the child inherits the test's
 * environment.
 */
#include "tests/support/Tools.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillo::test {

ToolResult printWithChromium(const std::filesystem::path& html, const std::filesystem::path& pdf)
{
    // The profile is named after the PDF, out.pdf giving out.chromium-profile, so prints running
    // at the same time need PDF names that differ before the extension.
    const auto profile = std::filesystem::path(pdf).replace_extension(".chromium-profile");
    auto result = runTool({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                           "--user-data-dir=" + profile.string(), "--print-to-pdf=" + pdf.string(),
                           "file://" + std::filesystem::absolute(html).string()});
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    return result;
}

int startWithOutput(const std::vector<std::string>& argv, int& output)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of other children; a stray copy of the write end would
    // hold back end of file. The copies dup2 makes for the child lack the flag and survive its
    // exec.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return 0;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    // The spawn call takes non-const pointers for historical reasons and does not write through
    // them; they stay valid as long as argv does.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent must also give up its write end, or a reader of the pipe would never reach end of
    // file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return 0;
    }
    output = fds[0];
    return pid;
}

ToolResult runTool(const std::vector<std::string>& argv)
{
    ToolResult result;
    int output = -1;
    const int pid = startWithOutput(argv, output);
    if (pid == 0)
        return result;

    // The pipe is drained before the wait: a child that fills it blocks until someone reads, and
    // waiting first would then never end.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output);

    const int status = waitForExit(pid);
    // An exit code exists only after a normal exit; a child ended by a signal gives -1, as does
    // one that could not be started.
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

int waitForExit(int pid)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
    }
}

int startProcess(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    if (argv.empty())
        return 0;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error duplicates the descriptor already opened for the log, so both share one file
    // offset and do not overwrite each other. The actions run in the order added, so the open must
    // precede this.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

void stopProcess(int pid, std::chrono::milliseconds grace)
{
    // kill treats 0 and negative numbers as process groups, so the 0 of a failed start must not
    // reach it.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + grace;
    // With WNOHANG, 0 means the child is still running. Its own id (now reaped) or -1 (no such
    // child) ends the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool haveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string all = path;
    // For "/usr/bin:/bin" the first colon is at 8, giving "/usr/bin" and a new start of 9; no
    // further colon is found, so the rest, "/bin", is tried last. Empty entries are passed over.
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::filesystem::path fixturesDir()
{
    // Without the variable the path is relative, so it resolves only when the test runs from the
    // source root.
    if (const char* source = std::getenv("QUILLO_SOURCE_DIR"))
        return std::filesystem::path(source) / "tests" / "fixtures";
    return std::filesystem::path("tests") / "fixtures";
}

std::vector<std::string> pdftotextRows(const std::filesystem::path& file, int page)
{
    const auto n = std::to_string(page);
    auto text = runTool({"pdftotext", "-q", "-layout", "-f", n, "-l", n, file.string(), "-"}).output;
    // Marks are erased as whole UTF-8 sequences before the split, so they neither stick to words
    // nor count as one.
    for (const std::string mark : {"\u202B", "\u202C", "\u202A", "\u200F", "\u200E"})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.erase(at, mark.size());
    std::vector<std::string> rows;
    std::istringstream lines(text);
    // Reading word by word collapses the layout's padding: "  Total     12" becomes "Total 12",
    // and a blank line yields no row.
    for (std::string line; std::getline(lines, line);) {
        std::string words;
        std::istringstream split(line);
        for (std::string word; split >> word;)
            if (word != "\f")
                words += (words.empty() ? "" : " ") + word;
        if (!words.empty())
            rows.push_back(std::move(words));
    }
    return rows;
}

bool isMappedHere(const std::string& fileName)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    // This matches a substring anywhere in the listing, directories included, so pass a name
    // distinctive enough.
    return text.str().find(fileName) != std::string::npos;
}

}  // namespace quillo::test
