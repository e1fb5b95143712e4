/*
 * Drives the document viewer's model through renaming, editor visits, hand-offs to other tools,
 * deletion, text extraction, the closing swipe and printing, with a real store and PDF engine
 * behind it. The main fixture builds a model whose callbacks append to lists, while a counter goes
 * up with each library reload, so a test acts on the model and then reads the title, the files on
 * disk and those records. PDFs have to be on disk before a model is made for them. Asynchronous
 * work is either awaited directly or driven by running the main executor until a condition holds.
 * Extracted text is compared with what command-line tools read from the same file, and the print
 * test sets up its own services around a CUPS queue.
 */
#include "quillo/library/viewer/DocumentViewerModel.h"

#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/record/RecordEvent.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace quillo::viewer {
namespace {

namespace fs = std::filesystem;
using quillo::test::runTool;

// Lower-case words of letters only, in order: what two readers of the same
// text can be compared on.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    // The added space closes the last word, so no extra push is needed after the loop. Digits and
    // punctuation act as separators and vanish: "Invoice number 4471" gives "invoice" and
    // "number". The casts matter because passing a negative char to these functions is undefined.
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            // Exchanging leaves the word empty for the next one, so a run of separators pushes
            // nothing.
            out.push_back(std::exchange(word, {}));
        }
    }
    return out;
}

// The viewer's model over a library of its own, with a real store, engine
// and router.
class DocumentViewerModelTest : public storage::test::LibraryTest {
protected:
    // The callbacks capture the fixture, so a model must not outlive the test that made it.
    // Passing false for withRouter gives the model a null router while the fixture's own router
    // stays around, which lets a test prove that it was left untouched.
    std::unique_ptr<DocumentViewerModel> make(const storage::StoredDocument& document, bool withRouter = true)
    {
        DocumentViewerModel::Services services{store,
                                               DocumentViewerModel::engineExtraction(engine),
                                               library,
                                               withRouter ? &router : nullptr,
                                               [this](const storage::StoredDocument& d) {
                                                   invalidated.push_back(d.relativePath);
                                               },
                                               [this](const fs::path& file) { shown.push_back(file); }};
        if (printer)
            services.printer = *printer;
        return std::make_unique<DocumentViewerModel>(document, std::nullopt, std::move(services));
    }
    // Writes the PDF first and then looks up its record, so the model starts from what the library
    // holds. This does not count as a reload: the rename test still expects 0 after it.
    storage::StoredDocument added(const std::string& relativePath, int pages = 1)
    {
        addPdf(relativePath, pages);
        return recordOf(relativePath);
    }
    // Runs main-thread work here until the condition holds, for at most 120 seconds. The assertion
    // returns only from this helper, so after a timeout the test is marked as failed but its body
    // carries on.
    void waitFor(const std::function<bool()>& condition)
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(condition, std::chrono::seconds(120)));
    }

    pdf::PDFEngine engine{[this](const std::string& n, const std::string& e) { return files.temporaryURL(n, e); }};
    // Goes up by one with each call of the library's callback. It is declared before the library
    // because that callback writes to it.
    int reloads = 0;
    library::DocumentLibrary library{store, [this](const std::vector<storage::StoredDocument>&) { ++reloads; }};
    // Must stay above the router, which is given its address: members are built in declaration
    // order and destroyed in reverse.
    concurrency::VirtualClock clock;
    navigation::ToolRouter router{[](const record::RecordEvent&) {}, &clock};
    std::optional<print::PrintServer> printer;
    std::vector<std::string> invalidated;
    std::vector<fs::path> shown;
};

