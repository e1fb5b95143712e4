/*
 * Keeps the two lists behind all(): each constructor records the address of the constant it is
 * making, whole names in one list and prefixes in the other.
 */
#include "tests/roads/ObjectNames.h"

namespace quillo::roads {

namespace {

// Filled as the names below are made, before main: each holds itself.
std::vector<const ObjectName*>& wholeNames()
{
    // Built on the first call, so a constant initialized from another source file still finds a
    // list to join, whatever the order.
    static std::vector<const ObjectName*> names;
    return names;
}

std::vector<const ObjectNamePrefix*>& prefixes()
{
    static std::vector<const ObjectNamePrefix*> names;
    return names;
}

}  // namespace

ObjectName::ObjectName(const char* text, NameSetter setter) : DeclaredName(text, setter)
{
    wholeNames().push_back(this);
}

const std::vector<const ObjectName*>& ObjectName::all() { return wholeNames(); }

ObjectNamePrefix::ObjectNamePrefix(const char* text, NameSetter setter) : DeclaredName(text, setter)
{
    prefixes().push_back(this);
}

const std::vector<const ObjectNamePrefix*>& ObjectNamePrefix::all() { return prefixes(); }

}  // namespace quillo::roads
