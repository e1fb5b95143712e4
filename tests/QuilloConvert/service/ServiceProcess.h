#pragma once

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

// The real quillo-convert-service, started for one test with a key of its
// own in a 0600 file and a state directory of its own, and stopped with it.
namespace quillo::test::service {

class ServiceProcess {
public:
    // `extra` flags (limits) follow the required ones. Fails the test when
    // the service does not say it is listening within the deadline.
    ServiceProcess(const std::filesystem::path& folder, std::vector<std::string> extra = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return m_pid > 0 && !m_baseURL.empty(); }
    const std::string& baseURL() const { return m_baseURL; }  // "http://127.0.0.1:PORT"
    const std::string& key() const { return m_key; }
    const std::filesystem::path& stateDir() const { return m_stateDir; }
    std::string log() const;
    // The job folders the service holds now.
    std::vector<std::filesystem::path> jobFolders() const;
    // Waits until no job folder is left; false at the deadline.
    bool waitForNoJobFolders(std::chrono::milliseconds deadline) const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_stateDir;
    std::filesystem::path m_log;
    std::string m_key;
    std::string m_baseURL;
    int m_pid = 0;
};

// Waits until `ready` holds, checking every 10 ms; false at the deadline.
template <class Ready>
bool waitFor(Ready ready, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace quillo::test::service
