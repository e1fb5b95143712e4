// Every symbol name a screen can ask for has a glyph of the icon font: the
// names written in the QML sources, read from the source tree, and the names
// the C++ catalogues and kinds hand to the screens.

#include "quillo/app/AppShortcuts.h"
#include "quillo/capture/CaptureMode.h"
#include "quillo/design/Symbols.h"
#include "quillo/library/HomeScreenModel.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolCatalog.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/pdf/forms/FormFieldStyle.h"
#include "quillo/record/Achievement.h"

#include <QFontDatabase>
#include <QRawFont>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillo::app {
namespace {

// Where each name was found, for the failure message.
using Uses = std::map<std::string, std::set<std::string>>;

// QUILLO_SOURCE_DIR names the root of the source tree; without it the working directory stands in.
// Either must hold a quillo directory, since the recursive iterator in qmlUses throws when its
// start path does not exist.
std::filesystem::path sourceDir()
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    return source ? std::filesystem::path(source) : std::filesystem::current_path();
}

std::string withoutComment(const std::string& line)
{
    // QML sources keep "//" out of their symbol strings, so the first one starts a comment.
    const auto at = line.find("//");
    return at == std::string::npos ? line : line.substr(0, at);
}

// Symbol names written in one QML text: every string literal bound to a
// `symbol`, `systemImage` or `...Symbol` property anywhere (declarations,
// bindings and JavaScript object literals), and to `name` directly inside a
// SymbolIcon. Literals a binding compares against (`x === "unlocking" ? ...`)
// are values, not names.
std::set<std::string> qmlSymbolNames(std::istream& text)
{
    // The value ends at the first comma, semicolon or closing brace, so neighbouring keys do not
    // leak in: { symbol: "house", key: "home" } gives "house" and not "home".
    static const std::regex binding(R"(\b(symbol|systemImage|[a-z]\w*Symbol)\s*:([^,;}]*))");
    static const std::regex nameBinding(R"(^name\s*:([^;}]*))");
    // Group 1 takes a comparison operator before the literal, group 2 the text between the quotes.
    // The last quote has a backslash because a bare one after the bracket would end the raw
    // string; the regex still reads it as a quote.
    static const std::regex literal(R"((===?|!==?)?\s*"([^"]*)\")");
    // Tested on the text before a brace, so the type name must stand on the same line as that
    // brace.
    static const std::regex opensIcon(R"(\bSymbolIcon\s*$)");

    std::set<std::string> names;
    const auto addLiterals = [&names](const std::string& value) {
        // In row.phase === "unlocking" ? "lock.open.fill" : "lock.fill" the first match carries
        // the operator, so unlocking is dropped; the two branches have none and are kept. Empty
        // literals are dropped too.
        for (std::sregex_iterator it(value.begin(), value.end(), literal), end; it != end; ++it) {
            if (!(*it)[1].matched && (*it)[2].length() > 0)
                names.insert((*it)[2].str());
        }
    };
    int depth = 0;
    std::vector<int> iconDepths;  // brace depths of the SymbolIcon blocks open
    for (std::string line; std::getline(text, line);) {
        const std::string code = withoutComment(line);
        for (std::sregex_iterator it(code.begin(), code.end(), binding), end; it != end; ++it)
            addLiterals((*it)[2].str());
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (code[i] == '{') {
                // The depth rises before it is stored, so an icon's entry is the depth of its own
                // contents. Inside an Item at depth 1 a SymbolIcon stores 2; a Text within it
                // works at 3, and its name is passed over.
                ++depth;
                if (std::regex_search(code.substr(0, i), opensIcon))
                    iconDepths.push_back(depth);
                continue;
            }
            if (code[i] == '}') {
                // Compared before the depth falls, to match the value stored at the opening brace;
                // an enclosing icon is then on top again.
                if (!iconDepths.empty() && iconDepths.back() == depth)
                    iconDepths.pop_back();
                --depth;
                continue;
            }
            // `name:` of the icon itself, at the start of a statement ("Accessible.name" is not).
            const bool startsStatement = i == 0 || code[i - 1] == ' ' || code[i - 1] == '\t' || code[i - 1] == ';'
                                         || code[i - 1] == '{';
            std::smatch match;
            // Kept in a local because match holds iterators into it and is read after the search.
            const std::string rest = code.substr(i);
            if (startsStatement && !iconDepths.empty() && iconDepths.back() == depth
                && std::regex_search(rest, match, nameBinding))
                addLiterals(match[1].str());
        }
    }
    return names;
}

Uses qmlUses()
{
    Uses uses;
    const auto root = sourceDir() / "quillo";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".qml")
            continue;
        std::ifstream file(entry.path());
        for (const auto& name : qmlSymbolNames(file))
            uses[name].insert(std::filesystem::relative(entry.path(), sourceDir()).string());
    }
    return uses;
}

