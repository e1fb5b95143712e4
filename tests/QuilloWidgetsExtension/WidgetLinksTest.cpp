/*
 * Checks the widgets' links, texts and settings without drawing anything: where each link leads,
 * the rows and count texts made from a snapshot, the colours for each style and the families each
 * widget comes in. The tests run tables of inputs through the widget functions and compare the
 * results. Links are parsed with the app's own DeepLink, so a change on either side shows up here,
 * and document links are also read back by Python's URL parser. That step starts /usr/bin/python3,
 * which must be present.
 */
#include "QuilloWidgetsExtension/WidgetContent.h"
#include "QuilloWidgetsExtension/WidgetFamily.h"
#include "QuilloWidgetsExtension/WidgetLinks.h"
#include "QuilloWidgetsExtension/WidgetPalette.h"
#include "quillo/navigation/DeepLink.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::widgets {
namespace {

using navigation::DeepLink;
using design::InterfaceStyle;
using design::Rgba;

// The "doc" value as Python's URL parser reads the link back.
std::string pythonDocValue(const std::string& link)
{
    // With -c the link arrives as sys.argv[1]. keep_blank_values keeps `doc=` for an empty id,
    // where looking up 'doc' would otherwise fail, and end='' keeps a newline out of the compared
    // output.
    const auto result = test::runTool(
        {"/usr/bin/python3", "-c",
         "import sys, urllib.parse as p\n"
         "print(p.parse_qs(p.urlsplit(sys.argv[1]).query, keep_blank_values=True)['doc'][0], end='')",
         link});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(WidgetLinksTest, FixedLinksReachTheirRoutes)
{
    EXPECT_EQ(DeepLink::parse(WidgetLinks::scan), DeepLink::scan(capture::CaptureMode::scan));
    EXPECT_EQ(DeepLink::parse(WidgetLinks::importFiles), DeepLink::importFiles()) << "files, not images";
    EXPECT_EQ(DeepLink::parse(WidgetLinks::files), DeepLink::files());
    EXPECT_EQ(DeepLink::parse(WidgetLinks::signature), DeepLink::tool(navigation::EditorTool::signature));

    // Laid out scan, import, sign; each tile opens its own link.
    const std::vector<std::pair<QuickAction, std::string_view>> tiles{
        {QuickAction::scan, WidgetLinks::scan},
        {QuickAction::importFiles, WidgetLinks::importFiles},
        {QuickAction::sign, WidgetLinks::signature}};
    // An assertion and not an expectation, because the loop indexes both lists with the same i.
    ASSERT_EQ(allQuickActions.size(), tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(allQuickActions[i], tiles[i].first);
        EXPECT_EQ(look(tiles[i].first).url, tiles[i].second);
    }
    EXPECT_EQ(look(QuickAction::importFiles).title, "Import");
    EXPECT_EQ(look(QuickAction::sign).symbol, "signature");
    EXPECT_EQ(ScanControl::actionLabel(false), "Scan");
    EXPECT_EQ(ScanControl::actionLabel(true), "Opening\u2026");
}

TEST(WidgetLinksTest, DocumentLinksGiveThePathBack)
{
    // In the delimiter case a bare & would start a second parameter, + would be read as a space
    // and # would end the query, so each is escaped: `a&doc=b+c` becomes `a%26doc%3Db%2Bc`.
    const struct {
        const char* name;
        std::string id;
        std::string want;  // empty: not checked beyond the round trip
    } cases[] = {
        {"a plain name", "Scan.pdf", "quillo://open?doc=Scan.pdf"},
        {"a space", "Work Notes/My Scan.pdf", "quillo://open?doc=Work%20Notes/My%20Scan.pdf"},
        {"a slash stays", "Work/Deep/a.pdf", "quillo://open?doc=Work/Deep/a.pdf"},
        {"an empty id", "", "quillo://open?doc="},
        {"query delimiters", "a&doc=b+c#d?.pdf", "quillo://open?doc=a%26doc%3Db%2Bc%23d%3F.pdf"},
        {"a per cent sign", "100%.pdf", "quillo://open?doc=100%25.pdf"},
        {"letters outside ASCII", "R\u00e9sum\u00e9 \u6587\u4ef6.pdf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = WidgetLinks::document(c.id);
        if (!c.want.empty()) {
            EXPECT_EQ(link, c.want);
        }
        EXPECT_EQ(DeepLink::parse(link), DeepLink::open(c.id));
        // An encoder and a parser that share a mistake would still agree with each other; reading
        // the link with a separate parser brings it to light.
        EXPECT_EQ(pythonDocValue(link), c.id);
    }
}

TEST(WidgetLinksTest, RowsFollowTheFamilyAndTheCountsTheirPlurals)
{
    storage::WidgetSnapshot seven{9, {}};
    // Item i has i pages, so D0 has none and D1 gives the singular "1 page" checked below.
    for (int i = 0; i < 7; ++i)
        seven.recents.push_back({"d" + std::to_string(i) + ".pdf", "D" + std::to_string(i), i});
    storage::WidgetSnapshot four = seven;
    // Keeps the count of 9 while holding four items, so rows worked out from the count would give
    // 5 for the large family instead of 4.
    four.recents.resize(4);
    const struct {
        const char* name;
        // A reference, so the snapshots above must outlive the table.
        const storage::WidgetSnapshot& snapshot;
        WidgetFamily family;
        std::size_t rows;
    } cases[] = {
        {"medium with seven", seven, WidgetFamily::systemMedium, 3},
        {"medium with four", four, WidgetFamily::systemMedium, 3},
        {"large with four", four, WidgetFamily::systemLarge, 4},
        {"large with seven", seven, WidgetFamily::systemLarge, 5},
        {"no recents", storage::WidgetSnapshot::empty, WidgetFamily::systemLarge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Medium stops at 3 rows and large at 5; with fewer recents than that, the number of
        // recents decides. The size is asserted before the rows are used as indexes into the
        // recents.
        const auto rows = WidgetContent::recentRows(c.snapshot, c.family);
        ASSERT_EQ(rows.size(), c.rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.snapshot.recents[i].id) << "in the snapshot's order";
            EXPECT_EQ(rows[i].link, WidgetLinks::document(rows[i].id)) << "each row opens its own document";
        }
    }
    EXPECT_EQ(WidgetContent::recentRows(seven, WidgetFamily::systemMedium)[1].pages, "1 page");

    const struct {
        std::int64_t count;
        const char* pages;
        const char* documents;
        const char* inlineTitle;
    } counts[] = {
        {0, "0 pages", "0 documents", "0 PDFs"},
        {1, "1 page", "1 document", "1 PDFs"},  // the inline key has one form
        {2, "2 pages", "2 documents", "2 PDFs"},
        {1284, "1284 pages", "1284 documents", "1284 PDFs"},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.count);
        // One number goes through all three texts. The singular applies at 1 but not at 0, and
        // 1284 comes out without a thousands separator.
        EXPECT_EQ(WidgetContent::pageCountText(c.count), c.pages);
        EXPECT_EQ(WidgetContent::documentCountText(c.count), c.documents);
        EXPECT_EQ(WidgetContent::inlineCountText(c.count), c.inlineTitle);
    }
    // The first recent counts as the latest, and an empty list gives an empty string.
    EXPECT_EQ(WidgetContent::latestName(seven), "D0");
    EXPECT_EQ(WidgetContent::latestName(storage::WidgetSnapshot::empty), "");
}

TEST(WidgetLinksTest, PaletteColoursForEachStyle)
{
    // Opacity comes last in each colour. In the dark style the two inks share their red, green and
    // blue and differ in opacity alone, 0.6 against 0.45.
    const struct {
        const char* name;
        PaletteColor color;
        InterfaceStyle style;
        Rgba want;
    } cases[] = {
        {"teal, light", PaletteColor::teal, InterfaceStyle::light, {13, 148, 136, 1}},
        {"teal, dark", PaletteColor::teal, InterfaceStyle::dark, {20, 184, 166, 1}},
        {"unspecified draws light", PaletteColor::background, InterfaceStyle::unspecified, {0xFA, 0xFB, 0xFC, 1}},
        {"background, dark", PaletteColor::background, InterfaceStyle::dark, {0x16, 0x17, 0x19, 1}},
        {"tertiary ink, dark", PaletteColor::inkTertiary, InterfaceStyle::dark, {0xF5, 0xF6, 0xF7, 0.45}},
        {"secondary ink, dark", PaletteColor::inkSecondary, InterfaceStyle::dark, {0xF5, 0xF6, 0xF7, 0.6}},
        {"on accent, light", PaletteColor::onAccent, InterfaceStyle::light, {255, 255, 255, 1}},
        {"on accent, dark", PaletteColor::onAccent, InterfaceStyle::dark, {0, 0, 0, 1}},
        {"sky, dark", PaletteColor::sky, InterfaceStyle::dark, {0x38, 0xBD, 0xF8, 1}},
        {"emerald, light", PaletteColor::emerald, InterfaceStyle::light, {0x05, 0x96, 0x69, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WidgetPalette::resolved(c.color, c.style), c.want);
    }
    const Rgba plate = WidgetPalette::plate(PaletteColor::teal, InterfaceStyle::dark);
    // Opacity is set to 1 in the copy so that this line compares the three channels alone; the
    // next one checks the opacity by itself.
    EXPECT_EQ((Rgba{plate.red, plate.green, plate.blue, 1}), (Rgba{20, 184, 166, 1}));
    EXPECT_DOUBLE_EQ(plate.opacity, 0.15);
}

TEST(WidgetLinksTest, EachWidgetComesInItsFamiliesOnly)
{
    using F = WidgetFamily;
    // Order counts, both of the widgets and of the families inside each, since they are compared
    // element by element.
    const std::vector<std::pair<std::string_view, std::vector<F>>> want{
        {"QuilloScan", {F::accessoryCircular}},
        {"QuilloQuickActions", {F::systemSmall, F::systemMedium}},
        {"QuilloRecents", {F::systemMedium, F::systemLarge}},
        {"QuilloRecentCount", {F::accessoryRectangular, F::accessoryInline}},
    };
    // Stops here on a different length, before the loop could index past the end of the bundle.
    ASSERT_EQ(widgetBundle().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(std::string(want[i].first));
        const auto& widget = widgetBundle()[i];
        EXPECT_EQ(widget.identifier, want[i].first);
        std::vector<F> families;
        // A family slot may be unset. Such slots are skipped, so the comparison sees the ones that
        // are set, in their order.
        for (const auto& family : widget.families)
            if (family)
                families.push_back(*family);
        EXPECT_EQ(families, want[i].second);
    }
    // Whether a widget is drawn on the palette's background goes by its kind: recents is,
    // recentCount isn't.
    EXPECT_TRUE(describe(WidgetKind::recents).paletteBackground);
    EXPECT_FALSE(describe(WidgetKind::recentCount).paletteBackground) << "accessories stay clear";
}

}  // namespace
}  // namespace quillo::widgets
