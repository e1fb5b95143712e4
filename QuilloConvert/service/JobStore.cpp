/*
 * Takes a conversion job from upload to download. An upload gets its own folder; submitting it
 * makes a record and a queue entry, and a worker thread then forks a child process that runs
 * runJobProcess's side and sends progress lines back through a pipe. One mutex guards the records,
 * the queue and the counters. It is let go while a conversion runs, so status calls and
 * cancellations get through, and the worker looks at the cancelled flag again each time it takes
 * the lock back. A sweeper thread drops ended jobs once their time to live is over.
 */
#include "QuilloConvert/service/JobStore.h"

#include "platform/crypto/SHA256.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace quillo::convert::service {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A sanitizer's shadow memory is address space too, terabytes of it: in such
// a build only the other limits hold.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitsAddressSpace = false;
#else
constexpr bool kLimitsAddressSpace = true;
#endif

// Made at the first call; C++ guarantees that threads calling at once still construct it a single
// time.
const foundation::Logger& jobStoreLog()
{
    static const foundation::Logger logger("convert-service");
    return logger;
}

// Two decimals for the log: 1534 ms becomes "1.53 s".
std::string seconds(Clock::duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(duration).count());
    return text;
}

// A folder that exists already is accepted, so its kind and owner are checked afterwards. lstat
// does not follow a symbolic link, so a link put in the folder's place is refused. mkdir's mode
// applies to a new folder alone, hence the chmod at the end for one that was there before.
void makePrivateFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot make the folder", folder, std::error_code(errno, std::generic_category()));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw fs::filesystem_error("not a folder of this user", folder, std::make_error_code(std::errc::not_a_directory));
    ::chmod(folder.c_str(), 0700);
}

// Where each phase sits in the conversion's one progress number.
double overall(Phase phase, int page, int pages)
{
    // No pages known yet counts as the phase's start, which also avoids dividing by zero. Page 5
    // of 10 while parsing gives 0.25 + 0.65 * 0.5 = 0.575, and each phase starts where the one
    // before it ends.
    const double within = pages > 0 ? std::clamp(static_cast<double>(page) / pages, 0.0, 1.0) : 0.0;
    switch (phase) {
    case Phase::reading: return 0.25 * within;
    case Phase::parsing: return 0.25 + 0.65 * within;
    case Phase::building: return 0.9 + 0.1 * within;
    }
    return 0;
}

// One progress line of a job's process; false for anything else.
bool parseProgress(std::string_view line, Phase& phase, int& page, int& pages)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view name = line.substr(0, space);
    if (name == "reading")
        phase = Phase::reading;
    else if (name == "parsing")
        phase = Phase::parsing;
    else if (name == "building")
        phase = Phase::building;
    else
        return false;
    const std::string_view rest = line.substr(space + 1);
    const auto split = rest.find(' ');
    if (split == std::string_view::npos)
        return false;
    // Both numbers must fill their fields to the last character: "parsing 3 10" passes, "parsing 3
    // 10x" and "parsing 11 10" do not. The output parameters may have been changed even when the
    // answer is false, so callers use them only after true.
    const auto a = std::from_chars(rest.data(), rest.data() + split, page);
    const auto b = std::from_chars(rest.data() + split + 1, rest.data() + rest.size(), pages);
    return a.ec == std::errc{} && b.ec == std::errc{} && a.ptr == rest.data() + split &&
           b.ptr == rest.data() + rest.size() && page >= 0 && pages >= 0 && page <= pages;
}

// Makes a job process's own words fit for the log and the status: at most 400 bytes, with control
// characters turned into spaces. The cast to unsigned keeps bytes from 0x80 up from comparing as
// negative, so UTF-8 text passes through.
std::string printable(std::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 400))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return out;
}

}  // namespace

// The id also names the job's folder.
std::string newJobId()
{
    std::array<std::uint8_t, 16> bytes{};
    crypto::fillRandom(bytes);
    return crypto::hexEncoded(bytes);
}

