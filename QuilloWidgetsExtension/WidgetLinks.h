#pragma once

#include "QuilloWidgetsExtension/WidgetPalette.h"

#include <array>
#include <string>
#include <string_view>

namespace quillo::widgets {

// Every link a widget or the scan control opens; the app parses and routes
// them. The per-document link carries the document's relative path as the
// one query item "doc".
struct WidgetLinks {
    static constexpr std::string_view scan = "quillo://scan";
    static constexpr std::string_view importFiles = "quillo://import";
    static constexpr std::string_view files = "quillo://files";
    static constexpr std::string_view signature = "quillo://tool?name=signature";

    // "quillo://open?doc=" and the id percent-encoded as a query value:
    // everything but letters, digits, "-", ".", "_", "~" and "/" is escaped,
    // so "&", "=", "+", "#" and spaces in a path come back as they were.
    static std::string document(std::string_view id);
};

// The quick-actions widget's tiles, in the order they are laid out.
enum class QuickAction { scan, importFiles, sign };

inline constexpr std::array<QuickAction, 3> allQuickActions{QuickAction::scan, QuickAction::importFiles,
                                                            QuickAction::sign};

struct QuickActionLook {
    std::string_view title;   // shown as written, never translated
    std::string_view symbol;  // a name of the design's symbol table
    PaletteColor tint;
    std::string_view url;
};

const QuickActionLook& look(QuickAction action);
std::string_view rawValue(QuickAction action);

// The scan control of the desktop's launcher: one button that opens the scan
// link, labelled "Scan", and "Opening…" while the open runs.
struct ScanControl {
    static constexpr std::string_view kind = "com.orvik.quillo.ScanControl";
    static constexpr std::string_view displayName = "Scan with Quillo";
    static constexpr std::string_view description = "Open Quillo straight to the scanner.";
    static constexpr std::string_view symbol = "doc.viewfinder";
    static constexpr std::string_view label = "Scan";
    static std::string_view actionLabel(bool opening);
};

}  // namespace quillo::widgets
