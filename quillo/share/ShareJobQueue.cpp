/*
 * Takes the jobs a browser asks for, works through them one at a time and keeps a record of each.
 * add() either queues a job, which drainNext() and drain() carry through run() to its end, or
 * parks it as waitingOnPhone when it needs a person. A parked job ends through sendBack(),
 * decline() or cancel(). Finished files lie in the outbox under fresh ids, which output() looks
 * up. Status changes are announced through onChange, and m_isDraining keeps a second run from
 * starting beside the first.
 */
#include "quillo/share/ShareJobQueue.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Uuid.h"
#include "quillo/design/ErrorText.h"

#include <algorithm>

namespace quillo::share {

namespace files = foundation::files;
namespace unicode = foundation::unicode;
using concurrency::Task;

namespace {

// Each row holds the operation, its raw value and its title. The count must match the rows: a
// larger one would add rows with empty texts, and operationFromRawValue("") would then find an
// operation.
constexpr std::array<std::pair<ShareJobQueue::Operation, std::array<std::string_view, 2>>, 12> kOperations{{
    {ShareJobQueue::Operation::compress, {"compress", "Compress"}},
    {ShareJobQueue::Operation::split, {"split", "Split"}},
    {ShareJobQueue::Operation::merge, {"merge", "Merge"}},
    {ShareJobQueue::Operation::reorder, {"reorder", "Reorder pages"}},
    {ShareJobQueue::Operation::rotate, {"rotate", "Rotate"}},
    {ShareJobQueue::Operation::pageNumbers, {"pageNumbers", "Page numbers"}},
    {ShareJobQueue::Operation::watermark, {"watermark", "Watermark"}},
    {ShareJobQueue::Operation::password, {"password", "Password"}},
    {ShareJobQueue::Operation::toImages, {"toImages", "To images"}},
    {ShareJobQueue::Operation::ocr, {"ocr", "Extract text"}},
    {ShareJobQueue::Operation::signature, {"signature", "Signature"}},
    {ShareJobQueue::Operation::addImage, {"addImage", "Add image"}},
}};

std::string newId() { return foundation::Uuid::random().text(); }

}  // namespace

std::string_view rawValue(ShareJobQueue::Status status)
{
    switch (status) {
    case ShareJobQueue::Status::queued: return "queued";
    case ShareJobQueue::Status::running: return "running";
    case ShareJobQueue::Status::done: return "done";
    case ShareJobQueue::Status::failed: return "failed";
    case ShareJobQueue::Status::cancelled: return "cancelled";
    case ShareJobQueue::Status::waitingOnPhone: return "waitingOnPhone";
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new status is left out.
    return "failed";
}

std::string_view rawValue(ShareJobQueue::Operation operation)
{
    for (const auto& [op, texts] : kOperations)
        if (op == operation)
            return texts[0];
    return "";
}

std::string_view title(ShareJobQueue::Operation operation)
{
    for (const auto& [op, texts] : kOperations)
        if (op == operation)
            return texts[1];
    return "";
}

// The match is exact and case-sensitive: "ocr" gives an operation, "OCR" gives nullopt.
std::optional<ShareJobQueue::Operation> operationFromRawValue(std::string_view raw)
{
    for (const auto& [op, texts] : kOperations)
        if (texts[0] == raw)
            return op;
    return std::nullopt;
}

// The operations named here skip the pending queue in add() and never reach run().
bool needsHands(ShareJobQueue::Operation operation)
{
    return operation == ShareJobQueue::Operation::signature || operation == ShareJobQueue::Operation::addImage;
}

// Reduces a name to one path component that makeOutput() can append to the outbox path.
// "../a\b.pdf" becomes "a-b.pdf"; a name with nothing left, such as ".." or "docs/", becomes
// "Received".
std::string safeFileName(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::string cleaned;
    cleaned.reserve(last.size());
    for (char c : last)
        cleaned += c == '\\' ? '-' : c;
    // Control and format characters go first, so that spaces they were shielding at either end are
    // trimmed too.
    cleaned = unicode::trimmingWhitespaceAndNewlines(unicode::removingControlAndFormat(cleaned));
    // Leading dots are dropped, so the result is neither a hidden file nor "." or "..".
    const std::size_t first = cleaned.find_first_not_of('.');
    cleaned = first == std::string::npos ? "" : cleaned.substr(first);
    if (cleaned.empty())
        return "Received";
    // Two limits, because one visible character can take many bytes. The byte limit also leaves
    // room for the id that makeOutput() puts in front.
    constexpr std::size_t kMaxCharacters = 120;
    constexpr std::size_t kMaxBytes = 200;
    constexpr std::size_t kMaxExtensionBytes = 16;
    if (cleaned.size() <= kMaxBytes && unicode::graphemeCount(cleaned) <= kMaxCharacters)
        return cleaned;
    // The base is cut, not the extension: a long "….pdf" stays a PDF.
    const std::size_t dot = cleaned.rfind('.');
    // The length counts the dot, so ".pdf" is 4 bytes. A longer tail than the limit is treated as
    // part of the base and cut with it.
    const std::string extension =
        dot != std::string::npos && dot > 0 && cleaned.size() - dot <= kMaxExtensionBytes ? cleaned.substr(dot) : "";
    const std::string base = cleaned.substr(0, cleaned.size() - extension.size());
    // 300 ASCII letters plus ".pdf" keep 116 letters, 120 characters in all.
    const std::string fewer = unicode::graphemePrefix(base, kMaxCharacters - unicode::graphemeCount(extension));
    // 100 emoji of four bytes each plus ".pdf" pass the character limit but are cut here to 196
    // bytes, 49 emoji, so the whole name is 200 bytes.
    const std::string cut = unicode::graphemePrefixWithinBytes(fewer, kMaxBytes - extension.size());
    // The cut is empty when the first character alone exceeds the byte budget, as a letter with a
    // great many combining marks can.
    return (cut.empty() ? std::string("Received") : cut) + extension;
}

bool ShareJobQueue::Job::needsHands() const { return share::needsHands(operation); }

// The job as the browser receives it. Keys for an error, result size, kept original, instruction
// or text appear only when they apply, so a reader must allow for their absence.
foundation::Json ShareJobQueue::Job::jsonObject() const
{
    foundation::Json outputsJson = foundation::Json::array();
    for (const Output& output : outputs)
        outputsJson.push_back({{"id", output.id}, {"name", output.name}, {"size", output.byteCount}});
    foundation::Json object = {
        {"id", id},
        {"op", std::string(rawValue(operation))},
        {"title", std::string(title(operation))},
        {"source", sourceName},
        {"sourceSize", sourceBytes},
        {"status", std::string(rawValue(status))},
        {"progress", progress},
        {"created", std::chrono::duration<double>(created.time_since_epoch()).count()},
        {"outputs", std::move(outputsJson)},
    };
    if (error)
        object["error"] = *error;
    if (resultBytes)
        object["resultSize"] = *resultBytes;
    if (keptOriginal)
        object["keptOriginal"] = true;
    if (needsHands()) {
        object["needsHands"] = true;
        object["instruction"] = operation == Operation::signature ? "Sign it, save, then send it back"
                                                                  : "Place the image, save, then send it back";
    }
    if (text) {
        // The text is cut to kTextLimit but textLength counts all of it, so the reader can tell
        // that some is missing.
        object["text"] = unicode::graphemePrefix(*text, kTextLimit);
        object["textLength"] = unicode::graphemeCount(*text);
    }
    return object;
}

ShareJobQueue::ShareJobQueue(Path outbox, pdf::PDFEngine& engine, storage::FileStore documents,
                             std::function<TimePoint()> now)
    : m_outbox(std::move(outbox)), m_engine(engine), m_documents(std::move(documents)), m_now(std::move(now))
{
    std::error_code ignored;
    std::filesystem::create_directories(m_outbox, ignored);
    // Replaces the directory's mode, leaving no access to group or others. Errors here and above
    // are ignored, so they do not stop construction.
    std::filesystem::permissions(m_outbox, std::filesystem::perms::owner_all, ignored);
}

ShareJobQueue::~ShareJobQueue() = default;

void ShareJobQueue::changed()
{
    if (onChange)
        onChange();
}

// The pointer leads into m_jobs, so it must not be held across a co_await; drain() looks the job
// up again instead.
ShareJobQueue::Job* ShareJobQueue::find(const std::string& id)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& job) { return job.id == id; });
    return it == m_jobs.end() ? nullptr : &*it;
}

