/*
 * Checks that DocumentListModel turns a new list into signals for the touched rows only, and that
 * its roles read the right fields. Each case sets one list, attaches spies, sets another list and
 * adds up the rows the signals cover. Documents are matched by their relative path, so a changed
 * record on the same path is an update and a document in another place is a removal and an
 * insertion. The end state is compared both through the roles and through documents().
 */
#include "quillo/library/DocumentListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace quillo::library {
namespace {

using storage::StoredDocument;

// A document known by its path; `pages` stands for any change of its record.
StoredDocument doc(const std::string& path, std::int64_t pages = 1)
{
    StoredDocument document;
    document.relativePath = path + ".pdf";
    document.name = path;
    document.pageCount = pages;
    return document;
}

// Reads the paths through rowCount and data, as a view does, so it also catches a role that lags
// behind the stored list.
std::vector<std::string> shownPaths(const DocumentListModel& model)
{
    std::vector<std::string> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.push_back(model.data(model.index(i), DocumentListModel::relativePathRole).toString().toStdString());
    return out;
}

std::vector<std::string> pathsOf(const std::vector<StoredDocument>& documents)
{
    std::vector<std::string> out;
    for (const auto& document : documents)
        out.push_back(document.relativePath);
    return out;
}

// Each change of the list reaches the view as the rows it touches: the
// views' delegates of every other row stay as they are.
TEST(DocumentListModelTest, AChangeTouchesOnlyTheRowsItChanges)
{
    struct Case {
        const char* name;
        std::vector<StoredDocument> before;
        std::vector<StoredDocument> after;
        // These three count rows, not signals, so a case holds whether neighbouring rows are
        // reported together or one by one.
        int inserted;
        int removed;
        int changed;
    };
    const auto a = doc("a"), b = doc("b"), c = doc("c"), d = doc("d");
    // In one_moved_up c also has a new record, yet changed stays 0 because the inserted row
    // already carries it. In added_removed_and_changed n goes in on top, b goes out, and a keeps
    // its place before c with a new record, which gives 1, 1, 1.
    const Case cases[] = {
        {"unchanged", {a, b, c}, {a, b, c}, 0, 0, 0},  // a reload that found nothing new
        {"one_record_changed", {a, b, c}, {a, doc("b", 7), c}, 0, 0, 1},
        {"one_added_on_top", {a, b}, {doc("n"), a, b}, 1, 0, 0},
        {"one_removed", {a, b, c}, {a, c}, 0, 1, 0},
        // A document modified moves to the top: out where it was, in where it is.
        {"one_moved_up", {a, b, c, d}, {doc("c", 2), a, b, d}, 1, 1, 0},
        {"one_moved_down", {a, b, c, d}, {b, c, d, a}, 1, 1, 0},
        {"two_swapped", {a, b, c}, {b, a, c}, 1, 1, 0},
        {"all_replaced", {a, b}, {doc("x"), doc("y")}, 2, 2, 0},
        {"from_empty", {}, {a, b}, 2, 0, 0},
        {"to_empty", {a, b}, {}, 0, 2, 0},
        {"added_removed_and_changed", {a, b, c}, {doc("n"), doc("a", 3), c}, 1, 1, 1},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        DocumentListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setDocuments(step.before);
        // The spies start after the first setDocuments, so they hear only the change under test.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy counted(&model, &DocumentListModel::countChanged);

        model.setDocuments(step.after);
        const auto rows = [](const QSignalSpy& spy) {
            int total = 0;
            // rowsInserted and rowsRemoved carry the parent, the first row and the last row, both
            // ends included. One signal for rows 0 to 1 therefore counts 1 - 0 + 1 = 2.
            for (const auto& args : spy)
                total += args.at(2).toInt() - args.at(1).toInt() + 1;
            return total;
        };
        EXPECT_EQ(rows(inserted), step.inserted);
        EXPECT_EQ(rows(removed), step.removed);
        int changedRows = 0;
        // dataChanged carries the top left and bottom right index instead, so the rows are taken
        // from those two.
        for (const auto& args : changed)
            changedRows += args.at(1).toModelIndex().row() - args.at(0).toModelIndex().row() + 1;
        EXPECT_EQ(changedRows, step.changed);
        EXPECT_EQ(reset.count(), 0);
        // A document that changes place is reported as a removal and an insertion, never as a
        // move.
        EXPECT_EQ(moved.count(), 0);
        // The count is told once when the size differs and not at all otherwise: all_replaced
        // touches four rows but stays silent.
        EXPECT_EQ(counted.count(), step.before.size() == step.after.size() ? 0 : 1);
        EXPECT_EQ(shownPaths(model), pathsOf(step.after));
        EXPECT_EQ(model.documents(), step.after);
    }
}

TEST(DocumentListModelTest, EachRoleReadsTheRowsField)
{
    DocumentListModel model;
    // The fixture uses the whole path as the name, which is why the name role is expected to read
    // "Work/Report" with its folder.
    StoredDocument report = doc("Work/Report", 12);
    report.byteCount = 4096;
    model.setDocuments({report});
    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.data(first, DocumentListModel::nameRole).toString(), QStringLiteral("Work/Report"));
    EXPECT_EQ(model.data(first, DocumentListModel::pageCountRole).toLongLong(), 12);
    EXPECT_EQ(model.data(first, DocumentListModel::byteCountRole).toLongLong(), 4096);
    const QVariantMap whole = model.data(first, DocumentListModel::documentRole).toMap();
    EXPECT_EQ(whole.value(QStringLiteral("relativePath")).toString(), QStringLiteral("Work/Report.pdf"));
    // Ties the single roles to the whole map: for each other role, the map must hold the same
    // value under the role's name. A role added without its entry in the map fails here, unless
    // its own value is invalid too.
    for (const auto& [role, name] : model.roleNames().asKeyValueRange()) {
        if (role != DocumentListModel::documentRole) {
            EXPECT_EQ(model.data(first, role), whole.value(QString::fromLatin1(name))) << name.toStdString();
        }
    }
    // The one document is at row 0, so row 1 has no valid index.
    EXPECT_FALSE(model.data(model.index(1), DocumentListModel::nameRole).isValid());
    EXPECT_FALSE(model.data(first, Qt::DisplayRole).isValid());
}

}  // namespace
}  // namespace quillo::library
