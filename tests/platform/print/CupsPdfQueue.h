#pragma once

#include "tests/support/TestHome.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::test {

// A private print scheduler for one test program: its own cupsd on a socket
// in a fresh folder, with one cups-pdf queue "QuilloPDF" (the default) whose
// PDFs land in that folder too. Nothing of the machine's own printing is
// touched: the only file outside the folder is the queue's cups-pdf settings
// file in /etc/cups (a name of its own), removed again at the end. It needs
// root, as the cups-pdf backend does.
class CupsPdfQueue {
public:
    // The queue, or nothing with the reason in `whyNot`.
    static std::unique_ptr<CupsPdfQueue> start(std::string& whyNot);
    ~CupsPdfQueue();
    CupsPdfQueue(const CupsPdfQueue&) = delete;
    CupsPdfQueue& operator=(const CupsPdfQueue&) = delete;

    static constexpr const char* kQueue = "QuilloPDF";

    // The scheduler's address for PrintServer (a socket path).
    std::string address() const { return (m_root / "cups.sock").string(); }

    // Waits until the scheduler has finished the job and cups-pdf has written
    // its PDF ("<job name>-job_<id>.pdf", the name cleaned by cups-pdf).
    std::optional<std::filesystem::path> waitForOutput(int jobId,
                                                       std::chrono::seconds timeout = std::chrono::seconds(90)) const;
    // The newest job's number, once one is known to the scheduler.
    std::optional<int> waitForAnyJob(std::chrono::seconds timeout = std::chrono::seconds(30)) const;
    // The documents of a job as the scheduler spooled them, in order.
    std::vector<std::filesystem::path> spooledDocuments(int jobId) const;
    // The scheduler's record of the job (its attributes, job-name among
    // them), as last saved; the scheduler rewrites it as the job goes on and
    // saves it late on a busy machine, so this waits for it.
    std::string jobRecord(int jobId, std::chrono::seconds timeout = std::chrono::seconds(30)) const;

private:
    explicit CupsPdfQueue(std::filesystem::path root) : m_root(std::move(root)) { }
    bool launch(std::string& whyNot);

    std::filesystem::path m_root;
    std::filesystem::path m_instanceConfig;
    int m_pid = 0;
};

// A fixture with one queue for the whole test program. Its tests skip when no
// queue can be started here, and fail on CI (CI set), which must run them.
class CupsPdfQueueTest : public HomeTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static CupsPdfQueue* s_queue;
    static std::string s_whyNot;
};

}  // namespace quillo::test