Uses catalogueUses()
{
    Uses uses;
    const auto add = [&uses](std::string_view name, std::string where) { uses[std::string(name)].insert(std::move(where)); };
    for (const auto& tool : navigation::ToolCatalog::allTools())
        add(tool.symbol, "tool " + tool.key);
    for (const auto kind : navigation::kAllToolFlowKinds)
        add(navigation::symbol(kind), "flow kind");
    for (const auto tool : navigation::kAllEditorTools)
        add(navigation::symbol(tool), "editor tool");
    for (const auto mode : capture::kAllCaptureModes)
        add(capture::symbol(mode), "capture mode");
    for (const auto shape : pdf::allShapes())
        add(pdf::symbol(shape), "form field shape");
    for (const auto& achievement : record::Achievements::all())
        add(achievement.symbol, "achievement");
    for (const auto& job : library::HomeScreenModel::jobs())
        add(job.symbol, "home job " + job.id);
    // Casts 0 to tileCount - 1 to tiles, which relies on the enum's values running consecutively
    // from 0.
    for (int i = 0; i < kit::ArrivalScreen::tileCount; ++i)
        add(kit::ArrivalScreen::symbol(static_cast<kit::ArrivalScreen::Tile>(i)), "arrival tile");
    for (const auto& shortcut : appShortcuts())
        add(shortcut.systemImage, "app shortcut");
    return uses;
}

// Gives an empty string when each name has a codepoint, which is what the tests compare with;
// otherwise one line per missing name with the places that use it, so a single failure lists them
// together.
std::string missingGlyphs(const Uses& uses)
{
    std::ostringstream missing;
    for (const auto& [name, where] : uses) {
        if (design::symbolCodepoint(name))
            continue;
        missing << "\n  \"" << name << "\" in";
        for (const auto& place : where)
            missing << ' ' << place;
    }
    return missing.str();
}

TEST(SymbolCoverageTest, QmlScanFindsTheNamesOfEveryBindingForm)
{
    std::istringstream qml(R"(
        Item {
            property string symbol: "doc.text"
            readonly property var tabs: [ { key: "home", symbol: "house" }, { key: "me", symbol: "person.crop.circle" } ]
            ImportSourceCard { trailingSymbol: open ? "chevron.up" : "chevron.down" }
            SymbolIcon {
                name: row.phase === "unlocking" ? "lock.open.fill" : "lock.fill"
                Text { name: "not.an.icon" }
            }
            SymbolIcon { anchors.centerIn: parent; name: "doc"; size: 16 }
            Text { name: "plain.text" }  // symbol: "in.a.comment"
        }
    )");
    // Left out: home and me are values of key, unlocking is compared against, not.an.icon sits one
    // block deeper than the icon, plain.text is in no icon, and in.a.comment follows the slashes.
    EXPECT_EQ(qmlSymbolNames(qml), (std::set<std::string>{"chevron.down", "chevron.up", "doc", "doc.text", "house",
                                                         "lock.fill", "lock.open.fill", "person.crop.circle"}));
}