TEST_F(DocumentViewerModelTest, RenamesOnlyToATrimmedNewNameAndReloadsAfterEveryAttempt)
{
    const auto viewer = make(added("Lease.pdf"));
    struct Case {
        const char* name;
        const char* typed;
        bool removeFileFirst;
        const char* title;
        int reloads;  // after this row
    };
    // The rows share one viewer, so each starts from the title the previous one left, and the
    // reload counts add up. The first three trim to nothing or to "Lease" and cost no reload;
    // "lease", "Rent 2024" and the failed "Elsewhere" then bring the count to 1, 2 and 3.
    const Case cases[] = {
        {"spaces and line breaks around the same name", "  Lease \n", false, "Lease", 0},
        {"spaces only", "   ", false, "Lease", 0},
        {"the same name", "Lease", false, "Lease", 0},
        {"another letter case is another name", "lease", false, "lease", 1},
        {"a new name, trimmed", "\tRent 2024  ", false, "Rent 2024", 2},
        {"a failed move keeps the title and still reloads", "Elsewhere", true, "Rent 2024", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the current file gone, the move has nothing to work on and must fail. By this row
        // the path is that of "Rent 2024.pdf", not the original name.
        if (c.removeFileFirst)
            fs::remove(viewer->documentFile());
        viewer->beginRename();
        EXPECT_TRUE(viewer->showsRename());
        EXPECT_EQ(viewer->name(), viewer->title()) << "the field starts with the current name";
        viewer->setName(QString::fromUtf8(c.typed));
        // The field closes before the commit, so the typed name has to survive the closing.
        viewer->setShowsRename(false);
        wait(viewer->commitRename());
        EXPECT_EQ(viewer->title().toStdString(), c.title);
        EXPECT_EQ(reloads, c.reloads);
    }
    // The failed attempt leaves path and URL at the last name that worked, even though that file
    // no longer exists.
    EXPECT_FALSE(fs::exists(documents() / "Elsewhere.pdf"));
    EXPECT_EQ(viewer->documentFile(), documents() / "Rent 2024.pdf");
    EXPECT_TRUE(viewer->documentUrl().toLocalFile().endsWith(QStringLiteral("/Rent 2024.pdf")));
}

TEST_F(DocumentViewerModelTest, EachEditorVisitRaisesTheRevisionOnce)
{
    const auto viewer = make(added("Notes.pdf"));
    QSignalSpy revisions(viewer.get(), &DocumentViewerModel::revisionChanged);
    EXPECT_EQ(viewer->revision(), 0) << "showing the viewer raises nothing";
    // The revision goes up on leaving the editor, not on entering: the first visit reads 0 and
    // then 1, the second 1 and then 2.
    for (int visit = 1; visit <= 2; ++visit) {
        viewer->openEditor();
        EXPECT_TRUE(viewer->isEditing());
        EXPECT_EQ(viewer->revision(), visit - 1) << "opening the editor raises nothing";
        viewer->setEditing(false);
        EXPECT_EQ(viewer->revision(), visit);
    }
    // Closing an editor that is already closed is no visit, so the signal count stays at 2.
    viewer->setEditing(false);
    EXPECT_EQ(revisions.count(), 2);

    // A rename inside the editor replaces the record.
    auto renamed = viewer->document();
    // Only this copy of the record is changed and no file is moved, so the new title can come only
    // from the row passed in.
    renamed.relativePath = "Notes 2.pdf";
    renamed.name = "Notes 2";
    viewer->editorChangedDocument(kit::documentRow(renamed));
    EXPECT_EQ(viewer->title(), QStringLiteral("Notes 2"));
}

TEST_F(DocumentViewerModelTest, TheMoreSheetHandsTheDocumentToItsFlowDocumentFirst)
{
    const auto document = added("Form.pdf");
    const auto viewer = make(document);
    // The comparison covers order as well as content, so moving an entry in the sheet fails here.
    EXPECT_EQ(viewer->moreActions(), (QStringList{"extractPages", "reorder", "toWord", "translate", "fillForm",
                                                  "wifi", "print", "compress", "protect", "delete"}));
    std::vector<std::string> order;
    QObject::connect(&router, &navigation::ToolRouter::flowDocumentChanged, [&] { order.push_back("document"); });
    QObject::connect(&router, &navigation::ToolRouter::flowChanged, [&] { order.push_back("flow"); });
    struct Case {
        const char* action;
        const char* flow;
    };
    // Action and flow names mostly match, but "extractPages" leads to "split" and "protect" to
    // "password".
    for (const Case c : {Case{"extractPages", "split"}, Case{"reorder", "reorder"}, Case{"toWord", "toWord"},
                         Case{"translate", "translate"}, Case{"fillForm", "fillForm"}, Case{"compress", "compress"},
                         Case{"protect", "password"}}) {
        SCOPED_TRACE(c.action);
        // Both are cleared so that a row cannot pass on what the previous one left. The record of
        // signals is emptied last, since these resets may emit signals themselves.
        router.setFlow(std::nullopt);
        router.setFlowDocument(std::nullopt);
        order.clear();
        viewer->handle(QString::fromLatin1(c.action));
        EXPECT_EQ(router.flowName().toStdString(), c.flow);
        ASSERT_TRUE(router.flowDocument());
        EXPECT_EQ(*router.flowDocument(), document);
        // Whoever reacts to the flow change must already find the document in place; the other
        // order would open a flow without one or with an old one.
        EXPECT_EQ(order, (std::vector<std::string>{"document", "flow"}));
    }

    // Network sharing is not a flow: it has its own switch and takes a list of documents, here
    // just this one.
    viewer->handle(QStringLiteral("wifi"));
    EXPECT_TRUE(router.showsNetworkShare());
    EXPECT_EQ(router.networkShareDocuments(), std::vector<storage::StoredDocument>{document});

    // Never offered here, and unknown: nothing.
    router.setFlow(std::nullopt);
    // "Delete" with a capital is ignored too, so action names are matched by exact case.
    for (const char* ignored : {"preview", "allPages", "searchable", "Delete", "bogus"})
        viewer->handle(QString::fromLatin1(ignored));
    EXPECT_EQ(router.flowName(), QString());
    EXPECT_FALSE(viewer->confirmsDelete());
}

TEST_F(DocumentViewerModelTest, WithoutARouterOnlyTheHandOffsDoNothing)
{
    const auto viewer = make(added("Alone.pdf", 2), false);
    // These three calls need the router and must return quietly when it is null.
    viewer->handle(QStringLiteral("toWord"));
    viewer->handle(QStringLiteral("wifi"));
    viewer->shareOnWiFi();
    EXPECT_EQ(router.flowName(), QString());
    EXPECT_FALSE(router.showsNetworkShare());

    viewer->share();
    EXPECT_EQ(shown, std::vector<fs::path>{documents() / "Alone.pdf"}) << "Share shows the file in its folder";
    wait(viewer->runExtraction());
    EXPECT_TRUE(viewer->hasExtractedText());
    // Asking the question is the model's own state, so it works without a router.
    viewer->handle(QStringLiteral("delete"));
    EXPECT_TRUE(viewer->confirmsDelete());
}

TEST_F(DocumentViewerModelTest, DeleteAsksOnceAndCancelRemovesNothing)
{
    const auto viewer = make(added("Keep.pdf"));
    QSignalSpy dismissed(viewer.get(), &DocumentViewerModel::dismissRequested);
    const auto before = snapshot();

    viewer->handle(QStringLiteral("delete"));
    EXPECT_TRUE(viewer->confirmsDelete()) << "the question is asked";
    EXPECT_EQ(snapshot(), before) << "nothing is removed before the answer";
    viewer->setConfirmsDelete(false);  // Cancel
    // An answer counts only while the question is open. Running the executor until idle afterwards
    // gives any deletion started by mistake the chance to show up in the snapshot.
    viewer->confirmDelete();           // a late tap on a closed question
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dismissed.count(), 0);

    viewer->handle(QStringLiteral("delete"));
    viewer->confirmDelete();
    // The request to close comes last, so once it has arrived the file, the reload count and the
    // dropped thumbnails can be checked without more waiting.
    waitFor([&] { return dismissed.count() == 1; });
    EXPECT_FALSE(fs::exists(documents() / "Keep.pdf"));
    EXPECT_EQ(reloads, 1) << "the library was reloaded before the viewer closed";
    EXPECT_EQ(invalidated, std::vector<std::string>{"Keep.pdf"}) << "its thumbnails are dropped too";
    ASSERT_EQ(sidecars.discards().size(), 1u);
    EXPECT_TRUE(library.documents().empty());
}

