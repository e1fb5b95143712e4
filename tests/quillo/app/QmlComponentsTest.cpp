/*
 * Checks the two steps from a component's name to a live QML object. parseComponentName turns a
 * dotted name or the path of a .qml file into module, type and file, or returns nothing;
 * createComponent then builds the object in an engine with the given initial properties, or
 * returns null and fills in the error text. The creation tests dereference the parse result
 * directly, so they depend on names that the parser accepts.
 */
#include "quillo/app/QmlComponents.h"

#include "tests/quillo/app/SwatchModel.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QColor>
#include <QQuickItem>

#include <fstream>

namespace quillo::app {
namespace {

TEST(QmlComponentsTest, ParsesTypesOfOurModules)
{
    struct Case {
        const char* name;
        const char* text;
        const char* module;
        const char* type;
    };
    // The last dot separates the type from its module: "Quillo.Design.PrimaryButton" gives module
    // "Quillo.Design" and type "PrimaryButton". Without a dot the module is "Quillo".
    const Case cases[] = {
        {"a bare type is in the app's module", "AppRoot", "Quillo", "AppRoot"},
        {"a dotted name carries its module", "Quillo.Design.PrimaryButton", "Quillo.Design", "PrimaryButton"},
        {"digits and underscores are fine", "Quillo.Flows2.Step_1", "Quillo.Flows2", "Step_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseComponentName(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->module.toStdString(), c.module);
        EXPECT_EQ(parsed->type.toStdString(), c.type);
        // A name from a module carries no file; a valid file URL would mark the other form, a
        // path.
        EXPECT_FALSE(parsed->file.isValid());
    }
}

// The name is pasted into a QML snippet: anything but identifiers could add
// imports or objects to it.
TEST(QmlComponentsTest, RefusesNamesThatAreNotPlainIdentifiers)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // A path is refused here when its file does not exist, so the file tests below write their
    // file before they parse its name.
    const Case cases[] = {
        {"empty", ""},
        {"a type must start with a capital", "Quillo.appRoot"},
        {"code after the type", "AppRoot {} Item"},
        {"a second import line", "Quillo\nimport Foo\nAppRoot"},
        {"an empty module segment", "Quillo..AppRoot"},
        {"a leading dot", ".AppRoot"},
        {"a trailing dot", "Quillo."},
        {"a missing .qml file", "/nonexistent/Screen.qml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseComponentName(QString::fromUtf8(c.text)));
    }
}

TEST(QmlComponentsTest, CreatesTheAppRootFromTheModule)
{
    QQmlEngine engine;
    QString errors;
    const auto root = createComponent(engine, *parseComponentName(QStringLiteral("AppRoot")), {}, &errors);
    ASSERT_TRUE(root) << errors.toStdString();
    EXPECT_TRUE(qobject_cast<QQuickItem*>(root.get()));
}

TEST(QmlComponentsTest, SetsInitialPropertiesBeforeCompletion)
{
    // A `required` property fails the creation unless its value arrives
    // before the object completes.
    QQmlEngine engine;
    const auto swatchName = *parseComponentName(QStringLiteral("Quillo.AppTesting.Swatch"));
    QString errors;
    // Creation without the required property returns null, and the error text must name "model" so
    // that the cause can be found.
    EXPECT_FALSE(createComponent(engine, swatchName, {}, &errors));
    EXPECT_TRUE(errors.contains(QStringLiteral("model"))) << errors.toStdString();

    // Declared before the swatch, which receives a plain pointer to it, so that the model is
    // destroyed after the swatch.
    test::SwatchModel model;
    model.setColor(QStringLiteral("red"));
    const auto swatch = createComponent(engine, swatchName, {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                                        &errors);
    ASSERT_TRUE(swatch) << errors.toStdString();
    // Red is set on the model alone, so reading it from the swatch shows that the property arrived
    // and its binding was evaluated.
    EXPECT_EQ(swatch->property("color").value<QColor>(), QColor(Qt::red));
}

class QmlFileTest : public test::HomeTest { };

TEST_F(QmlFileTest, LoadsAComponentFromAFile)
{
    const auto path = home() / "Probe.qml";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is parsed and loaded.
    std::ofstream(path) << "import QtQuick\nItem { objectName: \"probe\" }\n";
    const auto parsed = parseComponentName(QString::fromStdString(path.string()));
    ASSERT_TRUE(parsed);
    // The type is the file's name without its extension.
    EXPECT_EQ(parsed->type, QStringLiteral("Probe"));

    QQmlEngine engine;
    QString errors;
    const auto probe = createComponent(engine, *parsed, {}, &errors);
    ASSERT_TRUE(probe) << errors.toStdString();
    EXPECT_EQ(probe->objectName(), QStringLiteral("probe"));
}

TEST_F(QmlFileTest, ReportsTheEnginesErrors)
{
    const auto path = home() / "Broken.qml";
    std::ofstream(path) << "import QtQuick\nItem { notAProperty: 1 }\n";
    QQmlEngine engine;
    QString errors;
    // Parsing looks at the name and not at the QML inside, so the broken file gets this far and
    // fails in createComponent, with the engine's message naming the unknown property.
    const auto broken = createComponent(engine, *parseComponentName(QString::fromStdString(path.string())), {}, &errors);
    EXPECT_FALSE(broken);
    EXPECT_TRUE(errors.contains(QStringLiteral("notAProperty"))) << errors.toStdString();
}

}  // namespace
}  // namespace quillo::app