TEST(SymbolCoverageTest, EveryNameTheQmlSourcesUseHasAGlyph)
{
    const Uses uses = qmlUses();
    // A scan that finds nothing would have no missing glyphs and pass, so a minimum count is
    // required first.
    ASSERT_GT(uses.size(), 20u) << "the scan of " << sourceDir() << " found almost no symbol names";
    EXPECT_EQ(missingGlyphs(uses), "");
}

TEST(SymbolCoverageTest, EveryNameTheCataloguesAndKindsUseHasAGlyph)
{
    EXPECT_EQ(missingGlyphs(catalogueUses()), "");
}

TEST(SymbolCoverageTest, EveryGlyphOfTheTableIsInTheIconFont)
{
    const QString family = QString::fromUtf8(design::kSymbolFontFamily.data(), design::kSymbolFontFamily.size());
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << "the icon font is not installed";
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    ASSERT_TRUE(raw.isValid());
    // Qt may substitute another font for the family asked for, so the family is checked before the
    // glyphs; otherwise the loop could be testing the wrong font.
    ASSERT_EQ(raw.familyName(), family);
    for (const auto& glyph : design::symbolGlyphs())
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(glyph.codepoint)))
            << glyph.symbol << " -> " << glyph.iconName << " U+" << std::hex << static_cast<uint>(glyph.codepoint);
}

// The icon font's own list of icon names and their codepoints, as its package
// ships it for style sheets ("name": e8b6,).
std::map<std::string, char32_t> iconFontCodepoints()
{
    std::map<std::string, char32_t> out;
    // A file that cannot be opened gives no lines and so an empty map, which the caller's size
    // check turns into a failure.
    std::ifstream list("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
    // The whole line must match: "name": e8b6, gives the key name and, read in base 16, the value
    // 0xe8b6. The re delimiter lets the pattern hold a bracket followed by a quote.
    static const std::regex entry(R"re(^\s*"([a-z0-9_]+)"\s*:\s*([0-9a-fA-F]+)\s*,?\s*$)re");
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_match(line, match, entry))
            out[match[1].str()] = static_cast<char32_t>(std::stoul(match[2].str(), nullptr, 16));
    return out;
}

TEST(SymbolCoverageTest, EveryGlyphOfTheTableIsTheIconItNames)
{
    const auto codepoints = iconFontCodepoints();
    ASSERT_GT(codepoints.size(), 1000u) << "the icon font's codepoint list is missing";
    for (const auto& glyph : design::symbolGlyphs()) {
        const auto found = codepoints.find(std::string(glyph.iconName));
        // Fatal rather than an expectation, because the next check dereferences found.
        ASSERT_NE(found, codepoints.end()) << glyph.symbol << " -> " << glyph.iconName << ": no such icon";
        EXPECT_EQ(static_cast<uint>(found->second), static_cast<uint>(glyph.codepoint))
            << glyph.symbol << " -> " << glyph.iconName;
    }
}

TEST(SymbolCoverageTest, ToolTilesOfDifferentSymbolsDrawDifferentGlyphs)
{
    std::map<char32_t, std::string> symbolOf;
    for (const auto& tool : navigation::ToolCatalog::allTools()) {
        const auto codepoint = design::symbolCodepoint(tool.symbol);
        if (!codepoint)
            continue;  // reported by the catalogue test
        // emplace leaves an existing entry alone, so it->second is the symbol that first claimed
        // this codepoint. Tools sharing a symbol pass; two different symbols with one codepoint
        // fail, as their tiles would look the same.
        const auto [it, inserted] = symbolOf.emplace(*codepoint, tool.symbol);
        EXPECT_EQ(it->second, tool.symbol) << "the tile " << tool.key << " looks like every \"" << it->second << "\" tile";
    }
}

}  // namespace
}  // namespace quillo::app
