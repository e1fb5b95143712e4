/*
 * Checks how DayGroupListModel turns a new list of day sections into the smallest set of row
 * signals. Each case fills a model with one list, attaches spies to the section model and to the
 * document model nested in each section, then sets a second list and counts the signals. Sections
 * are matched by their id, so one that stays must keep its nested model and report only its own
 * document changes. The contents are then read back through the roles and compared with the list
 * that was set.
 */
#include "quillo/library/DayGroupListModel.h"

#include "tests/quillo/kit/RowSignals.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

namespace quillo::library {
namespace {

using kit::DocumentListModel;
using kit::ListedDocument;
using kit::test::listed;
using kit::test::RowSignals;

// The id, not the title, says which section this is. The fixed id makes today() before and today()
// after the same section, whatever documents it holds.
ListedDayGroup today(std::vector<ListedDocument> documents)
{
    return {"2026-12-19T00:00:00Z", "Today", std::move(documents)};
}

ListedDayGroup yesterday(std::vector<ListedDocument> documents)
{
    return {"2026-12-18T00:00:00Z", "Yesterday", std::move(documents)};
}

// What a model shows, read through its roles.
std::vector<ListedDayGroup> shown(const DayGroupListModel& model)
{
    std::vector<ListedDayGroup> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        // The role hands out the nested model as a QObject, so it has to be cast back. A section
        // without one reads as having no documents, which then fails the comparison instead of
        // crashing.
        auto* documents = qobject_cast<DocumentListModel*>(
            model.data(at, DayGroupListModel::documentsRole).value<QObject*>());
        out.push_back({model.data(at, DayGroupListModel::groupIdRole).toString().toStdString(),
                       model.data(at, DayGroupListModel::titleRole).toString().toStdString(),
                       documents ? documents->rows() : std::vector<ListedDocument>{}});
    }
    return out;
}

// A change of the sections reaches the view as the sections it touches, and
// a change inside a section that stays as the document rows it touches.
TEST(DayGroupListModelTest, AChangeTouchesOnlyTheSectionsAndRowsItChanges)
{
    // Zero by default, so an empty {} in a case means that no such signal may come.
    struct Counts {
        int inserted = 0;
        int removed = 0;
        int changed = 0;
    };
    struct Case {
        const char* name;
        std::vector<ListedDayGroup> before;
        std::vector<ListedDayGroup> after;
        Counts sections;
        Counts rows;  // summed over the sections that stay
    };
    const auto a = listed("a"), b = listed("b"), c = listed("c"), d = listed("d"), n = listed("n");
    // In one_moved_to_today both sections stay: c leaves yesterday, one row removed, and enters
    // today, one row inserted, so the section counts are zero. In days_reversed a section that
    // changes place counts as one removal and one insertion.
    const Case cases[] = {
        {"unchanged", {today({a, b}), yesterday({c})}, {today({a, b}), yesterday({c})}, {}, {}},
        {"one_record_changed", {today({a, b}), yesterday({c})}, {today({a, listed("b", 4)}), yesterday({c})}, {},
         {0, 0, 1}},
        {"one_added_today", {today({a}), yesterday({c})}, {today({n, a}), yesterday({c})}, {}, {1, 0, 0}},
        {"one_moved_to_today", {today({a}), yesterday({c, d})}, {today({listed("c", 2), a}), yesterday({d})}, {},
         {1, 1, 0}},
        {"a_new_day", {yesterday({c})}, {today({n}), yesterday({c})}, {1, 0, 0}, {}},
        {"a_day_emptied", {today({a}), yesterday({c})}, {yesterday({c})}, {0, 1, 0}, {}},
        // Past midnight the same day has another heading.
        {"retitled", {today({a})}, {{today({}).id, "Yesterday", {a}}}, {0, 0, 1}, {}},
        {"days_reversed", {today({a}), yesterday({c})}, {yesterday({c}), today({a})}, {1, 1, 0}, {}},
        {"grouping_ended", {today({a}), yesterday({c})}, {{"all", "", {a, c}}}, {1, 2, 0}, {}},
        {"from_empty", {}, {today({a}), yesterday({c})}, {2, 0, 0}, {}},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        DayGroupListModel model;
        // Attached before the first setGroups, so the tester watches both the filling and the
        // change, and a broken model contract aborts the run.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setGroups(step.before);
        std::vector<DocumentListModel*> before;
        std::vector<std::unique_ptr<RowSignals>> rowSpies;
        // The nested models are spied on only after the first setGroups, so the signals of the
        // filling are not counted.
        for (int i = 0; i < model.count(); ++i) {
            before.push_back(model.documentsAt(i));
            rowSpies.push_back(std::make_unique<RowSignals>(model.documentsAt(i)));
        }
        RowSignals sections(&model);
        QSignalSpy counted(&model, &DayGroupListModel::countChanged);

        model.setGroups(step.after);
        EXPECT_EQ(sections.insertedRows(), step.sections.inserted);
        EXPECT_EQ(sections.removedRows(), step.sections.removed);
        EXPECT_EQ(static_cast<int>(sections.changedRows().size()), step.sections.changed);
        EXPECT_EQ(sections.wholesale(), 0);
        // countChanged follows the number of sections, not the row signals: days_reversed removes
        // and inserts a row but goes from 2 to 2 and stays silent, while grouping_ended goes from
        // 2 to 1 and tells once.
        EXPECT_EQ(counted.count(), step.before.size() == step.after.size() ? 0 : 1);
        Counts rows;
        // Spies on sections that went are summed too. In a_day_emptied the rows must stay at zero,
        // so a removed section goes as one section row without emptying its documents first.
        for (const auto& spies : rowSpies) {
            rows.inserted += spies->insertedRows();
            rows.removed += spies->removedRows();
            rows.changed += static_cast<int>(spies->changedRows().size());
            EXPECT_EQ(spies->wholesale(), 0);
        }
        EXPECT_EQ(rows.inserted, step.rows.inserted);
        EXPECT_EQ(rows.removed, step.rows.removed);
        EXPECT_EQ(rows.changed, step.rows.changed);
        EXPECT_EQ(shown(model), step.after);
        // A section that stayed kept its rows' model.
        if (step.sections.inserted == 0 && step.sections.removed == 0) {
            // With no section inserted or removed, position i holds the same section before and
            // after, so the pointers can be compared by index.
            for (int i = 0; i < model.count(); ++i)
                EXPECT_EQ(model.documentsAt(i), before[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(DayGroupListModelTest, OutsideTheListThereIsNothing)
{
    DayGroupListModel model;
    model.setGroups({today({listed("a")})});
    EXPECT_EQ(model.documentsAt(1), nullptr);
    EXPECT_EQ(model.documentsAt(-1), nullptr);
    // Row 1 is past the end, so index(1) is invalid and data must answer with an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(1), DayGroupListModel::titleRole).isValid());
    // Row 0 exists here; it is the role that the model does not serve.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.roleNames().value(DayGroupListModel::documentsRole), QByteArray("documents"));
}

}  // namespace
}  // namespace quillo::library