TEST_F(DocumentViewerModelTest, ExtractsOneAtATimeAndShowsWhyAFailedOneFailed)
{
    const fs::path text = documents() / "Letter.pdf";
    quillo::test::pdf::writeTextPDF(text, std::vector<std::string>{"Dear neighbour, the fence is ours.", "Kind regards, Ada"});
    const auto viewer = make(recordOf("Letter.pdf"));
    QSignalSpy busy(viewer.get(), &DocumentViewerModel::isExtractingChanged);
    QSignalSpy results(viewer.get(), &DocumentViewerModel::extractedTextChanged);
    // The second call comes while the first extraction is still under way and must be dropped, not
    // queued.
    viewer->extractText();
    viewer->extractText();
    concurrency::MainExecutor::shared().runUntilIdle();
    // Both conditions are needed, because the result and the end of the busy state are signalled
    // separately. The idle run after it would bring out a second extraction before the signals are
    // counted.
    waitFor([&] { return results.count() >= 1 && !viewer->isExtracting(); });
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(busy.count(), 2) << "one extraction: on, then off";
    EXPECT_EQ(results.count(), 1);
    // The dash sends the text to standard output. Comparing words only keeps differences in line
    // breaks and spacing from mattering.
    const auto reference = runTool({"pdftotext", text.string(), "-"});
    ASSERT_EQ(reference.exitCode, 0);
    EXPECT_EQ(words(viewer->extractedText().toStdString()), words(reference.output));
    EXPECT_TRUE(viewer->extractionError().isEmpty());

    // Each result is new, even the same text.
    const QString firstId = viewer->extractedTextId();
    wait(viewer->runExtraction());
    EXPECT_NE(viewer->extractedTextId(), firstId);
    viewer->dismissExtractedText();
    EXPECT_FALSE(viewer->hasExtractedText());

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    // The locked file is a copy of the letter that was read successfully above, so encryption is
    // the only thing that can stop it.
    const Case failures[] = {
        {"not a PDF", [](const fs::path& f) { quillo::test::pdf::writeBytes(f, std::string("just some words\n")); }},
        {"locked", [&](const fs::path& f) { quillo::test::pdf::writeEncryptedCopy(text, f, "secret", "owner"); }},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        const fs::path file = documents() / (std::string(c.name) + ".pdf");
        c.write(file);
        const auto failing = make(recordOf(file.filename().string()));
        wait(failing->runExtraction());
        // A failure is also a result to show: it counts as extracted text, but with an empty text
        // and a filled error.
        ASSERT_TRUE(failing->hasExtractedText());
        EXPECT_TRUE(failing->extractedText().isEmpty());
        EXPECT_FALSE(failing->extractionError().isEmpty()) << "a failure is not a file without words";
    }
}