// Upper-case digits are refused, since newJobId's ids are compared as text. What passes holds no
// slash or dot and so is a single path component.
bool isJobId(std::string_view text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// m_pdf is built from m_folder, which works because the class declares m_folder first: members are
// initialised in the order of their declaration.
JobStore::Upload::Upload(JobStore& store, std::string id, fs::path folder)
    : m_store(&store), m_id(std::move(id)), m_folder(std::move(folder)), m_pdf(m_folder / "input.pdf")
{
}

// Once submitted, the folder belongs to the job and the place was already given back; until then
// both are released here, as when a client breaks off its upload.
JobStore::Upload::~Upload()
{
    if (!m_submitted)
        m_store->dropUpload(m_id, m_folder);
}

JobStore::JobStore(Settings settings) : m_settings(std::move(settings))
{
    // A job's process works in its own folder: every path it is given is whole.
    m_settings.stateDir = fs::absolute(m_settings.stateDir);
    makePrivateFolder(m_settings.stateDir);
    // One service per state directory: a second would take the first's jobs for leftovers.
    const fs::path lock = m_settings.stateDir / "lock";
    // flock's hold lasts as long as any descriptor of this opening does, so O_CLOEXEC keeps a
    // job's process from carrying the lock past the service's end. O_NOFOLLOW refuses a symbolic
    // link in the lock file's place.
    m_lock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        const int code = errno;
        if (m_lock >= 0)
            ::close(m_lock);
        throw fs::filesystem_error(code == EWOULDBLOCK ? "another service is using it" : "cannot lock it", lock,
                                   std::error_code(code, std::generic_category()));
    }
    makePrivateFolder(jobsFolder());
    // Jobs of an earlier run have no record any more: nobody can fetch them.
    for (const auto& entry : fs::directory_iterator(jobsFolder()))
        fs::remove_all(entry.path());
    // The threads start last, when the lock is held and the old folders are gone; otherwise the
    // clean-up could take a running job's folder.
    for (int i = 0; i < m_settings.limits.workers; ++i)
        m_workers.emplace_back([this] { work(); });
    m_sweeper = std::thread([this] { sweep(); });
}

JobStore::~JobStore()
{
    {
        // Setting the flag under the mutex means no worker can miss it between testing its
        // condition and falling asleep. A conversion forked at this moment has no pid recorded
        // yet; run tests m_stopping when it records one and ends the process itself.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& [id, job] : m_jobs)
            if (job->pid > 0) {
                // Marks the end as wanted, so that run settles the job as cancelled and not as a
                // failure.
                job->cancelled = true;
                ::kill(-job->pid, SIGKILL);
            }
    }
    m_wake.notify_all();
    m_sweepWake.notify_all();
    // The workers must be gone before the folders are removed, because run still reaps its process
    // and settles its job.
    for (auto& worker : m_workers)
        worker.join();
    m_sweeper.join();
    std::lock_guard lock(m_mutex);
    for (auto& [id, job] : m_jobs)
        dropFiles(*job);
    m_jobs.clear();
    ::close(m_lock);
}

bool JobStore::isFull() const
{
    std::lock_guard lock(m_mutex);
    // Two limits apply. Uploads and waiting jobs together must stay below queue plus workers: with
    // a queue of 10 and 2 workers, the twelfth fills it. Uploads and jobs that still have files,
    // running and finished ones included, must stay below maxJobs. Records without files do not
    // count, and a stopping store counts as full.
    std::size_t held = static_cast<std::size_t>(m_uploading);
    for (const auto& [id, job] : m_jobs)
        held += job->hasFiles ? 1 : 0;
    return static_cast<int>(m_queue.size()) + m_uploading >= m_settings.limits.queue + m_settings.limits.workers ||
           held >= static_cast<std::size_t>(m_settings.limits.maxJobs) || m_stopping;
}

