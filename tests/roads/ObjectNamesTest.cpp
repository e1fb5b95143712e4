#include "tests/roads/ObjectNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>

#include <set>
#include <vector>

namespace quillo::roads {
namespace {

struct QmlFile {
    QString path;
    QString text;
};

// Every .qml file under `folder`, with its text.
std::vector<QmlFile> qmlUnder(const QString& folder)
{
    std::vector<QmlFile> files;
    QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.push_back({file.fileName(), QString::fromUtf8(file.readAll())});
    }
    return files;
}

// The QML sets the name whole: it is a string of its own there, given to an
// objectName or to the property a component makes its objectName of
// (`objectName: symbol`).
bool setsWhole(const QString& qml, const QString& name)
{
    return qml.contains(QLatin1Char('"') + name + QLatin1Char('"')) ||
           qml.contains(QLatin1Char('\'') + name + QLatin1Char('\''));
}

// The QML makes names from the prefix: a key or an index is added to it.
bool makesFrom(const QString& qml, const QString& prefix)
{
    const QString quoted = QRegularExpression::escape(prefix);
    return QRegularExpression(QStringLiteral("([\"'])%1\\1\\s*\\+").arg(quoted)).match(qml).hasMatch();
}

// Where the QML of each setter lies: the app's in the resources this
// program carries (the app's QML modules, as the app loads them), Qt's file
// dialog in Qt's installed QML.
const std::vector<QmlFile>& qmlOf(NameSetter setter)
{
    static const std::vector<QmlFile> app = qmlUnder(QStringLiteral(":/"));
    static const std::vector<QmlFile> dialogs =
        qmlUnder(QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QStringLiteral("/QtQuick/Dialogs"));
    return setter == NameSetter::app ? app : dialogs;
}

template <typename Check>
bool setSomewhere(NameSetter setter, const QString& name, Check check)
{
    for (const QmlFile& file : qmlOf(setter))
        if (check(file.text, name))
            return true;
    return false;
}

struct CheckCase {
    const char* what;
    const char* qml;
    const char* name;
    bool whole;  // else a prefix
    bool found;
};

TEST(ObjectNamesTest, TheCheckFindsANameOnlyAsTheQmlSetsIt)
{
    const CheckCase cases[] = {
        {"set whole", R"(Button { objectName: "shutter" })", "shutter", true, true},
        {"set in single quotes", "Item { objectName: 'shutter' }", "shutter", true, true},
        {"through a property", R"(BarButton { symbol: "slider.horizontal.3" })", "slider.horizontal.3", true, true},
        {"only the start of a longer name", R"(Button { objectName: "shutterButton" })", "shutter", true, false},
        {"only inside a text", R"(Text { text: "the shutter" })", "shutter", true, false},
        {"made from a prefix", R"(Item { objectName: "page-" + cell.pageNumber })", "page-", false, true},
        {"made from a prefix, no space", R"(Item { objectName: "recent"+index })", "recent", false, true},
        {"a prefix that is a longer one's start", R"(Item { objectName: "pageCanvas-" + index })", "page", false,
         false},
        {"a whole name is not a prefix", R"(Item { objectName: "tab-scan" })", "tab-", false, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString qml = QString::fromUtf8(c.qml);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(c.whole ? setsWhole(qml, name) : makesFrom(qml, name), c.found);
    }
}

TEST(ObjectNamesTest, EveryNameTheRoadsUseIsSetInTheQml)
{
    ASSERT_GT(qmlOf(NameSetter::app).size(), 100u) << "the app's QML is in this program's resources";
    ASSERT_FALSE(qmlOf(NameSetter::qtFileDialog).empty()) << "Qt's file dialog QML is installed";
    ASSERT_GT(ObjectName::all().size(), 100u);
    ASSERT_GT(ObjectNamePrefix::all().size(), 20u);
    std::set<QString> texts;
    for (const ObjectName* name : ObjectName::all())
        EXPECT_TRUE(texts.insert(name->text()).second) << "\"" << name->text().toStdString() << "\" is declared twice";
    for (const ObjectName* name : ObjectName::all())
        EXPECT_TRUE(setSomewhere(name->setter(), name->text(), setsWhole))
            << "no QML sets the objectName \"" << name->text().toStdString() << "\"";
    for (const ObjectNamePrefix* prefix : ObjectNamePrefix::all())
        EXPECT_TRUE(setSomewhere(prefix->setter(), prefix->text(), makesFrom))
            << "no QML makes objectNames from \"" << prefix->text().toStdString() << "\" and a key";
}

}  // namespace
}  // namespace quillo::roads
