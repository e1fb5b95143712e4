/*
 * Holds the fixed catalogue of achievements and works out which of them a user's page count, used
 * tools and outcomes have earned. The constant tables drive both halves: the catalogue is turned
 * into localized entries once, on first use, while qualifying() walks the rule tables and returns
 * bare ids. Those ids are plain strings that lead back to an entry through find(), so an id has to
 * be spelt alike in the catalogue and in the rules.
 */
#include "quillo/record/Achievement.h"

#include "platform/foundation/Localized.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillo::record {

namespace {

// The views point at string literals; buildCatalogue() copies them into the strings of the public
// entries.
struct CatalogueEntry {
    std::string_view id;
    std::string_view title;
    std::string_view detail;
    std::string_view symbol;
    Achievement::Kind kind;
    bool isMajor;
};

using Kind = Achievement::Kind;

// The order here is the order all() gives. The array's size is part of its type: a new row needs a
// higher count, and a count set too high would leave blank entries at the end.
constexpr std::array<CatalogueEntry, 15> kCatalogue{{
    {"first_scan", "First scan", "Scan anything at all.", "doc.viewfinder", Kind::moment, false},
    {"signed", "Signed", "Put your signature on a document.", "signature", Kind::moment, false},
    {"edited", "Marked up", "Change a document and save it.", "square.and.pencil", Kind::moment, false},
    {"form_maker", "Form maker", "Add fields to a page so someone else can fill it in.", "text.badge.plus",
     Kind::moment, true},
    {"form_filled", "Filled in", "Fill in a form without printing it.", "checklist", Kind::moment, false},
    {"translator", "Translator", "Translate a document into another language.", "character.bubble", Kind::moment,
     true},
    {"live_reader", "Read the sign", "Point the camera at something and read it translated.", "translate",
     Kind::moment, false},
    {"converted", "Made editable", "Turn a PDF into Word, Excel or PowerPoint.", "doc.richtext", Kind::moment,
     false},
    {"protected", "Under lock", "Put a password on something worth protecting.", "lock", Kind::moment, false},
    {"from_nothing", "From nothing", "Start a document from an empty page.", "doc.badge.plus", Kind::moment,
     false},
    {"five_tools", "Five tools", "Use five different tools.", "square.grid.2x2", Kind::range, false},
    {"ten_tools", "Ten tools", "Use ten different tools.", "square.grid.3x3", Kind::range, true},
    {"pages_100", "A hundred", "A hundred pages that never went near a printer.", "doc.on.doc", Kind::volume, false},
    {"pages_500", "Five hundred", "Five hundred pages kept off paper.", "doc.on.doc", Kind::volume, false},
    {"pages_1000", "A thousand", "A thousand pages kept off paper.", "doc.on.doc", Kind::volume, true},
}};

// The moment achievements and the one tool identifier each needs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kMomentTools{{
    {"first_scan", "scan"},
    {"signed", "signature"},
    {"edited", "editor"},
    {"form_maker", "createForm"},
    {"form_filled", "fillForm"},
    {"translator", "translate"},
    {"live_reader", "liveTranslate"},
    {"protected", "password"},
    {"from_nothing", "blank"},
}};

// The moment a finished capture reports as a used tool ("scan").
constexpr std::string_view kCaptureMoment = "first_scan";

// Each threshold is tested by itself, so 500 pages earn both pages_100 and pages_500.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 3> kPageThresholds{{
    {"pages_100", 100},
    {"pages_500", 500},
    {"pages_1000", 1000},
}};

std::vector<Achievement> buildCatalogue()
{
    std::vector<Achievement> all;
    all.reserve(kCatalogue.size());
    for (const CatalogueEntry& entry : kCatalogue) {
        // The id is part of the text keys, as in "achievement.signed.title", so renaming an id
        // also changes the keys its texts are looked up by.
        const std::string key = "achievement." + std::string(entry.id);
        all.push_back({std::string(entry.id), foundation::localized(key + ".title", entry.title),
                       foundation::localized(key + ".description", entry.detail), std::string(entry.symbol),
                       entry.kind, entry.isMajor});
    }
    return all;
}

}  // namespace

std::string_view rawValue(Achievement::Kind kind)
{
    switch (kind) {
    case Kind::moment:
        return "moment";
    case Kind::range:
        return "range";
    case Kind::volume:
        return "volume";
    }
    return {};
}

// Compares against rawValue(), so the spellings live in one place. The match is exact, and a new
// kind must be added to this list to be recognised.
std::optional<Achievement::Kind> achievementKind(std::string_view text)
{
    for (const Kind kind : {Kind::moment, Kind::range, Kind::volume})
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

const std::vector<Achievement>& Achievements::all()
{
    // Built on the first call and kept for the rest of the run, so the texts stay as they were
    // localized then, and the pointers find() hands out stay valid.
    static const std::vector<Achievement> catalogue = buildCatalogue();
    return catalogue;
}

const Achievement* Achievements::find(std::string_view id)
{
    const auto& catalogue = all();
    const auto it = std::find_if(catalogue.begin(), catalogue.end(), [id](const Achievement& a) { return a.id == id; });
    return it == catalogue.end() ? nullptr : &*it;
}

// Works from its arguments alone and returns everything they qualify for, not just what is new;
// telling new ones apart is up to the caller.
std::set<std::string> Achievements::qualifying(std::int64_t pagesOffPaper, const std::set<std::string>& tools,
                                               const std::set<std::string>& outcomes)
{
    std::set<std::string> ids;
    for (const auto& [id, tool] : kMomentTools) {
        // Only the capture counts by mere use. "signature" among the tools earns nothing here; it
        // has to be among the outcomes to give "signed".
        const auto& done = id == kCaptureMoment ? tools : outcomes;
        if (done.contains(std::string(tool)))
            ids.emplace(id);
    }
    // Conversions share a prefix instead of one identifier, so they cannot sit in kMomentTools; a
    // single tool with that prefix is enough.
    if (std::any_of(tools.begin(), tools.end(), [](const std::string& tool) { return tool.starts_with("convert-"); }))
        ids.emplace("converted");
    // A set holds each tool once, so repeated use does not add up, but every "convert-" identifier
    // counts separately. Ten tools earn both range achievements.
    if (tools.size() >= 5)
        ids.emplace("five_tools");
    if (tools.size() >= 10)
        ids.emplace("ten_tools");
    for (const auto& [id, threshold] : kPageThresholds)
        if (pagesOffPaper >= threshold)
            ids.emplace(id);
    return ids;
}

}  // namespace quillo::record