std::unique_ptr<JobStore::Upload> JobStore::beginUpload()
{
    // isFull takes the mutex itself, so it is called before the lock below; std::mutex cannot be
    // locked twice by one thread.
    if (isFull())
        return nullptr;
    std::string id = newJobId();
    const fs::path folder = jobsFolder() / id;
    {
        std::lock_guard lock(m_mutex);
        // The place is counted before the folder exists and given back if making the folder fails.
        // After that the Upload's destructor or submit gives it back.
        ++m_uploading;
    }
    try {
        makePrivateFolder(folder);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        --m_uploading;
        throw;
    }
    return std::unique_ptr<Upload>(new Upload(*this, std::move(id), folder));
}

// The files go first and without the mutex, since removing them can take a while; the place is
// free only afterwards.
void JobStore::dropUpload(const std::string& id, const fs::path& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::lock_guard lock(m_mutex);
    --m_uploading;
    (void)id;
}

std::string JobStore::submit(std::unique_ptr<Upload> upload, OutputFormat format)
{
    auto job = std::make_shared<Job>();
    job->id = upload->m_id;
    job->format = format;
    job->folder = upload->m_folder;
    job->created = Clock::now();
    std::error_code error;
    // Wanted for the log line alone; a size that cannot be read is logged as 0 bytes and does not
    // stop the job.
    const auto bytes = fs::file_size(upload->m_pdf, error);
    {
        std::lock_guard lock(m_mutex);
        // The place passes from the upload count to the queue under one lock, so isFull sees it
        // neither twice nor not at all. The flag keeps the Upload's destructor from deleting the
        // folder the job now owns.
        upload->m_submitted = true;
        --m_uploading;
        m_jobs.emplace(job->id, job);
        m_queue.push_back(job->id);
        // Records of failures and cancellations are small but not free: the
        // oldest go first once there are many.
        const auto kept = static_cast<std::size_t>(m_settings.limits.maxJobs) * 4;
        std::size_t records = 0;
        for (const auto& [key, held] : m_jobs)
            records += held->hasFiles ? 0 : 1;
        // The count is compared before it is lowered: with 400 to keep and 402 held, the loop runs
        // for 402 and 401 and stops at 400, having erased two.
        while (records-- > kept) {
            auto oldest = m_jobs.end();
            for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
                if (!it->second->hasFiles && (oldest == m_jobs.end() || it->second->finished < oldest->second->finished))
                    oldest = it;
            if (oldest == m_jobs.end())
                break;
            m_jobs.erase(oldest);
        }
    }
    m_wake.notify_one();
    jobStoreLog().info("job " + job->id + " queued: " + std::string(rawValue(format)) + ", " +
               std::to_string(error ? 0 : bytes) + " bytes");
    return job->id;
}

std::optional<JobStatus> JobStore::status(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end())
        return std::nullopt;
    // A copy made under the lock, since a worker may be changing the record.
    return found->second->status;
}

JobStore::Result JobStore::result(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end())
        return {};
    const Job& job = *found->second;
    // A failed or cancelled job answers notReady as well; only an id without a record is unknown.
    if (job.status.status != "done" || !job.hasFiles)
        return {Result::State::notReady, {}, job.format};
    // The same name that run hands to the child and that finish spares when it clears the folder.
    return {Result::State::ready, job.folder / ("result." + std::string(rawValue(job.format))), job.format};
}

void JobStore::downloaded(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    // A repeated call finds no record and does nothing.
    if (found == m_jobs.end() || found->second->status.status != "done")
        return;
    dropFiles(*found->second);
    jobStoreLog().info("job " + id + " downloaded after " + seconds(Clock::now() - found->second->finished));
    m_jobs.erase(found);
}

