#pragma once

#include "quillo/navigation/ToolAction.h"
#include "quillo/design/Palette.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::navigation {

// One tile of the Tools tab. Equal when all nine fields are equal.
struct ToolItem {
    std::string key;    // unique in the catalogue; the tile's identity
    std::string title;  // localised when the catalogue was built
    std::string symbol;
    ToolAction action;
    std::string groupKey;  // the group it is listed and searched under
    bool isNew = false;
    bool isUnavailable = false;
    design::Palette::Hue hue = design::Palette::Hue::ink;
    std::vector<std::string> keywords;  // lower case

    const std::string& id() const { return key; }

    // Whether a search query finds the tile: the query trimmed of spaces and
    // tabs at both ends and lower-cased, then a literal substring of the
    // lower-cased title, group title or any keyword, tried in that order. An
    // empty query matches every tile; the key and the symbol are not searched.
    bool matches(std::string_view query) const;

    friend bool operator==(const ToolItem&, const ToolItem&) = default;
};

// The fixed catalogue of tools: five groups of tiles, built once per process
// with the language of that moment.
struct ToolCatalog {
    struct Group {
        std::string key;
        std::string title;
        std::vector<ToolItem> tools;

        const std::string& id() const { return key; }
        friend bool operator==(const Group&, const Group&) = default;
    };

    static const std::vector<Group>& groups();
    // Titles of the group keys that have no group of their own ("edit", "tools").
    struct ExtraTitle {
        std::string key;
        std::string title;
    };
    static const std::vector<ExtraTitle>& extraGroupTitles();

    // Every tile, groups in order and tiles in order within each.
    static std::vector<ToolItem> allTools();
    // The first tile with exactly this key.
    static std::optional<ToolItem> tool(std::string_view key);
    // ID Cards, Combine, Extract Text and Compress.
    static std::vector<ToolItem> featured();
    static std::vector<ToolItem> tools(std::string_view matching);
    // A group's title, else an extra title, else the key capitalised.
    static std::string title(std::string_view groupKey);
};

}  // namespace quillo::navigation
