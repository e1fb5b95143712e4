/*
 * Drives WordFlow without a screen, from choosing a document to saving the converted file, against
 * a scripted conversion service. A conversion uploads the document, polls the job, downloads the
 * result and notes one usage, while the flow moves from Picker through Confirm and Converting to
 * Result. The work advances on the main executor, so tests start it and then call waitFor until
 * the state they need appears. Other tests break that path off by a cancellation, a failed job, a
 * lacking configuration or the flow's destruction, and check which requests the service saw.
 */
#include "quillo/cloud/WordFlow.h"


#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/record/RecordEvent.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/support/FakeService.h"

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::cloud {
namespace {

using foundation::Json;
using Stage = CloudConvert::Stage;
namespace files = foundation::files;
using test::route;

// One scripted answer to a status poll. Only the state varies; the body is passed as serialized
// text because the reply carries it as a string.
Json flowStatus(const std::string& state)
{
    return {{"status", 200}, {"body", Json{{"status", state}, {"progress", 0.5}, {"page", 1}, {"pages", 2}}.dump()}};
}

class WordFlowTest : public flows::test::FlowTest {
protected:
    test::FakeService fake{home() / "service"};
    net::HttpClient http{{fake.caFile()}};
    // Optional so that a test can take the service away with reset(); flowServices then hands out
    // a default Configuration instead.
    std::optional<CloudConvert::Configuration> configuration =
        CloudConvert::Configuration{fake.baseURL(), "flow-key"};
    std::vector<record::RecordEvent> noted;
    std::filesystem::path workspace = home() / "workspace";

    // The callbacks capture the fixture and the configuration is read when the flow asks for it,
    // not when the services are built. A flow must therefore not outlive the fixture.
    WordFlow::Services flowServices()
    {
        std::filesystem::create_directories(workspace);
        return {listing,
                store,
                lock,
                engine,
                &router,
                [this] { ++dismissals; },
                [this] { return configuration.value_or(CloudConvert::Configuration{}); },
                &http,
                &concurrency::Clock::system(),
                workspace,
                [this](const record::RecordEvent& e) { noted.push_back(e); },
                std::chrono::nanoseconds(0),
                {}};
    }
    // Runs the main executor until the condition holds, for at most 60 seconds. A timeout records
    // a fatal failure but returns from this helper alone, so the calling test carries on with its
    // next line.
    void waitFor(const std::function<bool()>& done)
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(done, std::chrono::seconds(60)));
    }
    // Adds the comparison as 0 or 1 over the requests the service has recorded. Tests that run
    // several conversions compare against an earlier count.
    std::size_t count(const std::string& method) const
    {
        std::size_t n = 0;
        for (const auto& r : fake.requests())
            n += r["method"] == method;
        return n;
    }
    // Scripts a conversion that succeeds: the upload yields job7, the first poll says "reading",
    // the second "done", and the result is a generated body of resultSize bytes. The DELETE route
    // is there for tests that give the job up.
    void serveAll(int resultSize = 100'000)
    {
        fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", 200}, {"body", "{\"id\":\"job7\"}"}}}),
                                    route("GET", "/v1/convert/job7", {flowStatus("reading"), flowStatus("done")}),
                                    route("GET", "/v1/convert/job7/result", {{{"status", 200}, {"body_size", resultSize}}}),
                                    route("DELETE", "/v1/convert/job7", {{{"status", 204}}})}));
    }
};