bool JobStore::remove(const std::string& id)
{
    std::unique_lock lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end())
        return false;
    Job& job = *found->second;
    const std::string& state = job.status.status;
    if (state == "done" || state == "failed" || state == "cancelled") {
        dropFiles(job);
        m_jobs.erase(found);
        jobStoreLog().info("job " + id + " deleted");
        return true;
    }
    // Set before the pid is looked at, because a worker may have taken the job off the queue
    // without having recorded a process yet. run tests this flag before it starts and again once
    // it has a pid.
    job.cancelled = true;
    if (job.pid > 0) {
        // The worker sees its process end and clears up.
        ::kill(-job.pid, SIGKILL);
        // Shown to callers at once; the files stay until run has seen the process end and calls
        // finish.
        job.status.status = "cancelled";
        job.finished = Clock::now();
        jobStoreLog().info("job " + id + " cancelled while converting");
        return true;
    }
    // The id is missing here when a worker has already taken it, which is why a failed search is
    // no error.
    const auto queued = std::find(m_queue.begin(), m_queue.end(), id);
    if (queued != m_queue.end())
        m_queue.erase(queued);
    finish(job, "cancelled", std::nullopt);
    jobStoreLog().info("job " + id + " cancelled while queued");
    return true;
}

std::size_t JobStore::heldJobs() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size() + static_cast<std::size_t>(m_uploading);
}

// Called with the mutex held. hasFiles makes a second call do nothing, and clearing it frees the
// job's place in isFull.
void JobStore::dropFiles(Job& job)
{
    if (!job.hasFiles)
        return;
    std::error_code ignored;
    fs::remove_all(job.folder, ignored);
    job.hasFiles = false;
}

// Called with the mutex held. It may run twice for one job, first from remove and then from run;
// the second time only the fields and the finishing time are set again.
void JobStore::finish(Job& job, std::string status, std::optional<std::string> error)
{
    job.status.status = std::move(status);
    job.status.error = std::move(error);
    job.pid = 0;
    job.finished = Clock::now();
    if (job.status.status == "done") {
        // The last progress line may have stopped short of the end, so a finished job is set to
        // full.
        job.status.progress = 1;
        job.status.page = job.status.pages;
        // Only the result stays.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(job.folder, ignored))
            if (entry.path().filename() != "result." + std::string(rawValue(job.format)))
                fs::remove_all(entry.path(), ignored);
    } else {
        dropFiles(job);
    }
}

void JobStore::work()
{
    for (;;) {
        std::string id;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping comes before the queue: jobs still waiting are not started, and the
            // destructor removes their folders.
            if (m_stopping)
                return;
            id = m_queue.front();
            m_queue.pop_front();
        }
        run(id);
    }
}

