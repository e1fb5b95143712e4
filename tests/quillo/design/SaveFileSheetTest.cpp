/*
 * Drives the save sheet as a user would, with mouse and key events sent to an offscreen window,
 * and checks the name, the folder, the signals and the URL it ends with. The fixture builds the
 * sheet and a temporary folder; a test then opens the sheet with a proposed name and acts on items
 * that are looked up by name in the visual tree. Lists and layouts may settle later than the event
 * that caused them, so the helpers and tests wait for a condition before they act.
 */
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace quillo::design::test {
namespace {

// The save sheet in a phone-sized window, proposing a name with characters
// that URLs escape in a folder of the test's own that holds a subfolder and
// a file.
class SaveFileSheetTest : public ::testing::Test {
protected:
    SaveFileSheetTest()
    {
        // The folder is filled before the sheet is opened on it, so both entries are there when it
        // is first listed.
        QDir(folder.path()).mkdir(QStringLiteral("Older"));
        std::ofstream((folder.path() + QStringLiteral("/Minutes 2024.docx")).toStdString()) << "x";
        window.resize(393, 852);
        // The sheet sits in an item of the window's size and is reached through the alias, so the
        // test needs only its properties, signals and functions, not its C++ type.
        root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                             "Item {\n  width: 393; height: 852\n  property alias sheet: s\n"
                                             "  SaveFileSheet { id: s }\n}\n"));
        // A constructor cannot use the ASSERT macros. It returns with `sheet` still null, and the
        // tests check that before they use it.
        if (!root)
            return;
        item = qobject_cast<QQuickItem*>(root.get());
        item->setParentItem(window.contentItem());
        sheet = root->property("sheet").value<QObject*>();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~SaveFileSheetTest() override
    {
        // Destroying the sheet first brings any warnings of its teardown into the list checked
        // below.
        root.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    void open(const QString& proposed)
    {
        // fromLocalFile() escapes what a URL would misread: "Q3 50% #1" is encoded as
        // "Q3%2050%25%20%231". A bare "#" would cut off the rest of the name as a fragment.
        sheet->setProperty("selectedFile", QUrl::fromLocalFile(folder.filePath(proposed)));
        QMetaObject::invokeMethod(sheet, "open");
        // Waits until the sheet is visible and laid out, as positions read earlier could be out of
        // date. A failure here ends only open(), not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("saveSheet") && !hasPendingLayout(shown("saveSheet")); }));
    }
    QQuickItem* shown(const QString& name) { return findVisibleItem(window.contentItem(), name); }
    QString text(const QString& name)
    {
        QQuickItem* found = shown(name);
        // The marker tells an item that is missing or hidden from one whose text is empty.
        return found ? found->property("text").toString() : QStringLiteral("<not shown>");
    }
    // A tap on a named item once the window has laid it out.
    void tap(const QString& name)
    {
        QQuickItem* found = nullptr;
        // The item is looked up again on every try, since the list may replace its entries while
        // the test waits, and an earlier pointer would then be stale.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            found = shown(name);
            return found && !hasPendingLayout(found);
        })) << name.toStdString();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, scenePoint(found));
        QCoreApplication::processEvents();
    }
    void retype(const QString& name)
    {
        QQuickItem* field = shown(QStringLiteral("fileNameTextField"));
        ASSERT_TRUE(field);
        // The keys go to whichever item has the focus. Select all and Backspace clear the old
        // name, so an empty `name` leaves the field empty.
        field->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Backspace);
        // Each character travels as the text of the event, with no key code, because letters such
        // as "Ü" lie outside what the simple key functions accept.
        for (const QChar c : name)
            QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ASSERT_EQ(field->property("text").toString(), name);
    }
    bool saveEnabled() { return shown(QStringLiteral("saveButton")) && shown(QStringLiteral("saveButton"))->isEnabled(); }

    // Members are destroyed in reverse order, so the harness and its engine, declared first,
    // outlive the window and the objects made from QML.
    QmlHarness harness;
    QTemporaryDir folder;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QQuickItem* item = nullptr;
    QObject* sheet = nullptr;
};

