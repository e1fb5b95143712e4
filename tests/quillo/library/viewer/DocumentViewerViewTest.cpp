/*
 * Tests the PDF reader and the viewer screen around it by running real QML over PDFs written for
 * each test. One fixture renders a page to an image and measures its difference from what pdftoppm
 * draws. The other opens a stored document through a model, puts the screen in a real window, and
 * acts through mouse clicks and direct model calls, then checks the items on screen, the files on
 * disk and the library's list. Loading, renaming and extraction finish later than the call that
 * starts them, so these tests poll with waitUntil(), which also keeps the event loops running.
 */
#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/viewer/DocumentViewerModel.h"
#include "quillo/library/viewer/reader/PdfReaderState.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/library/viewer/ReaderTestSupport.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Executor.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cctype>
#include <fstream>
#include <regex>

namespace quillo::viewer {
namespace {

namespace fs = std::filesystem;
using design::test::findVisibleItem;
using design::test::itemsBelow;
using quillo::test::runTool;
using test::pagesDrawn;

QString fileUrl(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(); }

// `compare -metric MAE` of two pictures, normalised to 0..1.
double meanAbsoluteError(const fs::path& a, const fs::path& b)
{
    // The exit code is not looked at, because compare also returns non-zero for pictures that
    // merely differ. The result is printed as an absolute figure followed by the normalised one in
    // brackets, and the pattern picks the bracketed one. Output without it records a failure and
    // yields 1, the largest error, so a caller's upper limit fails too.
    const auto result = runTool({"compare", "-metric", "MAE", a.string(), b.string(), "null:"});
    std::smatch match;
    static const std::regex normalised(R"(\(([0-9.eE+-]+)\))");
    if (!std::regex_search(result.output, match, normalised)) {
        ADD_FAILURE() << "compare said: " << result.output;
        return 1;
    }
    return std::stod(match[1].str());
}

// Splits text into lower-case runs of letters and digits, so that two extractions compare equal
// whatever their line breaks, spacing or punctuation. "Chapter 1 of" gives chapter, 1, of.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    // The added space ends the last word; without it, text that stops on a letter or digit would
    // lose that word.
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!word.empty())
            out.push_back(std::exchange(word, {}));
    }
    return out;
}

class ReaderPixelsTest : public quillo::test::HomeTest {
protected:
    design::test::QmlHarness harness;
};

// The reader draws what pdftoppm draws at the same scale, an upright and a
// turned page alike.
TEST_F(ReaderPixelsTest, PagesMatchPdftoppmAtTheSameScale)
{
    namespace fixtures = quillo::test::pdf;
    // The quarter turn swaps the sides of the 612 by 792 page, so it shows 792 points wide.
    struct Case {
        const char* name;
        int rotation;
        double shownWidth;  // points, as the page shows
    };
    for (const Case c : {Case{"upright", 0, 612}, Case{"turned a quarter", 90, 792}}) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = home() / (std::string(c.name) + ".pdf");
        fixtures::writeTextPDF(pdf, {fixtures::FixturePage("Quarterly report: revenue rose by nine percent.",
                                                           {612, 792}, c.rotation)});
        const int width = 396;
        // Pixels per point when the page fills the view: 396 / 612 is about 0.647 for the upright
        // page and 396 / 792 is 0.5 for the turned one. At 72 points to the inch, pdftoppm is
        // therefore asked for about 46.6 and exactly 36 dots per inch.
        const double scale = width / c.shownWidth;
        const QImage frame = harness.render(
            QStringLiteral("import Quillo.Reader\nPdfReaderView { url: \"%1\" }").arg(fileUrl(pdf)), width, 900,
            QStringLiteral("light"), pagesDrawn);
        ASSERT_FALSE(frame.isNull());
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

        const fs::path reference = home() / (std::string(c.name) + "-reference");
        // With -singlefile the output is the given name plus ".png", without a page number, which
        // is the name read back below.
        ASSERT_EQ(runTool({"pdftoppm", "-r", std::to_string(72 * scale), "-png", "-singlefile", pdf.string(),
                           reference.string()})
                      .exitCode,
                  0);
        const QImage expected(QString::fromStdString(reference.string() + ".png"));
        ASSERT_FALSE(expected.isNull());
        // The page sits 7 points below the top, as wide as the view.
        const QImage page = frame.copy(0, 7, expected.width(), expected.height());
        const fs::path shown = home() / (std::string(c.name) + "-shown.png");
        ASSERT_TRUE(page.save(QString::fromStdString(shown.string())));
        // The limit is an average over the whole picture: it leaves room for small differences in
        // edge smoothing, while a shifted or wrongly scaled page adds to the error.
        EXPECT_LT(meanAbsoluteError(shown, reference.string() + ".png"), 0.02);
    }
}

