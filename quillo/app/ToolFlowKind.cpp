/*
 * Converts flow kinds to their string names and back through one table, indexed by the
 * enumerator's value one way and searched the other.
 */
#include "quillo/app/ToolFlowKind.h"

namespace quillo::app {

namespace {

// Order matters: position i must be the name of the enumerator with value i.
constexpr std::array<std::string_view, 18> kRawValues{
    "watermark", "split",     "reorder", "compress", "pageNumbers", "properties",   "password",
    "redact",    "signatures", "exportImages", "longImage", "print", "toWord", "toExcel",
    "toPowerPoint", "fillForm", "translate", "blankDocument",
};

}  // namespace

std::string_view rawValue(ToolFlowKind kind) { return kRawValues[static_cast<std::size_t>(kind)]; }

std::optional<ToolFlowKind> toolFlowKindFromRawValue(std::string_view raw)
{
    for (std::size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == raw)
            return kAllToolFlowKinds[i];
    return std::nullopt;
}

}  // namespace quillo::app
