/*
 * Checks how DocumentListModel tells its views of a new list, and what its roles read from a row.
 * The first test fills a model, starts its spies, sets a second list and compares the counts of
 * inserted, removed and changed rows with a table, then the content. The second reads one fully
 * marked row role by role, then sets the same document without marks.
 */
#include "quillo/kit/DocumentListModel.h"

#include "quillo/kit/FlowControls.h"
#include "tests/quillo/kit/RowSignals.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace quillo::kit {
namespace {

using storage::StoredDocument;
using test::listed;
using test::RowSignals;

// Reads through data() rather than rows(), so that it sees the list as a view does.
std::vector<std::string> rolePaths(const DocumentListModel& model)
{
    std::vector<std::string> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.push_back(model.data(model.index(i), DocumentListModel::relativePathRole).toString().toStdString());
    return out;
}

ListedDocument marked(ListedDocument row)
{
    row.isSelected = true;
    return row;
}

ListedDocument found(ListedDocument row)
{
    row.hit = storage::SearchHit{row.document.relativePath, 2, 1, "the lease ends", "lease"};
    return row;
}

std::vector<std::string> pathsOf(const std::vector<ListedDocument>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.document.relativePath);
    return out;
}

// Each change of the list reaches the view as the rows it touches: the
// views' delegates of every other row stay as they are.
TEST(DocumentListModelTest, AChangeTouchesOnlyTheRowsItChanges)
{
    // The three numbers count rows, not signals: two rows inserted by one signal make 2. A row
    // that moves counts as one removed and one inserted, and not as changed even if its record
    // differs, as with c in one_moved_up.
    struct Case {
        const char* name;
        std::vector<ListedDocument> before;
        std::vector<ListedDocument> after;
        int inserted;
        int removed;
        int changed;
    };
    const ListedDocument a = listed("a"), b = listed("b"), c = listed("c"), d = listed("d");
    // In two_swapped one of a and b stays while the other is taken out and put back, which gives 1
    // and 1. In listed_twice the second a is a row of its own, so a path need not be unique in the
    // list.
    const Case cases[] = {
        {"unchanged", {a, b, c}, {a, b, c}, 0, 0, 0},  // a reload that found nothing new
        {"one_record_changed", {a, b, c}, {a, listed("b", 7), c}, 0, 0, 1},
        {"one_added_on_top", {a, b}, {listed("n"), a, b}, 1, 0, 0},
        {"one_removed", {a, b, c}, {a, c}, 0, 1, 0},
        // A document modified moves to the top: out where it was, in where it is.
        {"one_moved_up", {a, b, c, d}, {listed("c", 2), a, b, d}, 1, 1, 0},
        {"one_moved_down", {a, b, c, d}, {b, c, d, a}, 1, 1, 0},
        {"two_swapped", {a, b, c}, {b, a, c}, 1, 1, 0},
        {"all_replaced", {a, b}, {listed("x"), listed("y")}, 2, 2, 0},
        {"from_empty", {}, {a, b}, 2, 0, 0},
        {"to_empty", {a, b}, {}, 0, 2, 0},
        {"added_removed_and_changed", {a, b, c}, {listed("n"), listed("a", 3), c}, 1, 1, 1},
        // A listing screen's marks are the row's content too.
        {"one_selected", {a, b, c}, {a, marked(b), c}, 0, 0, 1},
        {"one_found_by_its_text", {a, b}, {a, found(b)}, 0, 0, 1},
        {"listed_twice", {a, b}, {a, b, a}, 1, 0, 0},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        DocumentListModel model;
        // Checks the model's consistency as its signals arrive and aborts on a breach. It is
        // attached before the first setRows so that it follows the filling too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(step.before);
        // Made after the first list is set, so the rows of that filling are not counted.
        RowSignals told(&model);
        QSignalSpy counted(&model, &DocumentListModel::countChanged);

        model.setRows(step.after);
        EXPECT_EQ(told.insertedRows(), step.inserted);
        EXPECT_EQ(told.removedRows(), step.removed);
        EXPECT_EQ(static_cast<int>(told.changedRows().size()), step.changed);
        EXPECT_EQ(told.wholesale(), 0);
        // The count is told once per new list, and only if it differs: from_empty inserts two rows
        // yet sends one signal, while a move removes one, inserts one and sends none.
        EXPECT_EQ(counted.count(), step.before.size() == step.after.size() ? 0 : 1);
        EXPECT_EQ(rolePaths(model), pathsOf(step.after));
        EXPECT_EQ(model.rows(), step.after);
    }
}

TEST(DocumentListModelTest, EachRoleReadsTheRowsField)
{
    DocumentListModel model;
    StoredDocument report = listed("Work/Report", 12).document;
    report.byteCount = 4096;
    model.setRows({found(ListedDocument{report, true, "9:41  ·  12 pages", std::nullopt})});
    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.count(), 1);
    EXPECT_TRUE(model.data(first, DocumentListModel::isSelectedRole).toBool());
    EXPECT_EQ(model.data(first, DocumentListModel::metaOverrideRole).toString(), QStringLiteral("9:41  ·  12 pages"));
    EXPECT_EQ(model.data(first, DocumentListModel::hitRole).toMap().value(QStringLiteral("snippet")).toString(),
              QStringLiteral("the lease ends"));
    EXPECT_EQ(model.data(first, DocumentListModel::nameRole).toString(), QStringLiteral("Work/Report"));
    EXPECT_EQ(model.data(first, DocumentListModel::pageCountRole).toLongLong(), 12);
    EXPECT_EQ(model.data(first, DocumentListModel::byteCountRole).toLongLong(), 4096);
    // The flows' pickers read the same rows by their meta line.
    EXPECT_EQ(model.data(first, DocumentListModel::metaLineRole).toString().toStdString(), documentMetaLine(report));
    const QVariantMap whole = model.data(first, DocumentListModel::documentRole).toMap();
    EXPECT_EQ(whole.value(QStringLiteral("relativePath")).toString(), QStringLiteral("Work/Report.pdf"));
    // The document map has to hold the value of the other roles under their names, so a role added
    // to roleNames() and forgotten in the map fails here. The role of the map itself is skipped.
    for (const auto& [role, name] : model.roleNames().asKeyValueRange()) {
        if (role != DocumentListModel::documentRole) {
            EXPECT_EQ(model.data(first, role), whole.value(QString::fromLatin1(name))) << name.toStdString();
        }
    }
    EXPECT_FALSE(model.data(model.index(1), DocumentListModel::nameRole).isValid());
    EXPECT_FALSE(model.data(first, Qt::DisplayRole).isValid());

    // Lists of documents alone carry no marks.
    model.setDocuments({report});
    // The document is the same as before, so this also shows that the marks of the earlier row are
    // cleared, not kept.
    EXPECT_FALSE(model.data(first, DocumentListModel::isSelectedRole).toBool());
    EXPECT_EQ(model.data(first, DocumentListModel::metaOverrideRole).toString(), QString());
    EXPECT_TRUE(model.data(first, DocumentListModel::hitRole).toMap().isEmpty());
    EXPECT_EQ(model.documents(), std::vector<StoredDocument>{report});
}

}  // namespace
}  // namespace quillo::kit