TEST_F(WordFlowTest, ConvertsTheChosenDocumentAndNotesOneUsage)
{
    serveAll();
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    WordFlow flow(CloudConvert::Format::xlsx, flowServices());
    // Attached before the document is chosen, so the stage changes of the whole conversion are
    // counted.
    QSignalSpy stages(&flow, &WordFlow::stageChanged);
    flow.document().choose(document);
    EXPECT_EQ(flow.step(), WordFlow::Confirm);
    flow.startConversion(document);
    EXPECT_EQ(flow.step(), WordFlow::Converting);
    waitFor([&] { return flow.isFinished(); });
    EXPECT_FALSE(flow.isRunning());
    ASSERT_TRUE(flow.ready());
    EXPECT_EQ(flow.ready()->filename(), "Report.xlsx");
    const std::string result = files::readFile(*flow.ready());
    ASSERT_EQ(result.size(), 100'000u);
    // The served body holds i % 256 at index i, so the last byte is 99,999 - 390 * 256 = 159. The
    // cast matters where char is signed, since 159 would otherwise read as -97 and never match.
    EXPECT_EQ(static_cast<unsigned char>(result[99'999]), 99'999 % 256) << "the result is the served file";
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0], record::RecordEvent::converted("xlsx"));
    EXPECT_EQ(count("DELETE"), 0u) << "no delete after a download";
    EXPECT_GT(stages.count(), 4);
    EXPECT_EQ(flow.step(), WordFlow::Converting) << "the finished stepper stays until the user continues";

    // Finishing does not move the step by itself. The flow stays on Converting with ready() set
    // until showResult() is called.
    flow.showResult();
    EXPECT_EQ(flow.step(), WordFlow::Result);
    EXPECT_TRUE(flow.outputName() == "Report");
    flow.cancel();
    EXPECT_EQ(flow.step(), WordFlow::Result) << "nothing changes with a result on screen";
    // Starting over resets the step but does not touch the workspace, so an earlier result can
    // still be read from there.
    flow.startOver();
    EXPECT_EQ(flow.step(), WordFlow::Picker);
    EXPECT_TRUE(files::exists(workspace / "Report.xlsx")) << "the result file stays";
}

// HOME pointed at a folder for the life of the object.
class ScopedHome {
public:
    // The old values are read in the initializers, before the body overwrites them. getenv returns
    // null for an unset variable, and a std::string must not be built from null, hence the checks.
    explicit ScopedHome(const std::filesystem::path& folder)
        : m_previous(std::getenv("HOME") ? std::getenv("HOME") : ""),
          m_previousConfig(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "")
    {
        std::filesystem::create_directories(folder);
        ::setenv("HOME", folder.c_str(), 1);
        // No user-dirs.dirs: the documents folder is HOME/Documents.
        ::setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
    }
    ~ScopedHome()
    {
        ::setenv("HOME", m_previous.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_previousConfig.c_str(), 1);
    }

private:
    std::string m_previous;
    std::string m_previousConfig;
};

// The save dialog proposes the result under its own name in the person's
// documents folder, or their home folder without one; never the private
// workspace the result waits in. A copy saved there holds the result's
// bytes; one that cannot be written says why and leaves nothing behind.
TEST_F(WordFlowTest, TheResultIsSavedWhereThePersonChooses)
{
    serveAll(4096);
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    EXPECT_TRUE(flow.saveSuggestion().isEmpty()) << "nothing to save before a result";
    flow.document().choose(document);
    flow.startConversion(document);
    waitFor([&] { return flow.isFinished(); });
    flow.showResult();
    // Read once from the workspace as the reference that each saved copy is compared with.
    const std::string bytes = files::readFile(*flow.output());

    struct Case {
        const char* name;
        bool documentsFolder;
        const char* savedAs;  // under the folder proposed; empty: the name proposed
        bool writable;
    };
    // The first two cases differ in whether a Documents folder exists, the third in the file name.
    // The last one points into a folder that nobody creates, which is what makes the write fail.
    const Case cases[] = {
        {"the documents folder", true, "", true},
        {"the home folder without one", false, "", true},
        {"another name", true, "Report for the board.docx", true},
        {"a folder that is not there", true, "missing/Report.docx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so a copy saved by one case cannot be found or
        // counted in the next.
        const auto person = home() / "person" / c.name;
        // Has to be in place before saveFolder() is asked, because the proposed folder follows the
        // environment. It ends with the loop pass and puts HOME back.
        ScopedHome scoped(person);
        const auto folder = c.documentsFolder ? person / "Documents" : person;
        // Creates person/Documents or just person. In the second case no Documents folder exists,
        // which is what sends the proposal to the home folder.
        std::filesystem::create_directories(folder);
        EXPECT_EQ(flow.saveFolder(), QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        EXPECT_EQ(flow.saveSuggestion(), QUrl::fromLocalFile(QString::fromStdString((folder / "Report.docx").string())));

        // Tests the first character: an empty savedAs takes the proposed name, while
        // "missing/Report.docx" becomes a path below the proposed folder.
        const auto target = *c.savedAs ? folder / c.savedAs : folder / "Report.docx";
        const bool saved = flow.saveCopy(QUrl::fromLocalFile(QString::fromStdString(target.string())).toString());
        EXPECT_EQ(saved, c.writable);
        EXPECT_EQ(flow.hasError(), !c.writable);
        if (c.writable) {
            EXPECT_EQ(files::readFile(target), bytes);
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
            // Errors stay until cleared, and hasError() is compared in each pass, so a case added
            // after this one starts without an old error.
            flow.clearError();
        }
        // Counts regular files below the person's folder other than the target. For the failed
        // save the target does not exist, so a leftover of any name would count.
        std::size_t left = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(person))
            left += entry.is_regular_file() && entry.path() != target;
        EXPECT_EQ(left, 0u) << "no partial copy stays behind";
    }
    EXPECT_TRUE(files::exists(*flow.output())) << "the result itself stays for the preview";
}

TEST_F(WordFlowTest, WithoutTheServiceNothingIsSent)
{
    // From here the configuration callback returns a default Configuration, with neither the
    // fake's address nor its key.
    configuration.reset();
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    flow.document().choose(document);
    flow.startConversion(document);
    // The refusal arrives through the executor rather than from startConversion() itself, so it
    // has to be waited for. By then the flow is back on Confirm with the document still chosen.
    waitFor([&] { return flow.hasError(); });
    EXPECT_EQ(flow.errorMessage(), "The conversion service is not set up in this build yet.");
    EXPECT_EQ(flow.step(), WordFlow::Confirm);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(noted.empty());
}

// Cancels once at each stage. During the upload no job id has come back yet, so there is nothing
// to delete; from the queued stage on the job exists and one DELETE has to follow.
TEST_F(WordFlowTest, CancellingDeletesTheJobOnlyOnceItExists)
{
    struct Case {
        const char* name;
        Stage::Kind cancelAt;
        std::size_t deletes;
    };
    const Case cases[] = {
        {"while uploading", Stage::Kind::uploading, 0},
        {"while queued", Stage::Kind::queued, 1},
        {"while converting", Stage::Kind::converting, 1},
        {"while downloading", Stage::Kind::downloading, 1},
    };
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts the replies anew for each pass, so the polls start at "reading" again. 8 << 20
        // makes the result 8,388,608 bytes, which leaves a download to interrupt in the last case.
        serveAll(8 << 20);
        const auto before = count("DELETE");
        WordFlow flow(CloudConvert::Format::docx, flowServices());
        flow.document().choose(document);
        bool cancelled = false;
        // Cancels from inside the signal, at the very moment the stage is reached. The flag is set
        // before cancel() so that a stage change caused by the cancellation does not cancel a
        // second time.
        QObject::connect(&flow, &WordFlow::stageChanged, &flow, [&] {
            if (!cancelled && flow.stage() && flow.stage()->kind == c.cancelAt) {
                cancelled = true;
                flow.cancel();
            }
        });
        flow.startConversion(document);
        waitFor([&] { return cancelled; });
        EXPECT_EQ(flow.step(), WordFlow::Confirm) << "back at once";
        // With 0 deletes expected, the first half holds from the start. The second half makes the
        // wait last until the executor has nothing left to run, so a stray DELETE or a late error
        // gets its chance to appear.
        waitFor([&] { return count("DELETE") - before == c.deletes && concurrency::MainExecutor::shared().runUntilIdle() == 0; });
        EXPECT_FALSE(flow.hasError()) << "a cancellation shows nothing";
        EXPECT_FALSE(flow.ready());
        EXPECT_TRUE(noted.empty());
    }
}

TEST_F(WordFlowTest, AFailedPollDeletesTheJobAndShowsTheText)
{
    fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", 200}, {"body", "{\"id\":\"job7\"}"}}}),
                                route("GET", "/v1/convert/job7",
                                      {{{"status", 200},
                                        {"body", "{\"status\":\"failed\",\"progress\":0,\"page\":0,\"pages\":0,\"error\":\"bad font\"}"}}}),
                                route("DELETE", "/v1/convert/job7", {{{"status", 204}}})}));
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    flow.document().choose(document);
    flow.startConversion(document);
    // Waits for both, since the error text and the DELETE need not arrive in a fixed order.
    waitFor([&] { return flow.hasError() && count("DELETE") == 1; });
    // The shown text is a fixed sentence followed by the service's own "error" value.
    EXPECT_EQ(flow.errorMessage(), "The server could not convert this file. bad font");
    EXPECT_EQ(flow.step(), WordFlow::Confirm) << "the document stays chosen";
}

