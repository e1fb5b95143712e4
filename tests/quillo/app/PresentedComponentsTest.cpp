#include "quillo/app/QmlComponents.h"
#include "quillo/design/DialogPresenter.h"

#include "tests/quillo/design/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <mutex>
#include <vector>

namespace quillo::app {
namespace {

// Everything Qt warns about while it lives, for checks that a component
// loaded cleanly; Qt's own messages still reach the log.
class WarningCollector {
public:
    WarningCollector()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningCollector::handle);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    std::string text() const
    {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& line : m_lines)
            all += line + "\n";
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        WarningCollector* self = s_current;
        if (self && self->m_previous)
            self->m_previous(type, context, message);
        if (!self || type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard lock(self->m_mutex);
        self->m_lines.push_back(message.toStdString());
    }

    static inline WarningCollector* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Every QML file of the app's modules, as the app's resources hold them.
QStringList appQmlFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The tests' own module is no screen of the app.
        if (file.startsWith(QLatin1String(":/qt/qml/Quillo/")) && !file.contains(QLatin1String("/AppTesting/")))
            files << file;
    }
    files.sort();
    return files;
}

// Each screen, sheet and cover a Loader or a presenter can show compiles with
// the modules installed on this machine: a module that setup does not install
// fails here, by name, instead of in front of the user.
TEST(PresentedComponentsTest, EveryQmlFileOfTheAppCompilesWithTheInstalledModules)
{
    const QStringList files = appQmlFiles();
    ASSERT_GT(files.size(), 100) << "the app's QML files are not in the resources";
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file), QQmlComponent::PreferSynchronous);
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    }
}

// The dialogs the app opens build their window from QML of Qt's own (the file
// chooser's list reads folders through Qt.labs.folderlistmodel): each opens,
// shows its content and raises no warning.
TEST(PresentedComponentsTest, EveryKindOfDialogTheAppOpensShowsItsContent)
{
    struct Case {
        const char* name;
        const char* dialog;      // the QML of the dialog
        const char* contentName; // an item its window shows
    };
    const Case cases[] = {
        {"a file chooser of one file", "FileDialog { fileMode: FileDialog.OpenFile }", "fileDialogListView"},
        {"a file chooser of several files", "FileDialog { fileMode: FileDialog.OpenFiles; nameFilters: [\"PDF (*.pdf)\"] }",
         "fileDialogListView"},
        {"a save dialog", "FileDialog { fileMode: FileDialog.SaveFile }", "fileNameTextField"},
        {"a colour dialog", "ColorDialog { options: ColorDialog.ShowAlphaChannel }", "colorPicker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningCollector warnings;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        QByteArray source = QByteArray("import QtQuick\nimport QtQuick.Window\nimport QtQuick.Dialogs\n"
                                             "Window {\n  width: 800; height: 700\n  property alias dialog: d\n  ") +
                                  c.dialog + "\n}\n";
        component.setData(source.replace("Dialog {", "Dialog { id: d;"), QUrl());
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        ASSERT_TRUE(window);
        window->show();
        auto* dialog = window->property("dialog").value<QObject*>();
        ASSERT_TRUE(dialog);
        // Qt 6.4 crashes in open() when this does not load: the app checks
        // first (DialogPresenter), and so does the test.
        ASSERT_EQ(design::DialogPresenter::implementationErrors(engine, QString::fromLatin1(dialog->metaObject()->className()))
                      .toStdString(),
                  "");
        QMetaObject::invokeMethod(dialog, "open");
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 10000))
            << "the dialog did not open\n" << warnings.text();
        QQuickItem* content = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                content = design::test::findVisibleItem(window->contentItem(), QLatin1String(c.contentName));
                return content != nullptr;
            },
            10000))
            << "the dialog shows no " << c.contentName;
        QMetaObject::invokeMethod(dialog, "close");
        QTest::qWait(50);
        EXPECT_EQ(warnings.text(), "");
    }
}

// A dialog Qt cannot build is not opened: it is rejected, as a Cancel would
// be, and the user is told; the next one that can be built opens.
TEST(PresentedComponentsTest, ADialogThatCannotBeBuiltIsRejectedAndReported)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nQtObject {\n  property int rejections: 0\n"
                      "  function reject() { rejections += 1 }\n}\n",
                      QUrl());
    std::unique_ptr<QObject> notBuildable(component.create());
    ASSERT_TRUE(notBuildable) << component.errorString().toStdString();
    design::DialogPresenter presenter;
    WarningCollector warnings;
    EXPECT_FALSE(presenter.open(notBuildable.get()));
    EXPECT_EQ(notBuildable->property("rejections").toInt(), 1);
    EXPECT_FALSE(presenter.problem().isEmpty());
    EXPECT_NE(warnings.text().find("cannot be shown"), std::string::npos) << "the reason reaches the log";
    presenter.clearProblem();
    EXPECT_TRUE(presenter.problem().isEmpty());
}

}  // namespace
}  // namespace quillo::app