void JobStore::sweep()
{
    const auto ttl = m_settings.limits.ttl;
    // A quarter of the time to live, within bounds: 20 s gives a pass every 5 s, and a long one a
    // pass every 10 s, so an ended job outstays its time by little.
    const auto every = std::clamp<Clock::duration>(ttl / 4, std::chrono::milliseconds(200), std::chrono::seconds(10));
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The wait releases the mutex while it sleeps; the pass itself runs with it held. Waking
        // early only makes a pass come sooner.
        m_sweepWake.wait_for(lock, every);
        const auto now = Clock::now();
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            Job& job = *it->second;
            const bool over = job.status.status == "done" || job.status.status == "failed" ||
                              job.status.status == "cancelled";
            if (over && now - job.finished >= ttl) {
                if (job.status.status == "done" && job.hasFiles)
                    jobStoreLog().info("job " + job.id + " expired before it was downloaded");
                dropFiles(job);
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void JobStore::run(const std::string& id)
{
    // Shared ownership keeps the record alive for this worker even if remove or the sweeper erases
    // it from the map meanwhile.
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_jobs.find(id);
        if (found == m_jobs.end() || found->second->cancelled)
            return;
        job = found->second;
    }
    const Limits& limits = m_settings.limits;
    const std::string ext(rawValue(job->format));
    const fs::path result = job->folder / ("result." + ext);
    const fs::path work = job->folder / "work";
    std::error_code ignored;
    fs::create_directory(work, ignored);
    fs::permissions(work, fs::perms::owner_all, ignored);

    // Everything the child needs is made before fork: after it, the child
    // calls only what is safe in a copy of a threaded process.
    const std::vector<std::string> arguments{m_settings.program.string(), "--run-job", ext,
                                             (job->folder / "input.pdf").string(), result.string(), work.string(),
                                             std::to_string(limits.maxPages)};
    // These pointers lead into the strings of arguments, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string folder = job->folder.string();
    const rlim_t memory = static_cast<rlim_t>(limits.memoryBytes);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpu.count());
    const rlim_t fileSize = static_cast<rlim_t>(limits.maxResultBytes);

    int channel[2];
    // Other workers fork at the same time. Without close-on-exec their children could keep this
    // pipe's write end open, and the reading below would not see its end.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        std::lock_guard lock(m_mutex);
        finish(*job, "failed", "The service could not start the conversion.");
        return;
    }
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    // Child and parent both set the process group, so it exists whichever of them runs first, and
    // a signal to -pid finds it.
    if (pid == 0) {
        ::setpgid(0, 0);
        // The signal mask and ignored signals outlive execv, so both are reset for the new
        // program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        const rlimit as{memory, memory};
        const rlimit cpuLimit{cpu, cpu + 1};  // SIGXCPU at the limit, SIGKILL a second later
        const rlimit fsize{fileSize, fileSize};
        const rlimit core{0, 0};
        if (kLimitsAddressSpace)
            ::setrlimit(RLIMIT_AS, &as);
        ::setrlimit(RLIMIT_CPU, &cpuLimit);
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        ::setrlimit(RLIMIT_CORE, &core);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(channel[1], STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::close_range(3, ~0U, 0);  // no socket or other job's file goes along
        // _exit leaves out the exit handlers and the buffered output copied from the service.
        // Either code is nonzero, so the parent settles the job as failed.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        std::lock_guard lock(m_mutex);
        finish(*job, "failed", "The service could not start the conversion.");
        return;
    }
    ::setpgid(pid, pid);
    {
        // A cancellation that came while pid was still 0 had nothing to signal; it is made good
        // here, under the same lock that publishes the pid.
        std::lock_guard lock(m_mutex);
        job->pid = pid;
        if (job->cancelled || m_stopping)
            ::kill(-pid, SIGKILL);
    }
    jobStoreLog().info("job " + job->id + " started");

    // Progress lines until the process ends or its time is up.
    const auto deadline = started + limits.timeout;
    bool timedOut = false;
    std::string pending;
    std::optional<std::string> reason;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        pollfd wait{channel[0], POLLIN, 0};
        // Waits a second at most, then works out the time left anew; the cap also keeps the value
        // within an int.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the write ends are closed, as happens when the process exits.
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // A read can end in the middle of a line: "parsing 3 1" stays in pending until "0" and its
        // newline arrive.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            Phase phase;
            int page = 0, pages = 0;
            if (line.starts_with("error ")) {
                // A later error line replaces an earlier one.
                reason = printable(line.substr(6));
            } else if (parseProgress(line, phase, page, pages)) {
                std::lock_guard lock(m_mutex);
                // A late line must not put a phase over the "cancelled" that remove has set.
                if (!job->cancelled) {
                    job->status.status = std::string(phaseName(phase));
                    job->status.page = page;
                    job->status.pages = pages;
                    // Progress does not go back, even if a process reports an earlier phase or
                    // page again.
                    job->status.progress = std::max(job->status.progress, overall(phase, page, pages));
                }
            }
        }
        if (pending.size() > 8192)  // no line is that long: the process is not ours to trust
            pending.clear();
    }
    ::close(channel[0]);
    // Until it is reaped its id cannot go to another process, nor its group
    // id to another group: anything it started and left behind is ended
    // first, and nobody signals the group once it is reaped.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    {
        // From here on remove and the destructor find no pid and send no signal, so the wait below
        // can release the process id.
        std::lock_guard lock(m_mutex);
        job->pid = 0;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // User and system time together in seconds, to be held against the processor limit below.
    const double cpuUsed = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const auto took = Clock::now() - started;

    std::lock_guard lock(m_mutex);
    // Tested first: a cancelled process was killed, and its signal would otherwise read as a
    // failure.
    if (job->cancelled) {
        finish(*job, "cancelled", std::nullopt);
        jobStoreLog().info("job " + job->id + " cancelled after " + seconds(took));
        return;
    }
    std::error_code error;
    const bool exited = WIFEXITED(status);
    // Comes before the exit status, because the SIGKILL was this function's own.
    if (timedOut) {
        finish(*job, "failed",
               "The conversion ran past its time limit (" + std::to_string(limits.timeout.count()) + " s).");
    } else if (exited && WEXITSTATUS(status) == 0 && fs::is_regular_file(result, error)) {
        finish(*job, "done", std::nullopt);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) {
        finish(*job, "failed", "The converted file grew larger than the service allows.");
    } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU ||
                                       (WTERMSIG(status) == SIGKILL && cpuUsed >= static_cast<double>(cpu)))) {
        // A SIGKILL by itself does not tell its cause. With a limit of 60 s, one after 61 s of
        // processor time counts as the hard limit, one after 5 s goes on to the cases below.
        finish(*job, "failed", "The conversion needed more processor time than a job may use.");
    } else if (reason) {
        finish(*job, "failed", *reason);
    } else {
        finish(*job, "failed", "The converter stopped unexpectedly.");
    }
    const std::string outcome = job->status.status == "done"
                                    ? "done in " + seconds(took) + " (" + std::to_string(job->status.pages) + " pages)"
                                    : "failed after " + seconds(took) + ": " + job->status.error.value_or("");
    jobStoreLog().info("job " + job->id + " " + outcome);
}

