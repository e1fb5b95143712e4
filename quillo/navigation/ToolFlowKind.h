#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::navigation {

// The single-document tool flows, in their fixed order. The raw value of each
// is its case name; the router, deep links and scan returns carry it.
enum class ToolFlowKind {
    watermark,
    split,
    reorder,
    compress,
    pageNumbers,
    properties,
    password,
    redact,
    signatures,
    exportImages,
    longImage,
    print,
    toWord,
    toExcel,
    toPowerPoint,
    fillForm,
    translate,
    blankDocument,
};

inline constexpr std::array<ToolFlowKind, 18> kAllToolFlowKinds{
    ToolFlowKind::watermark,    ToolFlowKind::split,      ToolFlowKind::reorder,  ToolFlowKind::compress,
    ToolFlowKind::pageNumbers,  ToolFlowKind::properties, ToolFlowKind::password, ToolFlowKind::redact,
    ToolFlowKind::signatures,   ToolFlowKind::exportImages, ToolFlowKind::longImage, ToolFlowKind::print,
    ToolFlowKind::toWord,       ToolFlowKind::toExcel,    ToolFlowKind::toPowerPoint, ToolFlowKind::fillForm,
    ToolFlowKind::translate,    ToolFlowKind::blankDocument,
};

std::string_view rawValue(ToolFlowKind kind);
// Exactly one of the eighteen names, case-sensitive.
std::optional<ToolFlowKind> toolFlowKindFromRawValue(std::string_view raw);

// The kind's title and one-line description, looked up in the current
// language at every call ("flow.common.kind.<raw>.title" and ".subtitle"),
// and its symbol name.
std::string title(ToolFlowKind kind);
std::string subtitle(ToolFlowKind kind);
std::string_view symbol(ToolFlowKind kind);

}  // namespace quillo::navigation
