/*
 * Builds small pieces of QML from source strings and checks the properties of the objects they
 * make, without a window or a rendered frame. Objects come from the fixture's harness; a test then
 * changes a property, the locale or the engine's Theme singleton and reads back what the bindings
 * made of it. After the test body the fixture collects the warnings, and one of them is enough to
 * fail the test.
 */
#include "QmlHarness.h"

#include "quillo/design/Theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>

namespace quillo::design::test {
namespace {

QString withImports(const char* body)
{
    return QStringLiteral("import QtQuick\nimport Quillo.Design\n") + QString::fromUtf8(body);
}

// The search goes by objectName through QObject children at any depth, not through the visual
// tree, and gives null when nothing of type T has that name.
template <class T = QObject>
T* child(QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromUtf8(name));
}

class QmlBehaviourTest : public ::testing::Test {
protected:
    // Runs after the test's own objects are gone but while the harness still lives, so warnings
    // printed during their destruction count as well.
    void TearDown() override
    {
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    QmlHarness harness;
};

TEST_F(QmlBehaviourTest, ADisabledPrimaryButtonIsFadedAndIgnoresTaps)
{
    auto button = harness.create(withImports("PrimaryButton { title: \"Go\"; isEnabled: false }"));
    ASSERT_TRUE(button);
    EXPECT_DOUBLE_EQ(button->property("opacity").toDouble(), 0.4);
    EXPECT_FALSE(button->property("enabled").toBool());
    // Changing the property on the living button shows that opacity and enabled are bound to
    // isEnabled and not just set once at creation.
    button->setProperty("isEnabled", true);
    EXPECT_DOUBLE_EQ(button->property("opacity").toDouble(), 1.0);
    EXPECT_TRUE(button->property("enabled").toBool());
}

TEST_F(QmlBehaviourTest, ControlsShowEveryAmpersandOfTheirText)
{
    // A menu item's label beside plain text in the label's font: as wide when
    // the "&" shows, narrower when the control took it for a shortcut mark.
    for (const char* title : {"B&W", "Tom & Jerry", "R&D & QA", "&"}) {
        SCOPED_TRACE(title);
        auto root = harness.create(QStringLiteral("import QtQuick\nimport QtQuick.Controls.Basic as Controls\n"
                                                  "import Quillo.Design\nItem {\n"
                                                  "  property string title\n"
                                                  "  Controls.MenuItem { objectName: \"item\"; text: Theme.controlText(parent.title) }\n"
                                                  "}"));
        ASSERT_TRUE(root);
        // The title is set as a property instead of being pasted into the source, so no character
        // of it needs escaping in QML.
        root->setProperty("title", QString::fromUtf8(title));
        auto* item = child<QQuickItem>(root.get(), "item");
        ASSERT_TRUE(item);
        QQuickItem* label = nullptr;
        // The control makes its label itself and gives it no name to search for, so it is found by
        // class name in the visual tree.
        for (auto* below : itemsBelow(*item))
            if (below->inherits("QQuickText"))
                label = below;
        ASSERT_TRUE(label);
        auto plain = harness.create(QStringLiteral("import QtQuick\nText { textFormat: Text.PlainText }"));
        ASSERT_TRUE(plain);
        // With the label's own font copied over, the two widths can differ only through the
        // characters shown. For "B&W" a swallowed mark would leave "BW", short by far more than
        // the half pixel allowed.
        plain->setProperty("font", label->property("font"));
        plain->setProperty("text", QString::fromUtf8(title));
        EXPECT_NEAR(label->implicitWidth(), qobject_cast<QQuickItem*>(plain.get())->implicitWidth(), 0.5);
    }
}

TEST_F(QmlBehaviourTest, SearchFieldClearButtonEmptiesTheTextAndDropsFocus)
{
    auto field = harness.create(withImports("SearchField { prompt: \"Search\"; text: \"\" }"));
    ASSERT_TRUE(field);
    auto* clear = child<QQuickItem>(field.get(), "clearButton");
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible()) << "no clear button for an empty string";
    field->setProperty("text", QStringLiteral("a"));
    EXPECT_TRUE(clear->property("visible").toBool());
    // Emits the signal directly, which needs no window or mouse. The call returns false when the
    // item has no such signal, and the assert reports that.
    ASSERT_TRUE(QMetaObject::invokeMethod(clear, "clicked"));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_FALSE(field->property("isFocused").toBool());
    EXPECT_FALSE(clear->property("visible").toBool());
}

TEST_F(QmlBehaviourTest, RuledLabelCountUsesTheLocale)
{
    // A default-constructed QLocale is a copy of the current default. The default holds for the
    // whole process, so it is put back right after the label is built and before any assert could
    // leave the test early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto label = harness.create(withImports("RuledLabel { title: \"Files\"; count: 1234 }"));
    QLocale::setDefault(before);
    ASSERT_TRUE(label);
    bool found = false;
    for (auto* text : label->findChildren<QQuickItem*>()) {
        if (text->property("text").toString() == QStringLiteral("1,234"))
            found = true;
    }
    EXPECT_TRUE(found) << "the count reads 1,234";
}

TEST_F(QmlBehaviourTest, MonoCapsTurnsProportionalRightToLeft)
{
    // Both labels hold the same Latin text, so whatever differs between them comes from the
    // mirroring that the second one inherits from its parent, not from the script of its letters.
    auto column = harness.create(withImports(R"(
        Column {
            MonoCapsText { objectName: "english"; text: "FILES" }
            Item {
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                MonoCapsText { objectName: "arabic"; text: "FILES" }
            }
        })"));
    ASSERT_TRUE(column);
    const QFont english = child(column.get(), "english")->property("font").value<QFont>();
    const QFont arabic = child(column.get(), "arabic")->property("font").value<QFont>();
    EXPECT_DOUBLE_EQ(english.pixelSize(), 9) << "9.5 rounds down to a whole pixel size";
    // QFont keeps letter spacing in 64ths, so 1.6 can come back as 102 / 64 = 1.594, which the
    // tolerance lets through.
    EXPECT_NEAR(english.letterSpacing(), 1.6, 0.01);
    EXPECT_EQ(arabic.pixelSize(), 11);
    EXPECT_DOUBLE_EQ(arabic.letterSpacing(), 0);
    EXPECT_NE(english.family(), arabic.family());
}

TEST_F(QmlBehaviourTest, LargestTextSizeGrowsTitlesButNotSymbols)
{
    // The type can be looked up only once the module has been imported, which the harness does in
    // its constructor. This is the same instance that the bindings of this engine read, so changes
    // made here reach the items below.
    auto* theme = harness.engine().singletonInstance<Theme*>(qmlTypeId("Quillo.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    auto button = harness.create(withImports("PrimaryButton { title: \"Go\"; systemImage: \"arrow.right\" }"));
    ASSERT_TRUE(button);
    QQuickItem* title = nullptr;
    QQuickItem* icon = nullptr;
    for (auto* item : button->findChildren<QQuickItem*>()) {
        if (item->property("text").toString() == QStringLiteral("Go"))
            title = item;
        if (item->property("name").toString() == QStringLiteral("arrow.right"))
            icon = item;
    }
    ASSERT_TRUE(title && icon);
    // Reads the font afresh at each call, so the same item can be measured before and after the
    // text size changes.
    auto pixelSize = [](QQuickItem* item) { return item->property("font").value<QFont>().pixelSize(); };
    EXPECT_EQ(pixelSize(title), 15);
    theme->setContentSize(QStringLiteral("accessibilityExtraExtraExtraLarge"));
    // Both sizes are taken while the largest setting holds, since the next call goes back to
    // "large" and the bindings follow it.
    const int grownTitle = pixelSize(title);
    const int iconSize = pixelSize(icon);
    theme->setContentSize(QStringLiteral("large"));
    EXPECT_GT(grownTitle, 15);
    EXPECT_EQ(iconSize, 14) << "symbols keep their fixed size";
}

TEST_F(QmlBehaviourTest, AHueBindingFollowsTheAppearance)
{
    auto* theme = harness.engine().singletonInstance<Theme*>(qmlTypeId("Quillo.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setPreviewStyle(InterfaceStyle::light);
    auto tile = harness.create(withImports("Rectangle { color: Theme.hues[\"ink\"]; border.color: Theme.hues.teal }"));
    ASSERT_TRUE(tile);
    // The same tile is read in light and again in dark without being rebuilt, so the test passes
    // only if the binding runs again when the style changes.
    EXPECT_EQ(tile->property("color").value<QColor>(), QColor(42, 44, 49));
    theme->setPreviewStyle(InterfaceStyle::dark);
    EXPECT_EQ(tile->property("color").value<QColor>(), QColor(214, 216, 221)) << "the ink glyphs turn light on dark tiles";
    // A Rectangle's border is an object of its own, so its colour is read through that object and
    // not from the tile.
    EXPECT_EQ(tile->property("border").value<QObject*>()->property("color").value<QColor>(),
              theme->hue(QStringLiteral("teal")));
    theme->setPreviewStyle(std::nullopt);
}

}  // namespace
}  // namespace quillo::design::test