std::string ShareJobQueue::add(Operation operation, std::vector<Path> inputs, std::string sourceName,
                               std::int64_t sourceBytes, foundation::Json options,
                               std::optional<storage::StoredDocument> subject)
{
    Job job;
    job.id = newId();
    job.operation = operation;
    job.sourceName = std::move(sourceName);
    job.sourceBytes = sourceBytes;
    job.created = m_now();
    if (share::needsHands(operation)) {
        job.status = Status::waitingOnPhone;
        job.subject = subject;
        if (subject) {
            // Size and date as they stand now are the baseline against which subjectChanged()
            // later detects a save.
            try {
                const Path file = m_documents.resolve(subject->relativePath);
                if (const auto size = files::fileSize(file))
                    job.baselineBytes = static_cast<std::int64_t>(*size);
                job.baselineModified = files::modificationDate(file);
            } catch (const std::exception&) {
                // An unreadable subject keeps no baseline.
            }
        }
        m_jobs.push_back(std::move(job));
        changed();
        return m_jobs.back().id;
    }
    // Copied before the job is moved into the list, since the pending entry and the return value
    // still need it.
    const std::string id = job.id;
    m_jobs.push_back(std::move(job));
    m_pending.push_back(Pending{id, std::move(inputs), std::move(options)});
    changed();
    // Starts the job if nothing is running; otherwise the end of the current drain() picks it up
    // in order of arrival.
    drainNext();
    return id;
}

