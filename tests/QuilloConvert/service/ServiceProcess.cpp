/*
 * Starts the service as a child process and learns its address from its log. The constructor
 * writes the key file, launches the program and polls the log until the listening line appears;
 * the destructor stops the process. Job folders are read straight from the state directory,
 * without asking the service.
 */
#include "tests/QuilloConvert/service/ServiceProcess.h"

#include "platform/foundation/Files.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace quillo::test::service {

namespace fs = std::filesystem;

ServiceProcess::ServiceProcess(const fs::path& folder, std::vector<std::string> extra)
    : m_folder(folder), m_stateDir(folder / "state"), m_log(folder / "service.log")
{
    fs::create_directories(folder);
    m_key = "test-key-" + std::to_string(::getpid()) + "-" + folder.filename().string();
    const auto keyFile = folder / "service.key";
    // Written and narrowed to 0600 before the start, since readKeyFile() refuses a key file open
    // to others.
    foundation::files::writeFileAtomically(keyFile, m_key + "\n");
    ::chmod(keyFile.c_str(), 0600);
    // Port 0 lets the system pick a free port, so the real one is known only from the log.
    std::vector<std::string> argv{QUILLO_CONVERT_SERVICE_EXECUTABLE, "--listen", "127.0.0.1:0", "--key-file",
                                  keyFile.string(), "--state-dir", m_stateDir.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_pid = test::startProcess(argv, m_log);
    EXPECT_GT(m_pid, 0);
    // The closing line break matters: a line caught half written could otherwise match with the
    // port cut short.
    const std::regex listening(R"(listening on (http://127\.0\.0\.1:\d+)\n)");
    const bool up = waitFor(
        [&] {
            std::smatch match;
            const std::string text = log();
            if (!std::regex_search(text, match, listening))
                return false;
            m_baseURL = match[1];
            return true;
        },
        std::chrono::seconds(30));
    // Does not throw, so the object still exists after a failure; running() is then false and the
    // destructor still stops a started process.
    EXPECT_TRUE(up) << log();
}

ServiceProcess::~ServiceProcess()
{
    if (m_pid > 0)
        test::stopProcess(m_pid);
}

std::string ServiceProcess::log() const
{
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> ServiceProcess::jobFolders() const
{
    std::vector<fs::path> folders;
    std::error_code error;
    // With the error code, a "jobs" folder that does not exist gives an empty list and not an
    // exception, so waitForNoJobFolders() takes it as no jobs.
    for (const auto& entry : fs::directory_iterator(m_stateDir / "jobs", error))
        folders.push_back(entry.path());
    return folders;
}

bool ServiceProcess::waitForNoJobFolders(std::chrono::milliseconds deadline) const
{
    return waitFor([&] { return jobFolders().empty(); }, deadline);
}

}  // namespace quillo::test::service