// The viewer screen in a phone-sized window over a library of its own.
class DocumentViewerViewTest : public storage::test::LibraryTest {
protected:
    // The screen goes before the model because it holds a plain pointer to it. Warnings are taken
    // only after both are gone, so those raised during teardown count as well.
    ~DocumentViewerViewTest() override
    {
        screen.reset();
        model.reset();
        QStringList warnings = harness.takeWarnings();
        // The empty check matters: every string contains the empty string, so without it a test
        // that tolerates nothing would have all its warnings dropped.
        warnings.removeIf([&](const QString& line) { return !tolerated.isEmpty() && line.contains(tolerated); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }


    // Shows the document in the window, starting at openingPage, which counts from zero. A test
    // that calls this more than once must reset the screen first, since the old model is destroyed
    // here while an old screen would still point to it.
    void open(const storage::StoredDocument& document, std::optional<int> openingPage = std::nullopt)
    {
        storage::ui::registerThumbnailProvider(harness.engine(), thumbnails);
        model = std::make_unique<DocumentViewerModel>(
            document, openingPage,
            DocumentViewerModel::Services{store, DocumentViewerModel::engineExtraction(engine), library});
        window.resize(393, 852);
        QQmlComponent component(&harness.engine());
        component.setData("import Quillo.Viewer\nDocumentViewerScreen { width: 393; height: 852 }\n",
                          QUrl(QStringLiteral("qrc:/viewer-test.qml")));
        // The model is passed as an initial property so that it is in place before the screen's
        // bindings are first evaluated. If creation fails the pointer stays null and the assertion
        // prints the component's errors.
        screen.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}})));
        ASSERT_TRUE(screen) << component.errorString().toStdString();
        // The signal is named by string because the screen is known here only as a QQuickItem,
        // which has no such C++ member. A new spy for each opening starts the count at zero.
        closed = std::make_unique<QSignalSpy>(screen.get(), SIGNAL(closed()));
        // This sets only the visual parent; the unique_ptr still owns the screen.
        screen->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Null when no visible item has the name, so a hidden item and a missing one look the same to
    // the tests.
    QQuickItem* item(const char* name) { return findVisibleItem(screen.get(), QString::fromLatin1(name)); }
    // Looked up afresh on each call, and null while no reader is visible, as in the unreadable
    // state; conditions that may run that early test it first.
    PdfReaderState* readerState()
    {
        QQuickItem* reader = findVisibleItem(screen.get(), QStringLiteral("pdfReader"));
        return reader ? reader->property("readerState").value<PdfReaderState*>() : nullptr;
    }
    // Polls until the condition holds, or returns false after two minutes. Each round runs the
    // main executor's queued work and then Qt's events, since results may arrive through either,
    // and the short sleep gives worker threads time. A condition that already holds returns
    // without running any events.
    bool waitUntil(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(std::chrono::minutes(2));
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            concurrency::MainExecutor::shared().runUntilIdle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }
    // Sends a real mouse click to the item's centre, so it goes through the window's own hit
    // testing. The point is worked out once, so an item that is still moving should be waited for
    // before the click.
    void click(const char* name)
    {
        QQuickItem* found = item(name);
        ASSERT_TRUE(found) << name;
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // First, so that the application exists before any Qt member.
    design::test::QmlHarness harness;
    // Members are built in the order written: the engine must come before the thumbnail store that
    // takes it, and its callback uses the inherited files object.
    pdf::PDFEngine engine{[this](const std::string& n, const std::string& e) { return files.temporaryURL(n, e); }};
    storage::ThumbnailStore thumbnails{files, engine};  // outlives the QML engine's use of it
    library::DocumentLibrary library{store};
    std::unique_ptr<DocumentViewerModel> model;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> screen;
    std::unique_ptr<QSignalSpy> closed;
    // A warning the test expects.
    QString tolerated;
};