int runJobProcess(const std::vector<std::string>& arguments)
{
    // Standard output is a pipe here and would be buffered in blocks; without the flush, progress
    // would reach the service in late bursts.
    auto say = [](const std::string& line) {
        const std::string text = line + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    // Format, PDF, result, work folder and page limit; the --run-job word is not among them.
    if (arguments.size() != 5) {
        say("error The conversion was started wrongly.");
        return 2;
    }
    ConversionRequest request;
    const auto format = outputFormat(arguments[0]);
    int maxPages = 0;
    const auto parsed = std::from_chars(arguments[4].data(), arguments[4].data() + arguments[4].size(), maxPages);
    // Exit code 2 means wrong arguments, 1 a conversion that failed. The parent treats them alike
    // and takes the reason from the error line.
    if (!format || parsed.ec != std::errc{}) {
        say("error The conversion was started wrongly.");
        return 2;
    }
    request.format = *format;
    request.pdf = arguments[1];
    request.result = arguments[2];
    request.workFolder = arguments[3];
    request.maxPages = maxPages;
    // Nothing derived from std::exception leaves this block: each becomes one error line and an
    // exit code. The particular types are caught ahead of std::exception, which would otherwise
    // take them and lose their reasons.
    try {
        convert(request, [&](Phase phase, int page, int pages) {
            say(std::string(phaseName(phase)) + " " + std::to_string(page) + " " + std::to_string(pages));
        });
    } catch (const ConversionError& error) {
        say(std::string("error ") + error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        say("error The conversion needed more memory than a job may use.");
        return 1;
    } catch (const foundation::files::FileError& error) {
        // A full disk is the service's trouble, not the PDF's: say so.
        say(std::string("error ") + (foundation::files::isOutOfSpace(error.code()) ? error.failureReason()
                                                                                  : "The converter could not convert this PDF."));
        return 1;
    } catch (const std::exception&) {
        say("error The converter could not convert this PDF.");
        return 1;
    }
    return 0;
}

}  // namespace quillo::convert::service
