/*
 * Runs a throwaway cupsd on a socket in its own temporary folder, adds a cups-pdf queue to it and
 * reports on jobs by polling. start() checks for root and the installed tools before it creates
 * anything, then launch() writes the settings, starts the daemon and adds the queue. The methods
 * that look at jobs read the spool and output folders or ask lpstat, so they need a launch that
 * succeeded. The destructor also cleans up after a launch that stopped halfway. The fixture at the
 * end shares one queue among the tests of a suite.
 */
#include "tests/platform/print/CupsPdfQueue.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

bool write(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Polls `ready` about every 100 ms until it holds or the time is up. `ready` runs in the caller's
// thread, so a slow check can overrun the timeout.
template <class Ready>
bool waitFor(Ready ready, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and a zero timeout still checks once.
    return ready();
}

}  // namespace

std::unique_ptr<CupsPdfQueue> CupsPdfQueue::start(std::string& whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "a private cupsd with a cups-pdf queue needs root (the cups-pdf backend runs as root)";
        return nullptr;
    }
    for (const char* tool : {"cupsd", "lpadmin", "lpstat"})
        if (!haveTool(tool) && ::access((std::string("/usr/sbin/") + tool).c_str(), X_OK) != 0) {
            whyNot = std::string(tool) + " is not installed (scripts/setup installs cups)";
            return nullptr;
        }
    if (::access(kBackend, X_OK) != 0 || ::access(kDriver, R_OK) != 0) {
        whyNot = "the cups-pdf backend is not installed (scripts/setup installs printer-driver-cups-pdf)";
        return nullptr;
    }
    // Short: the socket's path must fit a socket address.
    std::string pattern = "/tmp/quillo-cups-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on `pattern` holds the real folder name. It
    // creates the folder with mode 0700, which is why the mode is widened below.
    if (!::mkdtemp(pattern.data())) {
        whyNot = "no temporary folder";
        return nullptr;
    }
    // The scheduler's filters run as the "lp" user and must reach the folder.
    ::chmod(pattern.c_str(), 0755);
    // From here the object owns the folder: when launch() fails, leaving this function runs the
    // destructor, which removes what was made so far.
    std::unique_ptr<CupsPdfQueue> queue(new CupsPdfQueue(pattern));
    if (!queue->launch(whyNot))
        return nullptr;
    return queue;
}

