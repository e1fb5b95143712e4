/*
 * Runs QML source in an offscreen Qt application, turns it into objects or a rendered frame, and
 * gathers what goes wrong on the way. The application has to exist before the engine, so the
 * constructor sees to that first and then redirects Qt's messages. Build errors, Qt's own messages
 * and the harness's complaints all end in one list, shared by the whole process, which is emptied
 * when it is read. The free functions walk the visual tree to find items, texts and positions for
 * tests that drive a window of their own.
 */
#include "QmlHarness.h"

#include "quillo/design/Theme.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QtQuickTest/quicktest.h>

#include <cstdlib>

namespace quillo::design::test {

namespace {

// Guards g_warnings, because Qt calls the message handler on whichever thread prints the message.
QMutex g_mutex;
QStringList g_warnings;

// Messages kept here are not handed on to the previous handler, so they show up only if a test
// prints what it takes.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    QMutexLocker lock(&g_mutex);
    g_warnings << message;
}

}  // namespace

void ensureApplication()
{
    // The environment below must be set before the application is made, as Qt reads it at startup.
    // The platform is forced, while a rendering backend or runtime folder chosen by the caller is
    // kept.
    if (QGuiApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    // The QML singletons use the standard defaults store: pin it, once, to a
    // home of this process's own, so that no test writes the user's settings.
    static quillo::test::TestHome home;
    foundation::UserDefaults::standard();
    // QGuiApplication keeps references to argc and argv for as long as it lives, so these cannot
    // be plain locals.
    static int argc = 1;
    static char name[] = "design_qml_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
}

std::vector<QQuickItem*> itemsBelow(QQuickItem& root)
{
    std::vector<QQuickItem*> items;
    // Uses a list of pending items instead of recursion. The root itself is not in the result, and
    // the order is not that on screen, since the child added last is expanded first.
    std::vector<QQuickItem*> pending{&root};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        for (QQuickItem* child : item->childItems()) {
            items.push_back(child);
            pending.push_back(child);
        }
    }
    return items;
}

struct QmlHarness::Impl {
    QQmlEngine engine;
    QtMessageHandler previous = nullptr;
};

QmlHarness::QmlHarness()
{
    ensureApplication();
    m_impl = std::make_unique<Impl>();
    m_impl->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_impl->previous = qInstallMessageHandler(collect);
    // Importing the module once registers its types, the singletons among them.
    create(QStringLiteral("import QtQml\nimport Quillo.Design\nQtObject {}\n"));
}

// Puts back the handler found at construction, so harnesses that overlap must end in reverse
// order. The engine is destroyed after this, and what it prints then is no longer collected.
QmlHarness::~QmlHarness() { qInstallMessageHandler(m_impl->previous); }

QQmlEngine& QmlHarness::engine() { return m_impl->engine; }

QImage QmlHarness::render(const QString& qml, int width, int height, const QString& appearance,
                          const std::function<bool(QQuickItem&)>& ready)
{
    auto* theme = m_impl->engine.singletonInstance<Theme*>(qmlTypeId("Quillo.Design", 1, 0, "Theme"));
    if (!theme) {
        QMutexLocker lock(&g_mutex);
        g_warnings << QStringLiteral("no Theme singleton");
        return {};
    }
    // Anything other than "dark" means light. The style is set before the object is built, so its
    // bindings see it from their first run.
    theme->setPreviewStyle(appearance == QStringLiteral("dark") ? InterfaceStyle::dark : InterfaceStyle::light);

    std::unique_ptr<QObject> object = create(qml);
    if (!object)
        return {};
    auto* item = qobject_cast<QQuickItem*>(object.get());
    QQuickWindow window;
    window.resize(width, height);
    window.setColor(theme->canvas());
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(width, height));
    window.show();
    // Let bindings and layouts settle, then wait as long as images load or
    // the caller's condition does not hold yet: however slow the machine, the
    // frame shows what has arrived. The deadline only keeps a condition that
    // never comes from hanging the suite.
    auto loading = [&] {
        for (auto* child : itemsBelow(*item))
            if (child->inherits("QQuickImage") && child->property("status").toInt() == 2)  // Image.Loading
                return true;
        return false;
    };
    auto settled = [&] { return !loading() && (!ready || ready(*item)); };
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    // Five rounds run in any case, as loading may start only after the first events. From the
    // sixth on, each round needs a reason to go on, checks the deadline and sleeps 5 ms.
    for (int i = 0; i < 5 || !settled(); ++i) {
        if (i >= 5 && deadline.hasExpired()) {
            QMutexLocker lock(&g_mutex);
            g_warnings << QStringLiteral("images still loading or the view not ready after two minutes");
            break;
        }
        QCoreApplication::processEvents();
        if (i >= 5)
            QThread::msleep(5);
    }
    QImage image = window.grabWindow();
    // The item belongs to `object` and not to the window, so it is taken out before the window
    // goes.
    item->setParentItem(nullptr);
    return image;
}

std::unique_ptr<QObject> QmlHarness::create(const QString& qml)
{
    QQmlComponent component(&m_impl->engine);
    // The URL is the base for relative paths in the source and the file name shown in error
    // messages.
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/sample.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        QMutexLocker lock(&g_mutex);
        for (const auto& error : component.errors())
            g_warnings << error.toString();
    }
    return object;
}

QQuickItem* findVisibleItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisibleItem(child, name))
            return found;
    return nullptr;
}

bool hasPendingLayout(const QQuickItem* item)
{
    // Gives false for no item and for an item outside any window, so false alone does not prove
    // that the item is shown.
    return item && item->window() && QQuickTest::qIsPolishScheduled(item->window());
}

QPoint scenePoint(const QQuickItem* item, QPointF at)
{
    // An item 100 by 40 placed at (20, 300) gives (70, 320) for the default fractions, its centre.
    return item->mapToScene({item->width() * at.x(), item->height() * at.y()}).toPoint();
}

bool showsText(QQuickItem* item, const QString& text)
{
    // A hidden item ends the search for its whole branch, as nothing below it can be seen.
    if (!item || !item->isVisible())
        return false;
    if (item->property("text").toString() == text)
        return true;
    for (QQuickItem* child : item->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

QStringList QmlHarness::takeWarnings()
{
    // Lets queued work print its warnings first. This must come before the lock: collect() takes
    // the same mutex, and a message printed here would wait for it forever.
    QCoreApplication::processEvents();
    QMutexLocker lock(&g_mutex);
    QStringList taken = g_warnings;
    g_warnings.clear();
    return taken;
}

}  // namespace quillo::design::test