TEST_F(SaveFileSheetTest, ProposesTheNameInItsFolderAndSavesWhatIsChosen)
{
    ASSERT_TRUE(sheet);
    QSignalSpy accepted(sheet, SIGNAL(accepted()));
    QSignalSpy rejected(sheet, SIGNAL(rejected()));
    open(QStringLiteral("Q3 50% #1 — Überblick.docx"));
    EXPECT_EQ(text(QStringLiteral("fileNameTextField")), QStringLiteral("Q3 50% #1 — Überblick.docx"));
    EXPECT_EQ(text(QStringLiteral("folderName")), QDir(folder.path()).dirName());
    // The entries of the folder can appear later than the sheet itself, so the test waits for one
    // of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("saveEntry-Older")) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("folderUpButton"))->isEnabled()) << "the way up from the first folder shown";

    // A file's name is taken; a folder opens, and the way up comes back.
    tap(QStringLiteral("saveEntry-Minutes 2024.docx"));
    EXPECT_EQ(text(QStringLiteral("fileNameTextField")), QStringLiteral("Minutes 2024.docx"));
    tap(QStringLiteral("saveEntry-Older"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("folderName")) == QStringLiteral("Older"); }));
    EXPECT_EQ(text(QStringLiteral("fileNameTextField")), QStringLiteral("Minutes 2024.docx")) << "the name stays";
    tap(QStringLiteral("folderUpButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("saveEntry-Older")) != nullptr; }));
    // Goes down a second time, so that the sheet is left in "Older", which the path expected at
    // the end relies on.
    tap(QStringLiteral("saveEntry-Older"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("folderName")) == QStringLiteral("Older"); }));

    // What is no name of this folder cannot be saved.
    for (const QString& bad : {QString(), QStringLiteral("   "), QStringLiteral(".."), QStringLiteral("a/b.docx")}) {
        retype(bad);
        EXPECT_FALSE(saveEnabled()) << bad.toStdString();
    }
    retype(QStringLiteral("Ünïcode 50% #2.docx"));
    // A good name after the bad ones shows that the button follows the text and does not stay
    // disabled.
    EXPECT_TRUE(saveEnabled());
    tap(QStringLiteral("saveButton"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_FALSE(shown(QStringLiteral("saveSheet"))) << "the sheet closes";
    // The result joins the folder reached by tapping with the name typed, and comes back from the
    // URL with "%", "#" and "Ü" intact.
    EXPECT_EQ(sheet->property("selectedFile").toUrl().toLocalFile(),
              folder.filePath(QStringLiteral("Older/Ünïcode 50% #2.docx")));
}

TEST_F(SaveFileSheetTest, FindsTheEnclosingFolderFromTheUrlAlone)
{
    ASSERT_TRUE(sheet);
    // A slash at the end does not count as a level: "/home/ana/Older/" lies in "/home/ana". The
    // root has no enclosing folder, and a URL that is no local file has none either, so both give
    // an empty text.
    const struct {
        const char* url;
        const char* enclosing;
    } cases[] = {
        {"file:///home/ana/Minutes.docx", "file:///home/ana"},
        {"file:///home/ana/Older/", "file:///home/ana"},
        {"file:///home", "file:///"},
        {"file:///Report.docx", "file:///"},
        {"file:///", ""},
        {"", ""},
        {"qrc:/pages/Report.docx", ""},
    };
    for (const auto& c : cases) {
        QVariant enclosing;
        // Functions written in QML without types take and return QVariant, so both sides are
        // wrapped in one. The call returns false if the signature does not match.
        ASSERT_TRUE(QMetaObject::invokeMethod(sheet, "folderOf", Q_RETURN_ARG(QVariant, enclosing),
                                              Q_ARG(QVariant, QUrl(QString::fromUtf8(c.url)))));
        EXPECT_EQ(enclosing.toString(), QString::fromUtf8(c.enclosing)) << c.url;
    }
}

TEST_F(SaveFileSheetTest, CancelAndEscapeReportNothingChosen)
{
    ASSERT_TRUE(sheet);
    QSignalSpy accepted(sheet, SIGNAL(accepted()));
    QSignalSpy rejected(sheet, SIGNAL(rejected()));
    open(QStringLiteral("Report.docx"));
    tap(QStringLiteral("cancelButton"));
    // One spy counts over the whole test, so cancelling brings it to 1 and Escape to 2.
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(shown(QStringLiteral("saveSheet")));

    open(QStringLiteral("Report.docx"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rejected.count() == 2; }));
    EXPECT_FALSE(shown(QStringLiteral("saveSheet")));
    EXPECT_EQ(accepted.count(), 0);
    // The URL is still the one that open() had set before the sheet was shown.
    EXPECT_EQ(sheet->property("selectedFile").toUrl().toLocalFile(), folder.filePath(QStringLiteral("Report.docx")))
        << "a sheet left without saving changes no choice";
}

}  // namespace
}  // namespace quillo::design::test
