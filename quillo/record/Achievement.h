#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::record {

// One entry of the fixed catalogue of achievements ("stamps"). Its id is the
// key under which the record keeps the date it was earned.
struct Achievement {
    // How an achievement is earned: doing one kind of thing once, using a
    // number of different tools, or keeping a number of pages off paper.
    enum class Kind { moment, range, volume };

    std::string id;      // "first_scan" ... "pages_1000"
    std::string title;   // localised when the catalogue is built
    std::string detail;  // localised at the same time
    std::string symbol;  // the symbol name drawn on the stamp
    Kind kind = Kind::moment;
    bool isMajor = false;  // the four headline stamps, drawn navy on white

    bool operator==(const Achievement&) const = default;
};

// "moment", "range", "volume".
std::string_view rawValue(Achievement::Kind kind);
// The kind of a raw value; nothing for any other text.
std::optional<Achievement::Kind> achievementKind(std::string_view rawValue);

// The catalogue of the fifteen achievements and the rule that decides which
// of them a record qualifies for.
class Achievements {
public:
    // The fifteen entries in catalogue order, built once on first use with the
    // texts of the language installed at that moment; never changed after.
    static const std::vector<Achievement>& all();
    // The entry with this id; nothing when there is none.
    static const Achievement* find(std::string_view id);
    // The ids whose condition holds for a page total, the tools used and
    // what was done with them, whether or not they are already earned. A
    // moment stamp marks a thing done, so it qualifies from `outcomes`; only
    // the first scan's comes from `tools`, where a capture's end reports it.
    // All three only grow, so a qualified id stays qualified.
    static std::set<std::string> qualifying(std::int64_t pagesOffPaper, const std::set<std::string>& tools,
                                            const std::set<std::string>& outcomes);
};

}  // namespace quillo::record
