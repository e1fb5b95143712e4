/*
 * Checks the catalogue of tool tiles: its groups and their order, lookup by key, search, group
 * titles, and the action behind a tile. It also checks the identifiers built on those actions,
 * namely route ids and the raw names of editor tools and flow kinds. Many expectations are exact
 * lists, so adding, moving or renaming a tile means updating the tables here.
 */
#include "quillo/navigation/ToolCatalog.h"

#include <gtest/gtest.h>

#include <set>

namespace quillo::navigation {
namespace {

using capture::CaptureMode;

// Reduces tiles to their keys in the given order, so comparing two lists checks the order as well
// as the content.
std::vector<std::string> keys(const std::vector<ToolItem>& tools)
{
    std::vector<std::string> out;
    for (const auto& tool : tools)
        out.push_back(tool.key);
    return out;
}

TEST(ToolCatalogTest, HoldsFiveGroupsOfThirtySevenUniqueTiles)
{
    const auto& groups = ToolCatalog::groups();
    // Pairs in a vector keep the order of the groups, which a map would lose.
    std::vector<std::pair<std::string, std::size_t>> shape;
    for (const auto& group : groups)
        shape.emplace_back(group.key, group.tools.size());
    const std::vector<std::pair<std::string, std::size_t>> want{
        {"scan", 11}, {"import", 3}, {"organize", 6}, {"protect", 10}, {"export", 7}};
    EXPECT_EQ(shape, want);

    const auto all = ToolCatalog::allTools();
    // The group sizes add up to the same number: 11 + 3 + 6 + 10 + 7 = 37. Stopping here on a
    // mismatch also keeps front() and back() from being called on an empty list.
    ASSERT_EQ(all.size(), 37u);
    std::set<std::string> unique;
    for (const auto& tool : all) {
        // A set refuses a second insert of the same key, so a duplicate shows up as false.
        EXPECT_TRUE(unique.insert(tool.key).second) << tool.key;
        EXPECT_FALSE(tool.isUnavailable) << tool.key;
    }
    EXPECT_EQ(all.front().key, "idCards");
    EXPECT_EQ(all.back().key, "toPowerpoint");
}

TEST(ToolCatalogTest, FeaturedTilesAndExactKeys)
{
    EXPECT_EQ(keys(ToolCatalog::featured()),
              (std::vector<std::string>{"idCards", "combine", "extractText", "compress"}));
    const auto powerPoint = ToolCatalog::tool("toPowerpoint");
    ASSERT_TRUE(powerPoint);
    // The tile's key is spelt toPowerpoint while the flow kind is toPowerPoint. The two are not
    // interchangeable: the lookup by key refuses the second spelling, and the flow kind parser
    // refuses the first.
    EXPECT_EQ(powerPoint->action, ToolAction::flow(ToolFlowKind::toPowerPoint));
    EXPECT_EQ(ToolCatalog::tool("toPowerPoint"), std::nullopt);
    EXPECT_EQ(ToolCatalog::tool("Combine"), std::nullopt);
}

TEST(ToolCatalogTest, SearchMatchesTitleGroupTitleAndKeywordsInCatalogueOrder)
{
    struct Case {
        const char* name;
        const char* query;
        std::vector<std::string> want;
    };
    // The group title that is searched is not that of the section a tile is listed in. The protect
    // section holds ten tiles, yet "protect" finds four, and "edit" finds tiles although no
    // section has that key.
    const Case cases[] = {
        {"the group key edit finds the edit tiles by group title and To Word by keyword", "edit",
         {"addImage", "fillAForm", "createAForm", "writeOnAForm", "markup", "toWord"}},
        {"capitals and spaces around are ignored", "  PDF\t", {"translateDocument", "createAPdf"}},
        {"protect finds only tiles grouped under it", "protect", {"password", "watermark", "redact", "signatures"}},
        {"a keyword in Arabic", "ترجمة", {"liveTranslate", "translateDocument"}},
        {"the key is not searched", "toPowerpoint", {}},
        {"the symbol is not searched", "creditcard", {}},
        {"a keyword by substring", "passp", {"idCards", "idPhoto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(ToolCatalog::tools(c.query)), c.want);
    }
    // An empty or blank query filters nothing and returns the whole catalogue.
    EXPECT_EQ(ToolCatalog::tools("").size(), 37u);
    EXPECT_EQ(ToolCatalog::tools(" \t ").size(), 37u);
}

TEST(ToolCatalogTest, GroupTitlesFallBackToExtraTitlesThenTheCapitalisedKey)
{
    EXPECT_EQ(ToolCatalog::title("edit"), "Edit");
    EXPECT_EQ(ToolCatalog::title("organize"), "Organize");
    EXPECT_EQ(ToolCatalog::title("tools"), "Tools");
    // Each word gets its own capital, and in the last case the remaining letters are lowered, so
    // "sHaRe" becomes "Share".
    EXPECT_EQ(ToolCatalog::title("more things"), "More Things");
    EXPECT_EQ(ToolCatalog::title("sHaRe"), "Share");
}

TEST(ToolCatalogTest, EditorTilesOpenTheEditorNotTheFlows)
{
    struct Case {
        const char* key;
        ToolAction want;
    };
    // Tile keys and editor tools do not always share a name: redact opens blur, and pageNumbers
    // opens numbering.
    const Case cases[] = {
        {"redact", ToolAction::editor(EditorTool::blur)},
        {"watermark", ToolAction::editor(EditorTool::watermark)},
        {"signatures", ToolAction::editor(EditorTool::signature)},
        {"pageNumbers", ToolAction::editor(EditorTool::numbering)},
        {"combine", ToolAction::merge()},
        {"shareOnWiFi", ToolAction::networkShare()},
        {"idCards", ToolAction::camera(CaptureMode::idCard)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ToolCatalog::tool(c.key)->action, c.want);
    }
    // Flow kinds named like these editor tiles exist as well, so the whole catalogue is swept to
    // make sure no tile leads to one. Other kinds of action are skipped before flowKind is asked.
    for (const auto& tool : ToolCatalog::allTools()) {
        if (tool.action.kind() != ToolAction::Kind::flow)
            continue;
        for (ToolFlowKind never : {ToolFlowKind::redact, ToolFlowKind::watermark, ToolFlowKind::signatures,
                                   ToolFlowKind::pageNumbers})
            EXPECT_NE(tool.action.flowKind(), never) << tool.key;
    }
}

TEST(ToolCatalogTest, RouteIdsOfActions)
{
    struct Case {
        const char* name;
        ToolAction action;
        std::optional<std::string> want;
    };
    // A flow uses its raw value without a prefix, while editor tools and camera modes get one. The
    // plain scan is the exception among the modes: it is "scan", not "camera-scan".
    const Case cases[] = {
        {"plain scan", ToolAction::camera(CaptureMode::scan), "scan"},
        {"another camera mode", ToolAction::camera(CaptureMode::megaScan), "camera-megaScan"},
        {"an editor tool", ToolAction::editor(EditorTool::paperSize), "editor-paperSize"},
        {"a flow by its raw value", ToolAction::flow(ToolFlowKind::compress), "compress"},
        {"merge", ToolAction::merge(), "merge"},
        {"file import", ToolAction::importFiles(), "importFiles"},
        {"image import", ToolAction::importImages(), "importImages"},
        {"network share", ToolAction::networkShare(), "networkShare"},
        {"switching to Tools has none", ToolAction::openTools(), std::nullopt},
        {"an unavailable action has none", ToolAction::unavailable("Soon"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action.routeID(), c.want);
    }
}

TEST(ToolCatalogTest, EditorToolsAndFlowKindsParseOnlyTheirExactNames)
{
    // The fixed count makes a newly added tool fail here until the test is updated. The loops
    // below then cover it without a new row.
    ASSERT_EQ(kAllEditorTools.size(), 11u);
    for (const EditorTool tool : kAllEditorTools) {
        EXPECT_EQ(editorToolFromRawValue(rawValue(tool)), tool);
        EXPECT_FALSE(title(tool).empty());
        EXPECT_FALSE(subtitle(tool).empty());
    }
    EXPECT_EQ(title(EditorTool::fields), "Create a Form");
    EXPECT_EQ(symbol(EditorTool::blur), "circle.slash");
    EXPECT_EQ(editorToolFromRawValue("Markup"), std::nullopt);
    for (const ToolFlowKind kind : kAllToolFlowKinds)
        EXPECT_EQ(toolFlowKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(toolFlowKindFromRawValue("toPowerpoint"), std::nullopt);
    EXPECT_EQ(rawValue(ToolFlowKind::blankDocument), "blankDocument");
}

}  // namespace
}  // namespace quillo::navigation