TEST_F(DocumentViewerModelTest, AScanIsReadAsTesseractReadsIt)
{
    namespace vision = quillo::test::vision;
    const auto picture = vision::textImage(1200, 300, {{"Invoice number 4471", {40, 60}}, {"Paid in full", {40, 170}}},
                                           vision::kLatinFamily, 64);
    const fs::path scan = documents() / "Scan.pdf";
    // The picture and its place on the page are both four times as wide as high, 1200 by 300 and
    // 432 by 108, so the letters are not distorted.
    vision::writeScanPDF(scan, {{picture, {432, 108}, 0}});
    const auto viewer = make(recordOf("Scan.pdf"));
    wait(viewer->runExtraction());
    ASSERT_TRUE(viewer->extractionError().isEmpty()) << viewer->extractionError().toStdString();

    const fs::path png = home() / "scan-page";
    // With -singlefile the tool adds ".png" to the given name but no page number, which is why the
    // extension is appended only in the next command.
    ASSERT_EQ(runTool({"pdftoppm", "-r", "300", "-png", "-singlefile", scan.string(), png.string()}).exitCode, 0);
    const auto reference = runTool({"tesseract", png.string() + ".png", "-", "-l", "eng"});
    ASSERT_EQ(reference.exitCode, 0);
    EXPECT_EQ(words(viewer->extractedText().toStdString()), words(reference.output));
    // The fixed list keeps two equally empty or equally wrong readings from passing. The number
    // 4471 is absent because only letters are kept.
    EXPECT_EQ(words(viewer->extractedText().toStdString()),
              (std::vector<std::string>{"invoice", "number", "paid", "in", "full"}));
}

