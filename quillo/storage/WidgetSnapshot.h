#pragma once

#include "platform/foundation/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillo::storage {

// What the home-screen widgets know of the library: how many documents lie
// outside the vault and the first few of them. Its JSON form is the whole
// contract with the widget process: every member is required on reading,
// unknown members are skipped.
struct WidgetSnapshot {
    struct Item {
        std::string id;  // the document's relative path
        std::string name;
        std::int64_t pageCount = 0;

        foundation::Json toJson() const;
        static Item fromJson(const foundation::Json& json);  // throws foundation::DecodingError

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::int64_t documentCount = 0;
    std::vector<Item> recents;  // at most 4, in the library's order

    static const WidgetSnapshot empty;

    foundation::Json toJson() const;
    static WidgetSnapshot fromJson(const foundation::Json& json);  // throws foundation::DecodingError

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;
};

}  // namespace quillo::storage