TEST_F(DocumentViewerViewTest, OpensAtPageThreeRenamesExtractsAndDeletes)
{
    std::vector<std::string> texts;
    for (int page = 1; page <= 5; ++page)
        texts.push_back("Chapter " + std::to_string(page) + " of the tenancy handbook.");
    quillo::test::pdf::writeTextPDF(documents() / "Handbook.pdf", texts);
    open(recordOf("Handbook.pdf"), 2);

    ASSERT_TRUE(waitUntil([&] { return readerState() && readerState()->hasDocument() && pagesDrawn(*screen); }));
    EXPECT_FALSE(item("viewerUnreadable"));
    auto* pages = qobject_cast<QQuickItem*>(findVisibleItem(screen.get(), QStringLiteral("readerPages")));
    ASSERT_TRUE(pages);
    EXPECT_TRUE(waitUntil([&] {
        // Stays -1 if the call fails, so a failed call cannot pass for a page.
        int top = -1;
        // The point is given in content coordinates, hence the added contentY. Eight points down
        // lies just past the 7-point gap above a page.
        QMetaObject::invokeMethod(pages, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, pages->width() / 2),
                                  Q_ARG(qreal, pages->property("contentY").toReal() + 8));
        return top == 2;
    })) << "the third page is at the top";
    EXPECT_TRUE(readerState()->hasJumped());

    // Rename through the title and its alert.
    click("viewerTitle");
    ASSERT_TRUE(model->showsRename());
    EXPECT_EQ(model->name(), QStringLiteral("Handbook"));
    QObject* alert = screen->findChild<QObject*>(QStringLiteral("renameAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->property("visible").toBool());
    // The outer spaces are deliberate: the file and the listed name are expected without them.
    model->setName(QStringLiteral(" Tenancy handbook "));
    QMetaObject::invokeMethod(alert, "accept");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(documents() / "Tenancy handbook.pdf"); }));
    EXPECT_FALSE(fs::exists(documents() / "Handbook.pdf"));
    // The library may catch up after the file has moved, so it is waited for separately; the size
    // is tested first so that front() is not called on an empty list.
    ASSERT_TRUE(waitUntil([&] {
        return library.documents().size() == 1 && library.documents().front().name == "Tenancy handbook";
    })) << "the library lists it under its new name";
    EXPECT_EQ(item("viewerTitleText")->property("text").toString(), QStringLiteral("Tenancy handbook"));
    ASSERT_TRUE(waitUntil([&] { return readerState()->hasDocument() && pagesDrawn(*screen); }))
        << "the reader follows the file to its new name";

    // The text, as pdftotext reads it.
    click("viewerExtract");
    ASSERT_TRUE(waitUntil([&] { return item("extractedTextBody") != nullptr; }));
    const auto reference = runTool({"pdftotext", (documents() / "Tenancy handbook.pdf").string(), "-"});
    EXPECT_EQ(words(item("extractedTextBody")->property("text").toString().toStdString()), words(reference.output));
    click("extractedTextDone");
    EXPECT_FALSE(model->hasExtractedText());

    // Delete from the more-sheet: asked once, then gone and closed.
    click("viewerMore");
    ASSERT_TRUE(waitUntil([&] { return item("tile-delete") != nullptr; }));
    item("documentMoreSheet")->setProperty("expanded", true);  // the large height shows every tile
    // Wait for the sheet to reach its full height, as click() aims at where the tile is at that
    // moment.
    ASSERT_TRUE(waitUntil([&] { return item("moreSheetPanel")->height() == 852 - 12; }));
    click("tile-delete");
    EXPECT_TRUE(model->confirmsDelete());
    EXPECT_TRUE(fs::exists(documents() / "Tenancy handbook.pdf")) << "nothing goes before the answer";
    EXPECT_FALSE(item("documentMoreSheet")) << "the sheet closed after the tap";
    // The answer is given to the model directly, not through a button.
    model->confirmDelete();
    ASSERT_TRUE(waitUntil([&] { return closed->count() == 1; }));
    EXPECT_FALSE(fs::exists(documents() / "Tenancy handbook.pdf"));
    EXPECT_TRUE(library.documents().empty());
}

