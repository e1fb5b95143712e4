#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryFolderActions.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/library/LockedFoldersModel.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/kit/AppLock.h"

#include "platform/concurrency/Executor.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quillo::library {
namespace {

// How many document thumbnails of the view have their answer, a picture or
// none (a failure shows as a QML warning); -1 while one is still on its way.
int picturesSettled(QQuickItem& view)
{
    int settled = 0;
    for (auto* child : design::test::itemsBelow(view)) {
        if (child->objectName() != QStringLiteral("picture"))
            continue;
        const int status = child->property("status").toInt();
        if (status == 2)  // Image.Loading
            return -1;
        settled += status == 1 || status == 3 ? 1 : 0;  // Image.Ready, Image.Error
    }
    return settled;
}

// The Home and Files screens build over a real library without a single QML
// warning, empty and with documents and folders, in both appearances; the
// thumbnails come from a store over the same library.
class LibraryViewTest : public storage::test::LibraryTest {
protected:
    LibraryViewTest()
        : library(store), lock(owner),
          environment(LibraryEnvironment::Services{library, lock, defaults, {}, {}, {}, nullptr})
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"), &environment);
        storage::ui::registerThumbnailProvider(harness.engine(), thumbnails);
    }

    // The Files page over `files`, a phone's size.
    std::unique_ptr<QObject> filesPage(LibraryScreenModel& files)
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testFiles"), &files);
        return harness.create(QStringLiteral("import QtQuick\nimport Quillo.Library\n"
                                             "LibraryFolderPage { environment: testEnvironment; model: testFiles;"
                                             " width: 393; height: 852 }\n"));
    }

    // The library as the documents added so far, listed by a Files screen of
    // its root folder and shown on the Files page.
    QQuickItem* showFilesPage()
    {
        wait(library.reload());
        shownFiles.emplace(environment, "", "");
        wait(shownFiles->reload());
        shownPage = filesPage(*shownFiles);
        return qobject_cast<QQuickItem*>(shownPage.get());
    }

    foundation::UserDefaults defaults{home() / "test-defaults.json"};
    app::test::FakeOwner owner;
    DocumentLibrary library;
    kit::AppLock lock;
    LibraryEnvironment environment;
    pdf::PDFEngine pdfEngine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    storage::ThumbnailStore thumbnails{files, pdfEngine};  // outlives the QML engine
    design::test::QmlHarness harness;
    std::optional<LibraryScreenModel> shownFiles;  // what showFilesPage shows
    std::unique_ptr<QObject> shownPage;
};

TEST_F(LibraryViewTest, HomeAndFilesRenderWithoutWarnings)
{
    for (bool withDocuments : {false, true}) {
        if (withDocuments) {
            addPdf("Lease.pdf", 3);
            addPdf("Work/Notes.pdf", 1);
        }
        // The screens show the library as it is, not as it was before these files.
        wait(library.reload());
        for (const char* screen : {"HomeScreen", "LibraryScreen"}) {
            for (const char* appearance : {"light", "dark"}) {
                SCOPED_TRACE(std::string(screen) + " " + appearance + (withDocuments ? " with documents" : ""));
                // Home lists both documents as recent ones, and waits for their pictures.
                const int expected = withDocuments && std::string_view(screen) == "HomeScreen" ? 2 : 0;
                const QImage image = harness.render(
                    QStringLiteral("import QtQuick\nimport Quillo.Library\n%1 { environment: testEnvironment }\n")
                        .arg(QLatin1String(screen)),
                    393, 852, QLatin1String(appearance),
                    [&](QQuickItem& view) { return picturesSettled(view) >= expected; });
                concurrency::MainExecutor::shared().runUntilIdle();
                EXPECT_FALSE(image.isNull());
                EXPECT_EQ(harness.takeWarnings(), QStringList());
            }
        }
    }
}