void ShareJobQueue::drainNext()
{
    if (m_isDraining || m_pending.empty())
        return;
    Pending next = std::move(m_pending.front());
    m_pending.pop_front();
    // Set before the spawn, so that an add() arriving before the task has begun does not start a
    // second one.
    m_isDraining = true;
    m_tasks.spawn(drain(std::move(next)), &concurrency::MainExecutor::shared());
}

Task<void> ShareJobQueue::drain(Pending pending)
{
    // A job cancelled while queued is still in m_pending; it is passed over here without running.
    Job* job = m_cancelled.contains(pending.id) ? nullptr : find(pending.id);
    if (job) {
        job->status = Status::running;
        changed();
        // run() works on a copy, because the list may change while it is suspended.
        const Job copy = *job;
        std::optional<RunResult> result;
        std::exception_ptr failure;
        try {
            result = co_await run(copy, std::move(pending.inputs), std::move(pending.options));
        } catch (...) {
            // Kept rather than handled here, so that success, failure and cancellation are settled
            // together below.
            failure = std::current_exception();
        }
        if (Job* finished = find(pending.id)) {
            const bool wasCancelled = m_cancelled.contains(pending.id);
            if (result && !wasCancelled) {
                finished->outputs = std::move(result->outputs);
                finished->text = std::move(result->text);
                finished->resultBytes = result->resultBytes;
                finished->keptOriginal = result->keptOriginal;
                finished->progress = 1;
                finished->status = Status::done;
            } else if (result) {
                // The run succeeded but was cancelled meanwhile: its result is not recorded on the
                // job.
                finished->status = Status::cancelled;
            } else {
                finished->status = wasCancelled ? Status::cancelled : Status::failed;
                finished->error = design::userMessage(failure);
            }
            finished->finished = m_now();
        }
    }
    // Cleared before drainNext(), which would otherwise return at once and leave the queue
    // standing. Skipped jobs come through here too.
    m_isDraining = false;
    changed();
    drainNext();
}

std::optional<ShareJobQueue::Job> ShareJobQueue::job(const std::string& id) const
{
    for (const Job& job : m_jobs)
        if (job.id == id)
            return job;
    return std::nullopt;
}

// How a job is cancelled depends on how far it has got; one already done, failed or cancelled is
// left alone and nothing is announced.
void ShareJobQueue::cancel(const std::string& id)
{
    Job* job = find(id);
    if (!job)
        return;
    switch (job->status) {
    case Status::waitingOnPhone:
        job->status = Status::cancelled;
        job->error = "Cancelled from the browser.";
        job->finished = m_now();
        break;
    case Status::queued:
        job->status = Status::cancelled;
        job->finished = m_now();
        m_cancelled.insert(id);
        break;
    case Status::running:
        // Only marks the job. Its status stays running until run() returns or throws, when drain()
        // reads the mark.
        m_cancelled.insert(id);
        break;
    case Status::done:
    case Status::failed:
    case Status::cancelled:
        return;
    }
    changed();
}