bool CupsPdfQueue::launch(std::string& whyNot)
{
    const fs::path config = m_root / "config";
    fs::create_directories(config / "ppd");
    fs::create_directories(m_root / "out");
    fs::create_directories(m_root / "log");
    // The scheduler wants its temporary folder to exist; its filters (user
    // "lp") write there.
    fs::create_directories(m_root / "tmp");
    ::chmod((m_root / "tmp").c_str(), 01777);
    // The same socket path goes into the Listen line and into the -h option of each lpstat and
    // lpadmin call, which keeps them away from the machine's own scheduler. In the settings below,
    // PreserveJobFiles keeps the documents after printing, as spooledDocuments() needs, and
    // DirtyCleanInterval 0 has job records saved without the usual delay.
    const std::string sock = address();
    const bool wrote =
        write(config / "cupsd.conf",
              "Listen " + sock + "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
              "PreserveJobFiles Yes\nPreserveJobHistory Yes\nMaxJobs 0\nDirtyCleanInterval 0\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
        write(config / "cups-files.conf",
              "ServerRoot " + config.string() + "\nRequestRoot " + (m_root / "spool").string() +
                  "\nTempDir " + (m_root / "tmp").string() + "\nCacheDir " + (m_root / "cache").string() +
                  "\nStateDir " + (m_root / "state").string() + "\nErrorLog " + (m_root / "log/error_log").string() +
                  "\nAccessLog " + (m_root / "log/access_log").string() + "\nPageLog " +
                  (m_root / "log/page_log").string() + "\nSystemGroup root\nSandboxing Relaxed\n");
    // cups-pdf reads "/etc/cups/cups-pdf-<instance>.conf" for the queue whose
    // device is "cups-pdf:/<instance>": this one writes into the folder.
    const std::string instance = "quillotest" + std::to_string(::getpid());
    // Process 1234 gets the device "cups-pdf:/quillotest1234" and the file
    // /etc/cups/cups-pdf-quillotest1234.conf, so test programs running side by side don't share
    // settings. The member is set before the write so that the destructor also removes a file that
    // was only partly written.
    m_instanceConfig = fs::path("/etc/cups") / ("cups-pdf-" + instance + ".conf");
    if (!wrote || !write(m_instanceConfig, "Out " + (m_root / "out").string() + "\nAnonDirName " +
                                               (m_root / "out").string() + "\nSpool " +
                                               (m_root / "cups-pdf-spool").string() + "\nLog " +
                                               (m_root / "log").string() + "\n")) {
        whyNot = "cannot write the scheduler's settings (" + m_instanceConfig.string() + ")";
        return false;
    }

    const std::string cupsd = haveTool("cupsd") ? "cupsd" : "/usr/sbin/cupsd";
    const std::string cupsdConf = (config / "cupsd.conf").string();
    const std::string filesConf = (config / "cups-files.conf").string();
    // -f keeps cupsd in the foreground. Without it the daemon would detach, and m_pid would no
    // longer be the process that the destructor has to stop.
    m_pid = startProcess({cupsd, "-f", "-c", cupsdConf, "-s", filesConf}, m_root / "log/cupsd.out");
    if (m_pid == 0) {
        whyNot = "cupsd could not be started";
        return false;
    }

    // A started process may not be listening yet, and lpadmin would fail against it. The text is
    // checked as well as the exit code: "scheduler is not running" does not contain "is running".
    const auto running = [&] {
        const auto r = runTool({"lpstat", "-h", sock, "-r"});
        return r.exitCode == 0 && r.output.find("is running") != std::string::npos;
    };
    if (!waitFor(running, 20s)) {
        whyNot = "cupsd did not answer on " + sock;
        return false;
    }
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // -p it would ask for encryption.
    const auto added = runTool({"lpadmin", "-h", sock, "-p", kQueue, "-E", "-v", "cups-pdf:/" + instance, "-P",
                                kDriver});
    const auto chosen = runTool({"lpadmin", "-h", sock, "-d", kQueue});
    if (added.exitCode != 0 || chosen.exitCode != 0) {
        whyNot = "lpadmin could not add the cups-pdf queue: " + added.output + chosen.output;
        return false;
    }
    return true;
}

CupsPdfQueue::~CupsPdfQueue()
{
    // The daemon goes first, since it could still write into the folder while that is being
    // removed. Removal errors are dropped because a destructor must not throw and some of the
    // files may never have been made.
    stopProcess(m_pid);
    std::error_code ignored;
    if (!m_instanceConfig.empty())
        fs::remove(m_instanceConfig, ignored);
    fs::remove_all(m_root, ignored);
}

std::optional<int> CupsPdfQueue::waitForAnyJob(std::chrono::seconds timeout) const
{
    std::optional<int> job;
    waitFor(
        [&] {
            // Control files are named c<job number, five digits>.
            std::error_code error;
            // With the error code, a spool folder that can't be opened gives an empty loop instead
            // of an exception, and the next poll tries again. Of c00003 and c00012 the larger
            // number, 12, is kept.
            for (const auto& entry : fs::directory_iterator(m_root / "spool", error)) {
                const std::string name = entry.path().filename().string();
                if (name.size() == 6 && name[0] == 'c')
                    job = std::max(job.value_or(0), std::atoi(name.c_str() + 1));
            }
            return job.has_value();
        },
        timeout);
    return job;
}

std::optional<fs::path> CupsPdfQueue::waitForOutput(int jobId, std::chrono::seconds timeout) const
{
    // The trailing blank ends the number: for job 1 the text "QuilloPDF-1 " is not found in a line
    // about QuilloPDF-12.
    const std::string id = std::string(kQueue) + "-" + std::to_string(jobId) + " ";
    const auto done = [&] {
        const auto r = runTool({"lpstat", "-h", address(), "-W", "completed", "-o", kQueue});
        return r.output.find(id) != std::string::npos;
    };
    // The PDF is looked for once the job is listed as completed, so that a file still being
    // written is not returned. lpstat also lists cancelled and aborted jobs there; for one that
    // left no PDF the result is empty.
    if (!waitFor(done, timeout))
        return std::nullopt;
    // The part before the number is matched too, so "-job_1.pdf" does not pick up the file of job
    // 11.
    const std::string suffix = "-job_" + std::to_string(jobId) + ".pdf";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_root / "out", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return entry.path();
    }
    return std::nullopt;
}

std::vector<fs::path> CupsPdfQueue::spooledDocuments(int jobId) const
{
    std::vector<fs::path> documents;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "d%05d-", jobId);
    // Documents count from 1 within a job: job 7 has d00007-001, then d00007-002. The first
    // missing number ends the list, so a job without kept documents gives an empty one.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d", prefix, n);
        const fs::path file = m_root / "spool" / name;
        if (!fs::exists(file))
            break;
        documents.push_back(file);
    }
    return documents;
}

}  // namespace quillo::test

namespace quillo::test {

// On a timeout this returns what the last read gave, possibly nothing or half a record, so callers
// have to check the content. The record is binary, but attribute names such as job-name stand in
// it as plain text.
std::string CupsPdfQueue::jobRecord(int jobId, std::chrono::seconds timeout) const
{
    char name[16];
    std::snprintf(name, sizeof name, "c%05d", jobId);
    std::string record;
    // A read may meet the file while it is being rewritten: read again.
    waitFor(
        [&] {
            std::ifstream in(m_root / "spool" / name, std::ios::binary);
            record.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return record.find("job-name") != std::string::npos;
        },
        timeout);
    return record;
}

}  // namespace quillo::test

namespace quillo::test {

CupsPdfQueue* CupsPdfQueueTest::s_queue = nullptr;
std::string CupsPdfQueueTest::s_whyNot;

// The static pointer takes over ownership, and TearDownTestSuite() deletes it, which stops the
// daemon. On failure it stays null and s_whyNot holds the reason that SetUp() shows.
void CupsPdfQueueTest::SetUpTestSuite() { s_queue = CupsPdfQueue::start(s_whyNot).release(); }

void CupsPdfQueueTest::TearDownTestSuite()
{
    delete s_queue;
    s_queue = nullptr;
}

// Both FAIL and GTEST_SKIP return from here and keep the test body from running, so tests can use
// s_queue without a null check.
void CupsPdfQueueTest::SetUp()
{
    if (s_queue)
        return;
    if (std::getenv("CI"))
        FAIL() << "no print scheduler for the tests: " << s_whyNot;
    GTEST_SKIP() << "no print scheduler for the tests: " << s_whyNot;
}

}  // namespace quillo::test
