/*
 * Checks the actions behind the More sheet as plain functions, with no view involved: how a list
 * of actions splits into titled sections, how an action maps to its raw value, symbol, hue and
 * group, and how a page count is worded. The section cases go through shown, which turns what
 * moreSections returns into strings, so one comparison covers a whole expected sheet. Cases sit in
 * tables, and SCOPED_TRACE puts the case at hand into a failure message.
 */
#include "quillo/kit/moresheet/MoreAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillo::kit {
namespace {

using A = MoreAction;

// A section as the sheet lists it: its title and the titles of its tiles.
struct Shown {
    std::string title;
    std::vector<std::string> tiles;
    // The defaulted comparison lets EXPECT_EQ compare two vectors of sections, so both the section
    // order and the tile order count.
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Runs moreSections and puts each action's title in place of the action, keeping the order as
// returned. A case therefore checks grouping, order and wording together.
std::vector<Shown> shown(const std::vector<MoreAction>& actions)
{
    std::vector<Shown> out;
    for (const auto& section : moreSections(actions)) {
        Shown one{section.title, {}};
        for (const MoreAction action : section.actions)
            one.tiles.push_back(title(action));
        out.push_back(std::move(one));
    }
    return out;
}

TEST(MoreActionTest, SectionsKeepTheFixedGroupOrderAndTheListsOrderWithin)
{
    const std::vector<MoreAction> all(kAllMoreActions.begin(), kAllMoreActions.end());
    struct Case {
        const char* name;
        std::vector<MoreAction> actions;
        std::vector<Shown> want;
        // What showsDeleteRow must say for the same list. In the cases it is true exactly when
        // delete_ is among the actions.
        bool deleteRow;
    };
    // A group with no action leaves no heading behind: the viewer's ten hold neither preview nor
    // allPages, so "This document" is missing rather than empty, and an empty list gives no
    // sections.
    const Case cases[] = {
        {"the viewer's ten",
         {A::extractPages, A::reorder, A::toWord, A::translate, A::fillForm, A::wifi, A::print, A::compress,
          A::protect, A::delete_},
         {{"Pages", {"Extract pages", "Reorder"}},
          {"Turn it into", {"To Word", "Translate", "Fill a form"}},
          {"Send and save", {"Wi-Fi", "Print", "Compress", "Password", "Delete"}}},
         true},
        {"all fifteen",
         all,
         {{"This document", {"Open PDF", "All pages"}},
          {"Pages", {"Paper size", "Rotate all", "Extract pages", "Reorder"}},
          {"Turn it into", {"Make searchable", "To Word", "Translate", "Fill a form"}},
          {"Send and save", {"Wi-Fi", "Print", "Compress", "Password", "Delete"}}},
         true},
        // The list orders only within a group: print first still comes after preview.
        {"groups before list order", {A::print, A::preview}, {{"This document", {"Open PDF"}}, {"Send and save", {"Print"}}}, false},
        {"within a group the list's order", {A::reorder, A::rotateAll}, {{"Pages", {"Reorder", "Rotate all"}}}, false},
        {"delete only", {A::delete_}, {{"Send and save", {"Delete"}}}, true},
        {"empty", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.actions), c.want);
        EXPECT_EQ(showsDeleteRow(c.actions), c.deleteRow);
    }
}

TEST(MoreActionTest, RawValuesAreTheCaseNamesExactly)
{
    for (const MoreAction action : kAllMoreActions) {
        SCOPED_TRACE(std::string(rawValue(action)));
        // A round trip over the whole list, so an action whose raw value the parser does not know
        // fails here.
        EXPECT_EQ(moreActionFromRawValue(rawValue(action)), action);
    }
    // The enumerator needs its underscore because delete is a C++ keyword; the raw value does
    // without it.
    EXPECT_EQ(rawValue(A::delete_), "delete");
    EXPECT_EQ(rawValue(A::extractPages), "extractPages");
    // Parsing is exact. Other capitals, a leading space, the C++ spelling "delete_" and the empty
    // string give nullopt instead of a near match.
    for (const char* other : {"Preview", "DELETE", "delete_", "", "extractpages", " print"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(moreActionFromRawValue(other), std::nullopt);
    }
}

TEST(MoreActionTest, EachActionCarriesItsSymbolHueAndGroup)
{
    using design::Palette::Hue;
    struct Case {
        MoreAction action;
        const char* symbol;
        Hue hue;
        MoreActionGroup group;
    };
    // A sample with at least one action from each of the four sections. Hues are not unique:
    // protect and delete_ are both red.
    const Case cases[] = {
        {A::preview, "doc.text.magnifyingglass", Hue::ink, MoreActionGroup::view},
        {A::allPages, "square.grid.2x2", Hue::amber, MoreActionGroup::view},
        {A::rotateAll, "rotate.right", Hue::olive, MoreActionGroup::pages},
        {A::searchable, "text.viewfinder", Hue::teal, MoreActionGroup::turnInto},
        {A::toWord, "doc.richtext", Hue::brown, MoreActionGroup::turnInto},
        {A::protect, "lock", Hue::red, MoreActionGroup::send},
        {A::delete_, "trash", Hue::red, MoreActionGroup::send},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.action)));
        EXPECT_EQ(symbol(c.action), c.symbol);
        EXPECT_EQ(hue(c.action), c.hue);
        EXPECT_EQ(group(c.action), c.group);
    }
}

TEST(MoreActionTest, PageCountUsesTheSingularForExactlyOne)
{
    struct Case {
        std::int64_t count;
        const char* want;
    };
    // Only 1 takes the singular, so 0 and -1 both read "pages". 1000 is written without a
    // thousands separator.
    for (const Case c : {Case{1, "1 page"}, Case{0, "0 pages"}, Case{2, "2 pages"}, Case{1000, "1000 pages"},
                         Case{-1, "-1 pages"}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(pageCountText(c.count), c.want);
    }
}

}  // namespace
}  // namespace quillo::kit
