/*
 * Builds a ResultActionsBar from a QML snippet and checks which of its two faces is visible, what
 * its buttons signal and how the further files are listed. The tests pass property text to the
 * fixture's builder, find items by object name and invoke their clicked signal directly, without a
 * pointer event. The harness belongs to the fixture, so warnings gathered during a test are judged
 * after its body has ended.
 */
#include "tests/quillo/design/QmlHarness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::camera {
namespace {

QQuickItem* part(QObject* root, const char* name) { return root->findChild<QQuickItem*>(QString::fromUtf8(name)); }

class ResultViewsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A warning fails the test even where no expectation looks at the item concerned, so a
        // faulty binding does not slip through.
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
    // The text is pasted into the object's body after saveTitle, so several properties need
    // semicolons between them, as in "outputs: []; isWorking: true".
    std::unique_ptr<QObject> bar(const char* properties)
    {
        return harness.create(QStringLiteral("import QtQuick\nimport Quillo.Camera\nResultActionsBar { saveTitle: 'Save as text file'; ") +
                              QString::fromUtf8(properties) + QStringLiteral(" }"));
    }
    design::test::QmlHarness harness;
};

TEST_F(ResultViewsTest, TheBarShowsTheSaveFaceUntilAFileExists)
{
    struct Case {
        const char* name;
        const char* properties;
        bool saveFace, saveEnabled;
        double saveOpacity;
        bool alsoCreated;
    } const cases[] = {
        {"nothing written, idle", "outputs: []", true, true, 1.0, false},
        {"nothing written, saving", "outputs: []; isWorking: true", true, false, 0.5, false},
        {"one file", "outputs: ['/w/extracted.txt']", false, true, 1.0, false},
        {"one file while working changes nothing", "outputs: ['/w/extracted.txt']; isWorking: true", false, false, 0.5,
         false},
        {"three files", "outputs: ['/w/a.txt', '/w/b.txt', '/w/c.txt']; extraOutputs: [{name: 'b.txt'}, {name: 'c.txt'}]",
         false, true, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = bar(c.properties);
        ASSERT_TRUE(root);
        auto* save = part(root.get(), "saveFace");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->isVisible(), c.saveFace);
        EXPECT_EQ(part(root.get(), "resultsFace")->isVisible(), !c.saveFace);
        EXPECT_EQ(part(root.get(), "doneButton")->isVisible(), !c.saveFace);
        EXPECT_EQ(part(root.get(), "alsoCreated")->isVisible(), c.alsoCreated);
        // Enabled state and opacity are compared only while the save face shows; in the rows with
        // files those two columns decide nothing.
        if (c.saveFace) {
            EXPECT_EQ(save->isEnabled(), c.saveEnabled);
            EXPECT_DOUBLE_EQ(save->opacity(), c.saveOpacity);
        }
    }
}

TEST_F(ResultViewsTest, TheResultsFaceActsOnTheFirstFileAndListsTheOthers)
{
    auto root = bar("outputs: ['/w/a.txt', '/w/b.txt', '/w/c.txt']; extraOutputs: [{name: 'b.txt'}, {name: 'c.txt'}]");
    ASSERT_TRUE(root);
    // The bar is held as a plain QObject, so its signals are named by string instead of by member
    // pointer.
    QSignalSpy open(root.get(), SIGNAL(open()));
    QSignalSpy share(root.get(), SIGNAL(share()));
    QSignalSpy extra(root.get(), SIGNAL(openExtra(int)));
    QSignalSpy done(root.get(), SIGNAL(done()));
    ASSERT_TRUE(QMetaObject::invokeMethod(part(root.get(), "openButton"), "clicked"));
    ASSERT_TRUE(QMetaObject::invokeMethod(part(root.get(), "shareButton"), "clicked"));
    ASSERT_TRUE(QMetaObject::invokeMethod(part(root.get(), "doneButton"), "clicked"));
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(share.count(), 1);
    EXPECT_EQ(done.count(), 1);
    // The rows of the further files, in order, each opening its own.
    std::vector<QQuickItem*> rows;
    for (auto* item : part(root.get(), "alsoCreated")->childItems())
        if (item->inherits("QQuickAbstractButton"))
            rows.push_back(item);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(QMetaObject::invokeMethod(rows[1], "clicked"));
    ASSERT_EQ(extra.count(), 1);
    // The argument counts within extraOutputs, not outputs: the second row is c.txt, which is 1
    // there but 2 in outputs.
    EXPECT_EQ(extra.at(0).at(0).toInt(), 1);
}

}  // namespace
}  // namespace quillo::camera
