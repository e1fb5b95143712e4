#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/storage/AppLock.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>

namespace quillo::library {
namespace {

// The Home and Files screens build over a real library without a single QML
// warning, empty and with documents and folders, in both appearances.
class LibraryViewTest : public storage::test::LibraryTest {
protected:
    LibraryViewTest()
        : library(store), lock(owner),
          environment(LibraryEnvironment::Services{library, lock, defaults, {}, {}, {}, nullptr})
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"), &environment);
    }

    foundation::UserDefaults defaults{home() / "test-defaults.json"};
    app::test::FakeOwner owner;
    DocumentLibrary library;
    storage::AppLock lock;
    LibraryEnvironment environment;
    design::test::QmlHarness harness;
};

TEST_F(LibraryViewTest, HomeAndFilesRenderWithoutWarnings)
{
    for (bool withDocuments : {false, true}) {
        if (withDocuments) {
            addPdf("Lease.pdf", 3);
            addPdf("Work/Notes.pdf", 1);
        }
        for (const char* screen : {"HomeScreen", "LibraryScreen"}) {
            for (const char* appearance : {"light", "dark"}) {
                SCOPED_TRACE(std::string(screen) + " " + appearance + (withDocuments ? " with documents" : ""));
                const QImage image = harness.render(
                    QStringLiteral("import QtQuick\nimport Quillo.Library\n%1 { environment: testEnvironment }\n")
                        .arg(QLatin1String(screen)),
                    393, 852, QLatin1String(appearance));
                concurrency::MainExecutor::shared().runUntilIdle();
                EXPECT_FALSE(image.isNull());
                EXPECT_EQ(harness.takeWarnings(), QStringList());
            }
        }
    }
}

}  // namespace
}  // namespace quillo::library
