/*
 * Drives a ShareJobQueue through its PDF operations and checks job status, messages, output files
 * and JSON, along with the cleaning of file names. The fixture writes PDFs whose pages carry known
 * text, adds jobs and runs the main executor until a job has left queued and running. Results are
 * then read back with pdftotext, qpdf and pdfinfo, independently of the engine. Jobs that need the
 * phone take another path: decline(), cancel() or sendBack() ends them directly, without the
 * executor.
 */
#include "quillo/share/ShareJobQueue.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/LibraryHomeTest.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::share {
namespace {

using Json = nlohmann::json;
using Status = ShareJobQueue::Status;
using Operation = ShareJobQueue::Operation;
using concurrency::MainExecutor;
namespace files = foundation::files;

// `times` counts pieces, not bytes: 74 pieces of U+1F600, four bytes each, make 296 bytes.
std::string repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Only the part after the last slash is kept, a backslash becomes a dash, leading dots, control
// characters and outer blanks go, and a name with nothing left becomes "Received". Two limits show
// in the long names: 300 x's are cut to 120 characters, while wide characters stop at 200 bytes.
// With ".pdf", 50 four-byte characters would need 204 bytes, so 49 stay; 66 three-byte ones would
// need 202, so 65 stay.
TEST(SafeFileNameTest, Table)
{
    // The literal with \x7f is split in two because a hex escape would otherwise take in the
    // following "b". The NUL is built with std::string(1, '\0'), since a string made from a plain
    // literal would end there.
    const std::pair<std::string, std::string> cases[] = {
        {"notes/report.pdf", "report.pdf"},
        {"C:\\scans\\bill.pdf", "C:-scans-bill.pdf"},
        {".hidden.pdf", "hidden.pdf"},
        {"...", "Received"},
        {"", "Received"},
        {"../x.pdf", "x.pdf"},
        {"a\x01\x7f" "b\n.pdf", "ab.pdf"},
        {std::string(1, '\0') + "z.pdf", "z.pdf"},
        {"  spaced .pdf \t", "spaced .pdf"},
        {std::string(300, 'x'), std::string(120, 'x')},
        {std::string(300, 'x') + ".pdf", std::string(116, 'x') + ".pdf"},
        // Cut by bytes at a character boundary, the extension kept: 49 × 4 + 4 and 65 × 3 + 4 bytes.
        {repeat("\U0001F600", 74) + ".pdf", repeat("\U0001F600", 49) + ".pdf"},
        {repeat("\u30AB", 99) + ".pdf", repeat("\u30AB", 65) + ".pdf"},
        {repeat("\U0001F600", 74), repeat("\U0001F600", 50)},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(safeFileName(name), safe) << name;
}

class QueueTest : public test::LibraryHomeTest {
protected:
    // The base class is constructed first, so home(), engine_ and files_ are ready when the queue
    // takes them.
    QueueTest() : queue_(home() / "workspace" / "share-jobs", engine_, files_) { }

    // Each page gets a text of its own, such as "Report page 2", so page order can be read back
    // from the output.
    std::filesystem::path document(const std::string& name, int pages)
    {
        std::vector<std::string> texts;
        for (int i = 1; i <= pages; ++i)
            texts.push_back(name + " page " + std::to_string(i));
        const auto path = files_.documentsURL() / (name + ".pdf");
        test::pdf::writeTextPDF(path, texts);
        return path;
    }

    // Any status other than queued and running ends the wait. The id must be one that add()
    // returned, because the last line dereferences the lookup. The job comes back as a copy, so
    // later changes in the queue do not show in it.
    ShareJobQueue::Job finished(const std::string& id)
    {
        const bool ended = MainExecutor::shared().runUntil(
            [&] {
                const auto job = queue_.job(id);
                return job && job->status != Status::queued && job->status != Status::running;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(ended) << "job did not finish";
        return *queue_.job(id);
    }

    // The "-" sends the text to standard output, page after page, so positions in the string
    // follow the page order.
    std::string pageTexts(const std::filesystem::path& pdf)
    {
        const auto result = test::runTool({"pdftotext", "-layout", pdf.string(), "-"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    ShareJobQueue queue_;
};

TEST_F(QueueTest, RefusedOptionsFailWithTheirMessageAndLeaveNoFile)
{
    const auto doc = document("Report", 3);
    struct Case {
        Operation op;
        Json options;
        std::vector<std::filesystem::path> inputs;
        const char* message;
    };
    // Each row breaks one rule. The order [1, "a"] holds something that is not a number, "abc" is
    // one character short, and a split without a mode is treated as a split by ranges. The last
    // split has no usable range: {5, 4} runs backwards, {0, 1} starts before page 1 and {7} has no
    // end. Compress gets no input at all, which is reported as a file that is gone.
    std::vector<Case> cases = {
        {Operation::reorder, Json::object(), {doc}, "No page order given."},
        {Operation::reorder, {{"order", {1, "a"}}}, {doc}, "No page order given."},
        {Operation::reorder, {{"order", Json(std::vector<int>(10001, 1))}}, {doc}, "Too many pages in the order."},
        {Operation::watermark, {{"text", "   \n"}}, {doc}, "Watermark text is empty."},
        {Operation::password, {{"password", "abc"}}, {doc}, "Use at least 4 characters."},
        {Operation::password, {{"mode", "remove"}}, {doc}, "Password required."},
        {Operation::split, {{"mode", "chunks"}, {"size", 0}}, {doc}, "Pages per file must be at least 1."},
        {Operation::split, Json::object(), {doc}, "No valid page ranges."},
        {Operation::split, {{"ranges", {{5, 4}, {0, 1}, {7}}}}, {doc}, "No valid page ranges."},
        {Operation::merge, Json::object(), {doc}, "Merging needs at least two files."},
        {Operation::compress, Json::object(), {}, "That file is no longer on the phone."},
    };
    for (const Case& c : cases) {
        // Each job is run to its end before the next is added, so a message belongs to its own
        // row.
        const auto job = finished(queue_.add(c.op, c.inputs, "Report", 1, c.options, std::nullopt));
        EXPECT_EQ(job.status, Status::failed) << c.message;
        EXPECT_EQ(job.error, std::optional<std::string>(c.message));
        // Accepts both forms of "no outputs" in the JSON: a missing member and an empty list.
        EXPECT_FALSE(job.jsonObject().contains("outputs") && !job.jsonObject()["outputs"].empty());
    }
    // Looked at after all the rows, so a file left by any of them would show. is_empty throws for
    // a missing path, so the outbox folder has to exist even when no job succeeded.
    EXPECT_TRUE(std::filesystem::is_empty(queue_.outbox()));
}

TEST_F(QueueTest, RunsOperationsWithTheBrowsersOptions)
{
    const auto doc = document("Report", 3);
    const auto other = document("Other", 1);
    struct Case {
        const char* name;
        Operation op;
        Json options;
        std::vector<std::filesystem::path> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> firstPageOrder;  // texts in the order they appear in the first output
    };
    // Pages count from 1, and merge follows the order of the inputs. One valid range is enough:
    // {2, 3} is split off and the three bad ones are dropped. INT64_MIN is tried because it has no
    // positive counterpart, so plainly negating it would overflow; the job must still finish. An
    // unknown password mode protects the file.
    const Case cases[] = {
        {"reorder", Operation::reorder, {{"order", {3, 1, 2}}}, {doc}, {"Report reordered.pdf"},
         {"Report page 3", "Report page 1", "Report page 2"}},
        {"split_ranges", Operation::split, {{"ranges", {{2, 3}, {5, 4}, {0, 1}, {7}}}}, {doc}, {"Report pages 2-3.pdf"},
         {"Report page 2", "Report page 3"}},
        {"merge_in_listed_order", Operation::merge, Json::object(), {other, doc}, {"Report merged.pdf"},
         {"Other page 1", "Report page 1"}},
        {"rotate_back", Operation::rotate, {{"degrees", -90}}, {doc}, {"Report rotated.pdf"}, {}},
        {"rotate_smallest_integer", Operation::rotate, {{"degrees", INT64_MIN}}, {doc}, {"Report rotated.pdf"}, {}},
        {"numbers_default", Operation::pageNumbers, Json::object(), {doc}, {"Report numbered.pdf"}, {}},
        {"protect_unknown_mode", Operation::password, {{"password", "abcd"}, {"mode", "x"}}, {doc},
         {"Report protected.pdf"}, {}},
    };
    for (const Case& c : cases) {
        const auto job = finished(queue_.add(c.op, c.inputs, "Report", 10, c.options, std::nullopt));
        ASSERT_EQ(job.status, Status::done) << c.name << ": " << job.error.value_or("");
        std::vector<std::string> names;
        for (const auto& output : job.outputs) {
            names.push_back(output.name);
            // The id in front of the name keeps files apart when jobs produce the same name, as
            // the two rotate rows do with "Report rotated.pdf".
            EXPECT_EQ(output.url, queue_.outbox() / (output.id + "-" + output.name));
            EXPECT_EQ(output.byteCount, static_cast<std::int64_t>(*files::fileSize(output.url)));
            // The password is needed for the protected file only; qpdf opens the unprotected ones
            // regardless of it.
            const auto check = test::runTool({"qpdf", "--password=abcd", "--check", output.url.string()});
            EXPECT_EQ(check.exitCode, 0) << check.output;
        }
        EXPECT_EQ(names, c.outputs) << c.name;
        if (!c.firstPageOrder.empty()) {
            const std::string text = pageTexts(job.outputs.front().url);
            // Each search starts where the last text was found, so a text that occurs only earlier
            // is missed and fails the order. For 3, 1, 2, "Report page 1" must come after "Report
            // page 3".
            std::size_t at = 0;
            for (const auto& expected : c.firstPageOrder) {
                const std::size_t found = text.find(expected, at);
                ASSERT_NE(found, std::string::npos) << c.name << ": " << expected << " in " << text;
                at = found;
            }
        }
    }
    // Index 3 is the rotate_back row, the fourth job added, so a row put in before it shifts this
    // number. A turn of -90 degrees is stored as 360 - 90 = 270.
    const auto info = test::runTool({"pdfinfo", (queue_.jobs()[3].outputs[0].url).string()});
    EXPECT_NE(info.output.find("Page rot:        270\n"), std::string::npos) << info.output;
}

TEST_F(QueueTest, OneJobRunsAtATimeAndCancelsFollowTheStatus)
{
    const auto doc = document("Report", 2);
    std::vector<std::pair<std::string, int>> running;  // job id, jobs running at that moment
    // Called on the queue's changes, so an overlap of two running jobs is caught when it happens
    // and not only at the end.
    queue_.onChange = [&] {
        int count = 0;
        for (const auto& job : queue_.jobs())
            count += job.status == Status::running;
        EXPECT_LE(count, 1);
    };
    // The main executor does not run between these adds and the cancels below, so the second job
    // is still queued when its status is checked.
    const std::string first = queue_.add(Operation::compress, {doc}, "Report", 1, Json::object(), std::nullopt);
    const std::string second = queue_.add(Operation::ocr, {doc}, "Report", 1, Json::object(), std::nullopt);
    const std::string third = queue_.add(Operation::compress, {doc}, "Report", 1, Json::object(), std::nullopt);
    EXPECT_EQ(queue_.job(second)->status, Status::queued);
    queue_.cancel(third);  // queued: cancelled at once, never runs
    EXPECT_EQ(queue_.job(third)->status, Status::cancelled);
    EXPECT_TRUE(queue_.cancelled().contains(third));
    queue_.cancel(first);  // running: ends cancelled, result dropped
    const auto a = finished(first);
    EXPECT_EQ(a.status, Status::cancelled);
    EXPECT_TRUE(a.outputs.empty());
    // A job cancelled here ends without an error text, unlike a phone job, which gets a message
    // when the browser cancels it.
    EXPECT_FALSE(a.error);
    const auto b = finished(second);
    EXPECT_EQ(b.status, Status::done);
    // Text recognition delivers its result in `text` and not as a file, so the outputs stay empty.
    EXPECT_NE(b.text.value_or("").find("Report page 2"), std::string::npos);
    EXPECT_TRUE(b.jsonObject()["outputs"].empty());
    // The whole JSON is kept for comparison, so a change to any member it shows would be noticed,
    // not just one to the status.
    const auto doneJson = b.jsonObject();
    queue_.cancel(second);  // done: nothing changes
    EXPECT_EQ(queue_.job(second)->jsonObject(), doneJson);
    // Lets leftover work run, so that a cancelled third job that was started after all would show
    // in the last check.
    MainExecutor::shared().runUntilIdle();
    EXPECT_FALSE(queue_.isDraining());
    EXPECT_EQ(queue_.job(third)->status, Status::cancelled);
}

TEST_F(QueueTest, PhoneJobsWaitAndEndOnThePhone)
{
    const auto doc = document("Sign me", 1);
    storage::StoredDocument subject{"Sign me.pdf", "Sign me", 1, 100, {}};
    // Three jobs on the same document, one for each way of ending: declined, cancelled, sent back.
    const std::string declined = queue_.add(Operation::signature, {doc}, "Sign me", 1, Json::object(), subject);
    const std::string cancelled = queue_.add(Operation::addImage, {doc}, "Sign me", 1, Json::object(), subject);
    const std::string sent = queue_.add(Operation::signature, {doc}, "Sign me", 1, Json::object(), subject);
    // All three wait together; the rule of one job at a time does not hold them back.
    EXPECT_EQ(queue_.jobsWaitingOnPhone().size(), 3u);
    EXPECT_FALSE(queue_.subjectChanged(sent));
    queue_.decline(declined);
    queue_.cancel(cancelled);
    queue_.sendBack(sent);
    EXPECT_EQ(queue_.job(declined)->error, std::optional<std::string>("Declined on the phone."));
    EXPECT_EQ(queue_.job(cancelled)->error, std::optional<std::string>("Cancelled from the browser."));
    // The ids in cancelled() include the queued job cancelled in the test above, but not a phone
    // job, which ends through its error text.
    EXPECT_FALSE(queue_.cancelled().contains(cancelled));
    const auto done = *queue_.job(sent);
    ASSERT_EQ(done.status, Status::done);
    EXPECT_EQ(done.outputs.at(0).name, "Sign me.pdf");
    // Nothing edited the document in between, so what is sent back must equal it byte for byte.
    EXPECT_EQ(files::readFile(done.outputs[0].url), files::readFile(doc));
    // The JSON still says that hands are needed, and still carries the instruction, after the job
    // has ended.
    const Json json = queue_.job(cancelled)->jsonObject();
    EXPECT_EQ(json["needsHands"], true);
    EXPECT_EQ(json["instruction"], "Place the image, save, then send it back");
    EXPECT_EQ(queue_.output(done.outputs[0].id)->url, done.outputs[0].url);
    EXPECT_FALSE(queue_.output("nothing"));
    queue_.decline(sent);  // not waiting any more: nothing changes
    EXPECT_EQ(queue_.job(sent)->status, Status::done);
}

TEST(ShareJobJsonTest, TextIsCutAndOptionalMembersAreLeftOut)
{
    ShareJobQueue::Job job;
    job.id = "ID";
    job.operation = Operation::ocr;
    job.text = std::string(250000, 'a');
    Json json = job.jsonObject();
    // The text is cut to 200000 characters while textLength keeps the full 250000, so a reader of
    // the JSON can tell that something is missing.
    EXPECT_EQ(json["text"].get<std::string>().size(), 200000u);
    EXPECT_EQ(json["textLength"], 250000);
    EXPECT_FALSE(json.contains("keptOriginal"));
    EXPECT_FALSE(json.contains("error"));
    EXPECT_FALSE(json.contains("needsHands"));
    job.keptOriginal = true;
    // jsonObject() builds the JSON from the job's present state, so the member appears once the
    // value is set.
    EXPECT_EQ(job.jsonObject()["keptOriginal"], true);
}

}  // namespace
}  // namespace quillo::share