TEST(DocumentViewerEdgeSwipeTest, OnlyALongMostlySidewaysDragTowardsTheTrailingSideCloses)
{
    struct Case {
        const char* name;
        double width;
        double height;
        bool closes;
    };
    // The drag must go more than 60 to the right and further sideways than up or down. So 61 with
    // 60 up closes, while exactly 60, or 80 with 80 up, does not. The sign of the height does not
    // matter, but a negative width never closes.
    const Case cases[] = {
        {"61 right, 10 down", 61, 10, true},
        {"exactly 60 right", 60, 0, false},
        {"80 right, 90 down", 80, 90, false},
        {"80 right, 80 up: not more sideways", 80, -80, false},
        {"200 left", -200, 0, false},
        {"61 right, 60 up", 61, -60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentViewerModel::edgeSwipeDismisses(c.width, c.height), c.closes);
    }
}

using DocumentViewerPrintTest = quillo::test::CupsPdfQueueTest;

TEST_F(DocumentViewerPrintTest, PrintSpoolsTheDocumentAsJobQuillo)
{
    // This test runs on the print queue's fixture, so it builds the store, engine and library
    // itself, each after the objects it is given.
    const storage::FileStore files = storage::FileStore::fromEnvironment();
    storage::QpdfPageCounter pages;
    storage::NoEditSidecars edits;
    storage::DocumentStore store(files, pages, edits);
    pdf::PDFEngine engine([&](const std::string& n, const std::string& e) { return files.temporaryURL(n, e); });
    library::DocumentLibrary library(store);
    fs::create_directories(files.documentsURL());
    quillo::test::pdf::writeTextPDF(files.documentsURL() / "Rent letter.pdf", std::vector<std::string>{"Dear landlord"});
    storage::StoredDocument document;
    // Keeps the last document listed, which is the letter when it is the only one in the folder.
    for (const auto& each : concurrency::syncWait(store.documents("")))
        document = each;
    // There is no router and both callbacks are empty, so printing must work with just the store,
    // the library and the print server at the queue's address.
    DocumentViewerModel viewer(document, std::nullopt,
                               {store, DocumentViewerModel::engineExtraction(engine), library, nullptr, {}, {},
                                print::PrintServer(s_queue->address())});
    viewer.handle(QStringLiteral("print"));
    const auto job = s_queue->waitForAnyJob();
    // Stops here if no job arrives, since the lines below dereference it.
    ASSERT_TRUE(job);
    EXPECT_NE(s_queue->jobRecord(*job).find("Quillo"), std::string::npos);
    const auto output = s_queue->waitForOutput(*job);
    ASSERT_TRUE(output);
    // Checks that what came out of the queue is a well-formed PDF; its text is not compared with
    // the letter.
    const auto check = runTool({"qpdf", "--check", output->string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

}  // namespace
}  // namespace quillo::viewer
