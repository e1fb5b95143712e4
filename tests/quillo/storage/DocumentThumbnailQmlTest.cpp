#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace quillo::storage::ui {
namespace {

namespace fs = std::filesystem;

QMutex g_mutex;
QStringList g_warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    QMutexLocker lock(&g_mutex);
    g_warnings << message;
}

void ensureApplication()
{
    if (QGuiApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    static quillo::test::TestHome defaultsHome;  // the design singletons read the defaults store
    foundation::UserDefaults::standard();
    static int argc = 1;
    static char name[] = "storage_ui_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
}

bool processUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// First of the bases, so that the application exists before any Qt member.
struct WithApplication {
    WithApplication() { ensureApplication(); }
};

class DocumentThumbnailTest : public ::testing::Test, private WithApplication {
protected:
    DocumentThumbnailTest()
    {
        previous = qInstallMessageHandler(collect);
        fs::create_directories(files.documentsURL());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerThumbnailProvider(engine, store);
    }
    ~DocumentThumbnailTest() override
    {
        qInstallMessageHandler(previous);
        QMutexLocker lock(&g_mutex);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
        g_warnings.clear();
    }

    std::unique_ptr<QQuickItem> thumbnail(const QString& relativePath, const QString& size)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Quillo.Storage\n"
                                         "DocumentThumbnail { width: 120; height: 160; cornerRadius: 10 }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/sample.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("relativePath"), relativePath}, {QStringLiteral("size"), size}}));
        if (!object) {
            for (const auto& error : component.errors())
                ADD_FAILURE() << error.toString().toStdString();
            return nullptr;
        }
        auto item = std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object.release()));
        item->setParentItem(window.contentItem());
        return item;
    }

    quillo::test::TestHome home;
    FileStore files = FileStore::fromEnvironment();
    pdf::PDFEngine pdfEngine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    ThumbnailStore store{files, pdfEngine};
    QQmlEngine engine;
    QQuickWindow window;
    QtMessageHandler previous = nullptr;
};

TEST_F(DocumentThumbnailTest, ShowsTheDocumentsPictureOnceLoaded)
{
    fs::create_directories(files.documentsURL() / "Work");
    quillo::test::pdf::writeTextPDF(files.documentsURL() / "Work" / "Tax return ü.pdf", {"Tax return"});
    auto item = thumbnail(QStringLiteral("Work/Tax return ü.pdf"), QStringLiteral("grid"));
    ASSERT_TRUE(item);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(processUntil([&] { return item->property("hasImage").toBool(); }));
    auto* picture = item->findChild<QQuickItem*>(QStringLiteral("picture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(356, 460)) << "the grid picture of a letter page";
    // The symbol fades out over 0.18 s.
    auto* symbol = item->findChild<QQuickItem*>(QStringLiteral("placeholderSymbol"));
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(processUntil([&] { return symbol->opacity() == 0.0; }));
}

TEST_F(DocumentThumbnailTest, KeepsThePlaceholderForADocumentWithoutAPicture)
{
    for (const char* path : {"missing.pdf", "../escape.pdf", ""}) {
        SCOPED_TRACE(path);
        auto item = thumbnail(QString::fromUtf8(path), QStringLiteral("list"));
        ASSERT_TRUE(item);
        auto* picture = item->findChild<QQuickItem*>(QStringLiteral("picture"));
        ASSERT_TRUE(picture);
        if (*path) {
            ASSERT_TRUE(processUntil([&] { return picture->property("status").toInt() == 3; }));  // Image.Error
        }
        EXPECT_FALSE(item->property("hasImage").toBool());
        auto* symbol = item->findChild<QQuickItem*>(QStringLiteral("placeholderSymbol"));
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->opacity(), 1.0);
        EXPECT_EQ(symbol->property("size").toReal(), 16.0) << "the list size's symbol";
    }
    // Qt reports the failed loads; nothing else may warn.
    QMutexLocker lock(&g_mutex);
    g_warnings.erase(std::remove_if(g_warnings.begin(), g_warnings.end(),
                                    [](const QString& w) { return w.contains(QStringLiteral("no thumbnail")); }),
                     g_warnings.end());
}

TEST(ThumbnailSourcesTest, SourcesCarryTheSizeAndThePathAsHex)
{
    const ThumbnailSources sources;
    EXPECT_EQ(sources.source(QStringLiteral("a/b c.pdf"), QStringLiteral("grid")),
              QStringLiteral("image://thumbnail/grid/") + QString::fromLatin1(QByteArray("a/b c.pdf").toHex()));
    EXPECT_EQ(sources.source(QString(), QStringLiteral("grid")), QString());
    EXPECT_EQ(sources.source(QStringLiteral("a.pdf"), QStringLiteral("huge")), QString());
}

}  // namespace
}  // namespace quillo::storage::ui
