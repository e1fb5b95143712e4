/*
 * Builds the link that opens one document and holds the looks and names of the quick actions. Both
 * tables are indexed by QuickAction's value, so they must follow its order.
 */
#include "QuilloWidgetsExtension/WidgetLinks.h"

namespace quillo::widgets {

namespace {

// Plain ASCII ranges keep the result the same in every locale, which isalnum would not.
bool keptInQueryValue(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

constexpr std::array<QuickActionLook, 3> kLooks{{
    {"Scan", "doc.viewfinder", PaletteColor::teal, WidgetLinks::scan},
    {"Import", "square.and.arrow.down", PaletteColor::sky, WidgetLinks::importFiles},
    {"Sign", "signature", PaletteColor::emerald, WidgetLinks::signature},
}};

constexpr std::array<std::string_view, 3> kActionNames{"scan", "importFiles", "sign"};

}  // namespace

std::string WidgetLinks::document(std::string_view id)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link = "quillo://open?doc=";
    // Room for the worst case, where every byte becomes three characters.
    link.reserve(link.size() + id.size() * 3);
    for (const char c : id) {
        // A plain char may be negative, which would make the index below negative. A space, 0x20,
        // becomes "%20"; a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (keptInQueryValue(byte)) {
            link.push_back(c);
        } else {
            link.push_back('%');
            link.push_back(kHex[byte >> 4]);
            link.push_back(kHex[byte & 0xF]);
        }
    }
    return link;
}

const QuickActionLook& look(QuickAction action) { return kLooks[static_cast<std::size_t>(action)]; }

std::string_view rawValue(QuickAction action) { return kActionNames[static_cast<std::size_t>(action)]; }

std::string_view ScanControl::actionLabel(bool opening) { return opening ? "Opening\u2026" : "Scan"; }

}  // namespace quillo::widgets
