/*
 * Drives document thumbnails from the QML item in a window down to the provider and the source
 * strings. The fixture brings up the QML engine, a home folder and the thumbnail store, then
 * registers the provider before a test creates its first item. Pictures load on pool threads and
 * are answered through this thread's event loop, so tests wait by pumping events until a condition
 * holds. When a fixture test ends, a QML warning that was not announced fails it.
 */
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include "quillo/pdf/engine/PDFEngine.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/ExecutorGate.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::storage::ui {
namespace {

namespace fs = std::filesystem;

// Runs the event loop of the calling thread until done() is true and returns false after 30
// seconds. A condition that already holds returns at once, without handling a single event.
bool processUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so without this pause the wait
        // would spin at full load.
        QThread::msleep(5);
    }
    return true;
}

// Member order matters here: each initializer uses members declared above it, and destruction runs
// the other way round. The window goes first, then the store, which waits for its queued loads
// while the PDF engine and the files still exist.
class DocumentThumbnailTest : public ::testing::Test {
protected:
    DocumentThumbnailTest()
    {
        fs::create_directories(files.documentsURL());
        registerThumbnailProvider(engine, store);
    }
    ~DocumentThumbnailTest() override
    {
        QStringList warnings = harness.takeWarnings();
        // Drops each warning that contains an announced text. An announced warning that never
        // comes is not reported.
        for (const QString& expected : expectedWarnings)
            warnings.removeIf([&](const QString& w) { return w.contains(expected); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Creates a DocumentThumbnail from inline QML and places it in the window. On a QML error it
    // records each message as a failure and returns null, so callers assert the result before
    // using it.
    std::unique_ptr<QQuickItem> thumbnail(const QString& relativePath, const QString& size)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Quillo.Storage\n"
                                         "DocumentThumbnail { width: 120; height: 160; cornerRadius: 10 }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/sample.qml")));
        // Initial properties are set before creation completes, so the item starts out with its
        // path and size instead of changing to them later.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("relativePath"), relativePath}, {QStringLiteral("size"), size}}));
        if (!object) {
            for (const auto& error : component.errors())
                ADD_FAILURE() << error.toString().toStdString();
            return nullptr;
        }
        auto item = std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object.release()));
        // This is the visual parent only; the returned pointer still owns the item.
        item->setParentItem(window.contentItem());
        return item;
    }

    // First, so that the application exists before any Qt member.
    design::test::QmlHarness harness;
    QQmlEngine& engine = harness.engine();
    QStringList expectedWarnings;  // warnings a test provokes on purpose
    // Stands before files, whose initializer reads the environment.
    quillo::test::TestHome home;
    FileStore files = FileStore::fromEnvironment();
    // Called when the engine needs a temporary file, so files has to outlive the engine; it is
    // declared before it for that reason.
    pdf::PDFEngine pdfEngine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    ThumbnailStore store{files, pdfEngine};
    QQuickWindow window;
};

TEST_F(DocumentThumbnailTest, ShowsTheDocumentsPictureOnceLoaded)
{
    fs::create_directories(files.documentsURL() / "Work");
    // The subfolder, the blanks and the umlaut check that a path reaches the store unchanged.
    quillo::test::pdf::writeTextPDF(files.documentsURL() / "Work" / "Tax return ü.pdf", {"Tax return"});
    auto item = thumbnail(QStringLiteral("Work/Tax return ü.pdf"), QStringLiteral("grid"));
    ASSERT_TRUE(item);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(processUntil([&] { return item->property("hasImage").toBool(); }));
    auto* picture = item->findChild<QQuickItem*>(QStringLiteral("picture"));
    ASSERT_TRUE(picture);
    // A letter page measures 612 by 792 points: at a height of 460 the width comes to 355.45,
    // which is expected as 356.
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(356, 460)) << "the grid picture of a letter page";
    // The symbol fades out over 0.18 s.
    auto* symbol = item->findChild<QQuickItem*>(QStringLiteral("placeholderSymbol"));
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(processUntil([&] { return symbol->opacity() == 0.0; }));
}