std::vector<ShareJobQueue::Job> ShareJobQueue::jobsWaitingOnPhone() const
{
    std::vector<Job> waiting;
    std::copy_if(m_jobs.begin(), m_jobs.end(), std::back_inserter(waiting),
                 [](const Job& job) { return job.status == Status::waitingOnPhone; });
    return waiting;
}

// Tells whether the document was saved since add() took its baseline. An unknown job, one without
// a subject, or a file that cannot be resolved or read counts as unchanged.
bool ShareJobQueue::subjectChanged(const std::string& id) const
{
    const auto found = job(id);
    if (!found || !found->subject)
        return false;
    const storage::StoredDocument& subject = *found->subject;
    Path file;
    try {
        file = m_documents.resolve(subject.relativePath);
    } catch (const std::exception&) {
        return false;
    }
    const auto info = files::info(file);
    if (!info)
        return false;
    // Without a baseline, the size and date stored with the document stand in.
    const std::int64_t baselineSize = found->baselineBytes.value_or(subject.byteCount);
    const foundation::Date baselineDate = found->baselineModified.value_or(subject.modified);
    const auto size = files::fileSize(file);
    const std::int64_t currentSize = size ? static_cast<std::int64_t>(*size) : baselineSize;
    const foundation::Date currentDate = files::modificationDate(file).value_or(baselineDate);
    if (currentSize != baselineSize)
        return true;
    // At equal size the file must be more than a second newer: 0.5 s later is unchanged, 3 s later
    // is changed, and an older date is unchanged.
    return std::chrono::duration<double>(currentDate - baselineDate).count() > 1.0;
}

void ShareJobQueue::sendBack(const std::string& id)
{
    Job* job = find(id);
    if (!job || job->status != Status::waitingOnPhone || !job->subject)
        return;
    try {
        // Copied, not moved, so the library keeps its document. If resolving or copying throws,
        // the job ends as failed and can't be sent back again.
        const Output output = makeOutput(m_documents.resolve(job->subject->relativePath), true,
                                         job->subject->name + ".pdf");
        job->outputs = {output};
        job->resultBytes = output.byteCount;
        job->progress = 1;
        job->status = Status::done;
    } catch (const std::exception& error) {
        job->status = Status::failed;
        job->error = design::userMessage(error);
    }
    job->finished = m_now();
    changed();
}

void ShareJobQueue::decline(const std::string& id)
{
    Job* job = find(id);
    if (!job || job->status != Status::waitingOnPhone)
        return;
    job->status = Status::cancelled;
    job->error = "Declined on the phone.";
    job->finished = m_now();
    changed();
}

// Places a file in the outbox under a new id and describes it; throws if the file cannot be put
// there.
ShareJobQueue::Output ShareJobQueue::makeOutput(const Path& from, bool copy, const std::optional<std::string>& name)
{
    Output output;
    output.id = newId();
    output.name = safeFileName(name ? *name : from.filename().string());
    // The id in front keeps two outputs of the same name apart, while output.name stays free of it
    // for display.
    const Path destination = m_outbox / (output.id + "-" + output.name);
    try {
        files::removeIfPresent(destination);
    } catch (const files::FileError&) {
        // The copy below reports what stands in the way.
    }
    if (copy) {
        files::copy(from, destination);
    } else {
        try {
            files::move(from, destination);
        } catch (const files::FileError&) {
            // A rename can fail, for instance between file systems. The copy then delivers the
            // file, and the source is left where it was.
            files::copy(from, destination);
        }
    }
    output.url = destination;
    output.byteCount = static_cast<std::int64_t>(files::fileSize(destination).value_or(0));
    return output;
}

std::optional<ShareJobQueue::Output> ShareJobQueue::output(const std::string& id) const
{
    for (const Job& job : m_jobs)
        for (const Output& output : job.outputs)
            if (output.id == id)
                return output;
    return std::nullopt;
}

}  // namespace quillo::share