TEST_F(DocumentViewerViewTest, BadFilesShowTheUnreadableStateWithBothBarsWorking)
{
    namespace fixtures = quillo::test::pdf;
    const fs::path good = documents() / "Good.pdf";
    fixtures::writeTextPDF(good, std::vector<std::string>{"A perfectly good page."});
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        bool deletedWhileShown;
    };
    const Case cases[] = {
        {"not a PDF", [](const fs::path& f) { fixtures::writeBytes(f, std::string("<html>not a pdf</html>\n")); }, false},
        {"truncated", [&](const fs::path& f) {
             // Keeps the first third of a good file: the header survives, but the cross-reference
             // data at the end is lost.
             const std::string whole = [&] {
                 std::ifstream in(good, std::ios::binary);
                 return std::string(std::istreambuf_iterator<char>(in), {});
             }();
             fixtures::writeBytes(f, whole.substr(0, whole.size() / 3));
         }, false},
        {"encrypted", [&](const fs::path& f) { fixtures::writeEncryptedCopy(good, f, "secret", "owner"); }, false},
        {"deleted while shown", [&](const fs::path& f) { fs::copy_file(good, f); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = documents() / (std::string(c.name) + ".pdf");
        c.write(file);
        open(recordOf(file.filename().string()));
        if (c.deletedWhileShown) {
            // The page must be drawn before the file is removed, otherwise this would only test
            // opening a missing file.
            ASSERT_TRUE(waitUntil([&] { return readerState() && readerState()->hasDocument() && pagesDrawn(*screen); }));
            fs::remove(file);
        }
        // Taken after the removal above, so that the test's own deletion does not show up as a
        // difference at the end.
        const auto before = snapshot();
        ASSERT_TRUE(waitUntil([&] { return item("viewerUnreadable") != nullptr; }));
        EXPECT_EQ(item("unavailableTitle")->property("text").toString(), QStringLiteral("Can't open this document"));

        // Both bars still work.
        click("viewerExtract");
        // This turns true for a failed extraction too; the empty text and the error message tell
        // it apart from a success.
        ASSERT_TRUE(waitUntil([&] { return model->hasExtractedText(); }));
        EXPECT_TRUE(model->extractedText().isEmpty());
        EXPECT_FALSE(model->extractionError().isEmpty());
        click("extractedTextDone");
        click("viewerMore");
        EXPECT_TRUE(waitUntil([&] { return item("tile-print") != nullptr; }));
        click("moreSheetClose");
        EXPECT_FALSE(model->showsMore());
        click("viewerEdit");
        EXPECT_TRUE(model->isEditing());
        click("editorBack");
        EXPECT_EQ(model->revision(), 1);
        click("viewerBack");
        EXPECT_EQ(closed->count(), 1);
        EXPECT_EQ(snapshot(), before) << "nothing written";
        // Destroys the screen before the next open() replaces the model it points to.
        screen.reset();
    }
}

}  // namespace
}  // namespace quillo::viewer