// A missing file and a path out of the library are answered with an image that counts as ready,
// yet hasImage stays false and the symbol stays visible.
TEST_F(DocumentThumbnailTest, KeepsThePlaceholderForADocumentWithoutAPicture)
{
    for (const char* path : {"missing.pdf", "../escape.pdf", ""}) {
        SCOPED_TRACE(path);
        auto item = thumbnail(QString::fromUtf8(path), QStringLiteral("list"));
        ASSERT_TRUE(item);
        auto* picture = item->findChild<QQuickItem*>(QStringLiteral("picture"));
        ASSERT_TRUE(picture);
        // The empty path has no source, so its image never becomes ready and there is nothing to
        // wait for.
        if (*path) {
            // Answered, without an error for Qt to log.
            ASSERT_TRUE(processUntil([&] { return picture->property("status").toInt() == 1; }));  // Image.Ready
        }
        EXPECT_FALSE(item->property("hasImage").toBool());
        auto* symbol = item->findChild<QQuickItem*>(QStringLiteral("placeholderSymbol"));
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->opacity(), 1.0);
        EXPECT_EQ(symbol->property("size").toReal(), 16.0) << "the list size's symbol";
    }
}

// A picture asked for while every thread of the pool is busy waits in the
// pool's queue: a store let go meanwhile (a screen test's own, at the end of
// its test) waits for that load instead of the load reading it later.
TEST_F(DocumentThumbnailTest, AStoreLetGoWaitsForTheLoadsItWasAskedFor)
{
    quillo::test::pdf::writeTextPDF(files.documentsURL() / "Letter.pdf", {"Letter"});
    // A store apart from the fixture's, so that the test can destroy it midway. The provider
    // refers to it and is not asked again afterwards.
    auto own = std::make_unique<ThumbnailStore>(files, pdfEngine);
    ThumbnailProvider provider(*own);
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    {
        // Holds the pool's threads for this block, so both requests below are still queued when
        // the store is let go.
        quillo::test::ExecutorGate busy(concurrency::ThreadPool::shared(),
                                        quillo::test::ExecutorGate::threadsOfSharedPool());
        for (const char* path : {"Letter.pdf", "missing.pdf"})
            responses.emplace_back(provider.requestImageResponse(
                QStringLiteral("list/") + QString::fromLatin1(QByteArray(path).toHex()), {}));
        // The reset must not come back before the gate gives the threads free.
        EXPECT_TRUE(busy.waitsForRelease([&] { own.reset(); }))
            << "the store went while a load it was asked for was still queued";
    }
    // Both answer (queued to this thread): the letter's picture, and one
    // clear pixel for the missing file.
    int finished = 0;
    // Connecting this late misses nothing: no events are handled between the requests and the wait
    // below.
    for (const auto& response : responses)
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { ++finished; });
    ASSERT_TRUE(processUntil([&] { return finished == 2; }));
    std::vector<bool> pictures;
    for (const auto& response : responses) {
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        EXPECT_TRUE(response->errorString().isEmpty());
        // A width above one pixel tells a real picture from the clear pixel. The results keep the
        // order of the requests, so the letter comes first.
        pictures.push_back(factory && factory->textureSize().width() > 1);
    }
    EXPECT_EQ(pictures, (std::vector<bool>{true, false}));
}

// Hex keeps the path's own slash and blank out of the URL: "a/b c.pdf" becomes 612f6220632e706466,
// and the slash before it ends the size.
TEST(ThumbnailSourcesTest, SourcesCarryTheSizeAndThePathAsHex)
{
    const ThumbnailSources sources;
    EXPECT_EQ(sources.source(QStringLiteral("a/b c.pdf"), QStringLiteral("grid")),
              QStringLiteral("image://thumbnail/grid/") + QString::fromLatin1(QByteArray("a/b c.pdf").toHex()));
    // An empty path and an unknown size both give an empty source, so no picture is requested.
    EXPECT_EQ(sources.source(QString(), QStringLiteral("grid")), QString());
    EXPECT_EQ(sources.source(QStringLiteral("a.pdf"), QStringLiteral("huge")), QString());
}

}  // namespace
}  // namespace quillo::storage::ui
