/*
 * Turns the widget snapshot into JSON and back, under the same member names on both sides, so a
 * name changed in a writer has to change in its reader too. Reading fills the structs by position,
 * so the arguments must follow the field order of the header.
 */
#include "quillo/storage/WidgetSnapshot.h"

namespace quillo::storage {

using foundation::Json;

const WidgetSnapshot WidgetSnapshot::empty{};

Json WidgetSnapshot::Item::toJson() const
{
    return Json{{"id", id}, {"name", name}, {"pageCount", pageCount}};
}

WidgetSnapshot::Item WidgetSnapshot::Item::fromJson(const Json& json)
{
    return Item{foundation::required<std::string>(json, "id"), foundation::required<std::string>(json, "name"),
                foundation::required<std::int64_t>(json, "pageCount")};
}

Json WidgetSnapshot::toJson() const
{
    Json json = Json::object();
    foundation::setMember(json, "documentCount", documentCount);
    foundation::setMember(json, "recents", recents);
    return json;
}

WidgetSnapshot WidgetSnapshot::fromJson(const Json& json)
{
    return WidgetSnapshot{foundation::required<std::int64_t>(json, "documentCount"),
                          foundation::required<std::vector<Item>>(json, "recents")};
}

}  // namespace quillo::storage