TEST_F(LibraryViewTest, PagesOfLockedFoldersCloseWhenTheAppLockComesBack)
{
    addPdf("Locked/Inner/secret.pdf");
    addPdf("Work/Notes.pdf");
    wait(store.ensureVault());
    wait(library.reload());
    lock.setUnlocked(true);
    auto screen = harness.create(
        QStringLiteral("import QtQuick\nimport Quillo.Library\nLibraryScreen { environment: testEnvironment }\n"));
    ASSERT_TRUE(screen);
    const auto open = [&](const char* path, bool locked, bool vault) {
        const QVariantMap folder{{QStringLiteral("relativePath"), QString::fromUtf8(path)},
                                 {QStringLiteral("isLocked"), locked},
                                 {QStringLiteral("isVault"), vault}};
        QMetaObject::invokeMethod(screen.get(), "openFolder", Q_ARG(QVariant, QVariant(folder)));
    };
    const auto depth = [&] { return screen->property("depth").toInt(); };
    const auto currentFolder = [&] {
        auto* page = qvariant_cast<QObject*>(screen->property("currentItem"));
        auto* model = page ? qvariant_cast<QObject*>(page->property("model")) : nullptr;
        return model ? model->property("currentFolder").toString().toStdString() : std::string("(none)");
    };

    open("Work", false, false);
    ASSERT_EQ(depth(), 2);
    lock.lock();
    EXPECT_EQ(depth(), 2) << "a folder outside the locked ones stays open";
    EXPECT_EQ(currentFolder(), "Work");

    lock.setUnlocked(true);
    screen = harness.create(
        QStringLiteral("import QtQuick\nimport Quillo.Library\nLibraryScreen { environment: testEnvironment }\n"));
    ASSERT_TRUE(screen);
    open("Locked", true, true);
    open("Locked/Inner", false, false);  // inside the vault: guarded with it
    ASSERT_EQ(depth(), 3);
    ASSERT_EQ(currentFolder(), "Locked/Inner");
    lock.lock();
    EXPECT_EQ(depth(), 1) << "every page of the vault closed";
    EXPECT_EQ(currentFolder(), "");
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

// The item named `name` below `view`, none when there is none.
QQuickItem* itemNamed(QQuickItem& view, const QString& name)
{
    for (auto* child : design::test::itemsBelow(view)) {
        if (child->objectName() == name)
            return child;
    }
    return nullptr;
}

// The Files page's rows and cards follow the screen's lists row by row: a
// selected document marks its own row or card, and every other one, and
// every folder tab, stays the item it was.
TEST_F(LibraryViewTest, FilesRowsAndCardsFollowASelectionInPlace)
{
    addPdf("Lease.pdf", 3);
    addPdf("Notes.pdf", 1);
    addPdf("Work/Plan.pdf", 2);
    QQuickItem* page = showFilesPage();
    ASSERT_TRUE(page);
    LibraryScreenModel& files = *shownFiles;
    const auto selected = [&](const char* name) {
        QQuickItem* item = itemNamed(*page, QString::fromUtf8(name));
        return item ? std::optional<bool>(item->property("isSelected").toBool()) : std::nullopt;
    };

    QQuickItem* workTab = itemNamed(*page, QStringLiteral("folder-Work"));
    ASSERT_TRUE(workTab);
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        files.setUsesGrid(grid);
        const char* lease = grid ? "card-Lease.pdf" : "row-Lease.pdf";
        const char* notes = grid ? "card-Notes.pdf" : "row-Notes.pdf";
        QQuickItem* notesItem = itemNamed(*page, QString::fromUtf8(notes));
        ASSERT_TRUE(notesItem);
        EXPECT_EQ(selected(lease), false);

        files.toggleSelecting();
        files.openDocument(QStringLiteral("Lease.pdf"));
        EXPECT_EQ(selected(lease), true);
        EXPECT_EQ(selected(notes), false);
        EXPECT_EQ(itemNamed(*page, QString::fromUtf8(notes)), notesItem) << "the other row stays as it was";
        EXPECT_EQ(itemNamed(*page, QStringLiteral("folder-Work")), workTab);
        files.toggleSelecting();  // Done clears the selection
        EXPECT_EQ(selected(lease), false);
    }
    EXPECT_EQ(itemNamed(*page, QStringLiteral("row-Lease.pdf")), nullptr) << "the grid shows no rows";
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

// The Files page calls each verb on the sub-model that owns it: the select
// button and the selection bar on the selection, the new-folder button and
// its alert on the prompt, a folder tab on the folders' actions.
TEST_F(LibraryViewTest, TheFilesPageCallsTheVerbsOfItsSubModels)
{
    addPdf("Lease.pdf", 3);
    addPdf("Work/Plan.pdf", 2);
    QQuickItem* page = showFilesPage();
    ASSERT_TRUE(page);
    LibraryScreenModel& files = *shownFiles;
    // In a window of its own: the alerts open in the page's window.
    QQuickWindow window;
    page->setParentItem(window.contentItem());
    const auto click = [&](const char* name) {
        QQuickItem* item = itemNamed(*page, QString::fromUtf8(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(QMetaObject::invokeMethod(item, "clicked")) << name;
    };
    const auto finished = [&] {
        return concurrency::MainExecutor::shared().runUntil([&] { return files.runningOperations() == 0; },
                                                             std::chrono::seconds(10));
    };

    click("selectButton");
    EXPECT_TRUE(files.selection().isSelecting());
    files.openDocument(QStringLiteral("Lease.pdf"));
    click("action-lock");
    ASSERT_TRUE(finished());
    EXPECT_TRUE(std::filesystem::exists(documents() / "Locked/Lease.pdf"));
    EXPECT_FALSE(files.selection().isSelecting());

    click("newFolderButton");
    EXPECT_TRUE(files.newFolder().isShown());
    auto* alert = page->findChild<QObject*>(QStringLiteral("newFolderAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->property("visible").toBool());
    files.newFolder().setNameText(QStringLiteral("Never"));
    EXPECT_TRUE(QMetaObject::invokeMethod(alert, "reject"));
    EXPECT_FALSE(files.newFolder().isShown());
    EXPECT_TRUE(files.newFolder().name().empty());

    QSignalSpy opened(page, SIGNAL(folderOpened(QVariant)));
    click("folder-Work");
    ASSERT_TRUE(finished());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().toMap().value(QStringLiteral("relativePath")).toString(), QStringLiteral("Work"));
    EXPECT_FALSE(files.folderActions().unlockedDestination()) << "the page took the folder";
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

// Each folder tab shows its own folder's unlock phase, and follows it as the
// unlock moves on: only the folder being unlocked sweeps, only the refused
// one shakes.
TEST_F(LibraryViewTest, EachFolderTabFollowsItsOwnUnlockPhase)
{
    addPdf("Work/Plan.pdf", 2);
    addPdf("Trips/Rome.pdf", 1);
    QQuickItem* page = showFilesPage();
    ASSERT_TRUE(page);
    LibraryScreenModel& files = *shownFiles;
    using Phase = LibraryFolderActions::Phase;
    const auto phaseOf = [&](const char* name) {
        QQuickItem* tab = itemNamed(*page, QString::fromUtf8(name));
        return tab ? std::optional<Phase>(static_cast<Phase>(tab->property("phase").toInt())) : std::nullopt;
    };

    struct Case {
        const char* name;
        std::optional<std::string> unlocking;
        std::optional<std::string> refused;
        Phase work;
        Phase trips;
    };
    const Case cases[] = {
        {"nothing under way", std::nullopt, std::nullopt, LibraryFolderActions::Idle, LibraryFolderActions::Idle},
        {"one folder unlocking", "Work", std::nullopt, LibraryFolderActions::Unlocking, LibraryFolderActions::Idle},
        {"that one refused", std::nullopt, "Work", LibraryFolderActions::Refused, LibraryFolderActions::Idle},
        {"another unlocking while the first shakes", "Trips", "Work", LibraryFolderActions::Refused,
         LibraryFolderActions::Unlocking},
        {"all over", std::nullopt, std::nullopt, LibraryFolderActions::Idle, LibraryFolderActions::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.folderActions().setUnlockingFolder(c.unlocking);
        files.folderActions().setRefusedFolder(c.refused);
        EXPECT_EQ(phaseOf("folder-Work"), c.work);
        EXPECT_EQ(phaseOf("folder-Trips"), c.trips);
    }
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

// A locked folder's page lists its documents as rows, and loses one row
// when one is moved out.
TEST_F(LibraryViewTest, ALockedFoldersRowsFollowAMoveOut)
{
    addPdf("Locked/report.pdf", 2);
    addPdf("Locked/contract.pdf", 1);
    wait(store.ensureVault());
    lock.setUnlocked(true);
    storage::Folder vault;
    vault.relativePath = "Locked";
    vault.name = "Locked";
    vault.isLocked = true;
    LockedFolderContentsModel contents(environment, vault);
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testContents"), &contents);
    auto object = harness.create(QStringLiteral("import QtQuick\nimport Quillo.Library\n"
                                                "LockedFolderContents { environment: testEnvironment;"
                                                " model: testContents; width: 393; height: 852 }\n"));
    auto* page = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(page);
    wait(contents.reload());  // the page's own listing has started too; this one is awaited
    ASSERT_EQ(contents.documents().size(), 2u);
    QQuickItem* contract = itemNamed(*page, QStringLiteral("row-Locked/contract.pdf"));
    ASSERT_TRUE(contract);
    // Both pictures arrive before a file goes: a picture asked of a file
    // that has left is a warning of its own.
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (picturesSettled(*page) < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(picturesSettled(*page), 2);
    ASSERT_TRUE(itemNamed(*page, QStringLiteral("row-Locked/report.pdf")));

    wait(contents.moveOut(contents.documents().front().relativePath == "Locked/report.pdf"
                              ? contents.documents().front()
                              : contents.documents().back()));
    EXPECT_EQ(itemNamed(*page, QStringLiteral("row-Locked/report.pdf")), nullptr);
    EXPECT_EQ(itemNamed(*page, QStringLiteral("row-Locked/contract.pdf")), contract) << "the other row stays";
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(harness.takeWarnings().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(LibraryViewTest, TheSearchScreenRendersWithoutWarnings)
{
    addPdf("Lease.pdf", 3);
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const QImage image = harness.render(
            QStringLiteral("import QtQuick\nimport Quillo.Library\n"
                           "SearchScreen { model: testEnvironment.makeSearchScreen(\"lease\") }\n"),
            393, 852, QLatin1String(appearance));
        concurrency::MainExecutor::shared().runUntilIdle();
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
}

// Page text that looks like markup is shown as the characters it is.
TEST_F(LibraryViewTest, ASnippetIsShownAsPlainText)
{
    const QString snippet = QStringLiteral("Prices <b>bold</b> and <img src=x onerror=y> &amp; more");
    auto lines = harness.create(
        QStringLiteral("import QtQuick\nimport Quillo.Library\nSearchHitLines { hit: ({ snippet: \"%1\", "
                       "highlightStart: 7, highlightLength: 11, pageLine: \"Page 2\" }) }\n")
            .arg(snippet));
    ASSERT_TRUE(lines);
    auto* text = lines->findChild<QObject*>(QStringLiteral("hitSnippet"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("length").toInt(), snippet.size());
    QString shown;
    QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0), Q_ARG(int, snippet.size()));
    EXPECT_EQ(shown, snippet);
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace quillo::library
