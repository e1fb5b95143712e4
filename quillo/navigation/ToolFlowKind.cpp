/*
 * Maps each tool flow to its raw name, texts and symbol, and a raw name back to its flow. Two
 * constant tables are indexed by the enumerator's numeric value, so both must stay in the enum's
 * declaration order. The raw name also forms the localisation keys, which ties translations to it.
 */
#include "quillo/navigation/ToolFlowKind.h"

#include "platform/foundation/Localized.h"

namespace quillo::navigation {

namespace {

// Entry i names the enumerator with value i, for example 12 for toWord. The size is fixed: an
// entry too many fails to compile, while a missing one leaves an empty name at the end.
constexpr std::array<std::string_view, 18> kRawValues{
    "watermark", "split",     "reorder", "compress", "pageNumbers", "properties",   "password",
    "redact",    "signatures", "exportImages", "longImage", "print", "toWord", "toExcel",
    "toPowerPoint", "fillForm", "translate", "blankDocument",
};

struct KindTexts {
    std::string_view title;
    std::string_view subtitle;
    std::string_view symbol;
};

// Same order as kRawValues. Titles need not resemble the names: index 1 is `split`, titled
// "Extract Pages".
constexpr std::array<KindTexts, 18> kTexts{{
    {"Watermark", "Stamp text across the pages, and control how it looks.", "drop"},
    {"Extract Pages", "Tap the pages you want, and take them out.", "scissors"},
    {"Reorder Pages", "Drag pages into order, rotate or remove them.", "arrow.up.arrow.down"},
    {"Reduce File Size", "Make the file smaller, with the tradeoff shown first.", "arrow.down.circle"},
    {"Page Numbers", "Number the pages, previewed on a real one.", "number"},
    {"Properties", "What this file says about itself.", "info.circle"},
    {"Password", "Lock it, and choose what recipients may do.", "lock"},
    {"Redact", "Permanently obscure part of a page.", "eye.slash"},
    {"Signatures", "Create and keep signatures to reuse.", "signature"},
    {"Export as Images", "Save pages to your photo library.", "photo.stack"},
    {"Long Image", "Stack every page into one tall image.", "arrow.down.doc"},
    {"Print", "Send it to a printer.", "printer"},
    {"To Word",
     "Rebuild the PDF as an editable Word file on the Quillo server. Needs internet; the file is deleted right "
     "after.",
     "doc.richtext"},
    {"To Excel",
     "Tables, amounts and dates as real spreadsheet cells, on the Quillo server. Needs internet; the file is "
     "deleted right after.",
     "tablecells"},
    {"To PowerPoint",
     "Every page as an editable slide, on the Quillo server. Needs internet; the file is deleted right after.",
     "rectangle.on.rectangle.angled"},
    {"Fill a Form", "Type into a PDF that has fields in it \u2014 tick the boxes, choose the answers, sign it.",
     "checklist"},
    {"Translate Document",
     "A whole document in another language, translated on the page and saved as a file. For live translation "
     "through the camera, use Translate in the scanner.",
     "character.bubble"},
    {"Create a PDF", "Start from an empty page \u2014 pick the paper, then write, sign or draw on it.",
     "doc.badge.plus"},
}};

// The index is unchecked, so `kind` must be a declared enumerator.
const KindTexts& texts(ToolFlowKind kind) { return kTexts[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string title(ToolFlowKind kind)
{
    // For `split` this looks up "flow.common.kind.split.title" and passes "Extract Pages" along as
    // the English text.
    return foundation::localized("flow.common.kind." + std::string(rawValue(kind)) + ".title", texts(kind).title);
}

std::string subtitle(ToolFlowKind kind)
{
    return foundation::localized("flow.common.kind." + std::string(rawValue(kind)) + ".subtitle",
                                 texts(kind).subtitle);
}

// The view points into a constant table and stays valid for the whole run.
std::string_view symbol(ToolFlowKind kind) { return texts(kind).symbol; }

std::string_view rawValue(ToolFlowKind kind) { return kRawValues[static_cast<std::size_t>(kind)]; }

std::optional<ToolFlowKind> toolFlowKindFromRawValue(std::string_view raw)
{
    // The position found is reused in kAllToolFlowKinds, which therefore has to keep the same
    // order: "toWord" is found at 12 and gives element 12. "toword" and an empty string give
    // nullopt.
    for (std::size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == raw)
            return kAllToolFlowKinds[i];
    return std::nullopt;
}

}  // namespace quillo::navigation