// The flow is held by pointer so that it can be destroyed while the job is still being polled. The
// DELETE has to reach the service even though the flow that started the job is gone.
TEST_F(WordFlowTest, ClosingTheFlowMidConversionGivesTheJobUp)
{
    serveAll(8 << 20);
    const auto document = recordOf(addPdf("Report.pdf").filename().string());
    auto flow = std::make_unique<WordFlow>(CloudConvert::Format::docx, flowServices());
    flow->document().choose(document);
    bool polling = false;
    // Once polling is true, the handler no longer looks through flow. That matters for reset()
    // below, which empties the pointer before it destroys the object.
    QObject::connect(flow.get(), &WordFlow::stageChanged, flow.get(),
                     [&] { polling = polling || (flow->stage() && flow->stage()->kind == Stage::Kind::converting); });
    flow->startConversion(document);
    waitFor([&] { return polling; });
    flow.reset();
    waitFor([&] { return count("DELETE") == 1; });
}

TEST_F(WordFlowTest, TakesTheRoutersDocumentOnceWhileNothingIsChosen)
{
    const auto first = recordOf(addPdf("First.pdf").filename().string());
    const auto second = recordOf(addPdf("Second.pdf").filename().string());
    router.setFlowDocument(first);
    WordFlow flow(CloudConvert::Format::pptx, flowServices());
    // Loading the library is what picks up the router's document. Taking it also clears it in the
    // router, so a later load does not choose it again.
    wait(flow.document().loadLibrary());
    EXPECT_EQ(flow.document().chosen(), first);
    EXPECT_EQ(flow.step(), WordFlow::Confirm);
    EXPECT_FALSE(router.flowDocument());

    router.setFlowDocument(second);
    wait(flow.document().loadLibrary());
    EXPECT_EQ(flow.document().chosen(), first);
    EXPECT_EQ(router.flowDocument(), second) << "left alone while a document is chosen";
}

TEST_F(WordFlowTest, ConfirmTexts)
{
    const auto one = recordOf(addPdf("One.pdf").filename().string());
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    flow.document().choose(one);
    // The expected text is worked out from the record's own page count, with the singular for
    // exactly 1. The copy with 0 pages below covers the plural at zero.
    EXPECT_EQ(flow.pageCountText().toStdString(), one.pageCount == 1 ? "1 page" : std::to_string(one.pageCount) + " pages");
    auto zero = one;
    zero.pageCount = 0;
    flow.document().choose(zero);
    EXPECT_EQ(flow.pageCountText(), "0 pages");
    EXPECT_EQ(flow.convertTitle(), "Convert to Word");
    EXPECT_EQ(flow.terms().size(), 4);
    EXPECT_EQ(flow.terms()[1].toMap()["text"].toString(),
              "Your PDF is sent to the Quillo server, which rebuilds it as a Word file.");
}

}  // namespace
}  // namespace quillo::cloud

