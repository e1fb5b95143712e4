/*
 * Puts together the header of a document picker: title and subtitle come from the navigation
 * functions, the captions for what goes in and out from two constant tables. kKindCaptions turns a
 * kind into two caption names, and workOrderCaption() turns a name into localised text, kept in a
 * process-wide map behind a mutex. resultPage() separately picks the miniature page for a kind.
 */
#include "quillo/kit/WorkOrder.h"

#include "platform/foundation/Localized.h"

#include <map>
#include <mutex>

namespace quillo::kit {

namespace {

struct Caption {
    std::string_view name;
    std::string_view english;
};

constexpr Caption kCaptions[] = {
    {"pdf", "PDF"},
    {"pdfScan", "PDF \u00b7 scan"},
    {"pdfForm", "PDF \u00b7 form"},
    {"stamped", "PDF \u00b7 stamped"},
    {"chosenPages", "PDF \u00b7 chosen pages"},
    {"reordered", "PDF \u00b7 reordered"},
    {"smaller", "PDF \u00b7 smaller"},
    {"numbered", "PDF \u00b7 numbered"},
    {"details", "details"},
    {"locked", "PDF \u00b7 locked"},
    {"flattened", "PDF \u00b7 flattened"},
    {"signed", "PDF \u00b7 signed"},
    {"images", "images"},
    {"tallImage", "one tall image"},
    {"paper", "paper"},
    {"filled", "PDF \u00b7 filled"},
    {"translated", "PDF \u00b7 translated"},
    {"blankPage", "blank page"},
    {"edited", "PDF \u00b7 edited"},
};

// Input and output caption of each kind, in the kinds' order; a leading "."
// marks an office extension, which is shown as it stands in every language.
constexpr std::pair<std::string_view, std::string_view> kKindCaptions[] = {
    {"pdf", "stamped"},    {"pdf", "chosenPages"}, {"pdf", "reordered"}, {"pdf", "smaller"},
    {"pdf", "numbered"},   {"pdf", "details"},     {"pdf", "locked"},    {"pdfScan", "flattened"},
    {"pdf", "signed"},     {"pdf", "images"},      {"pdf", "tallImage"}, {"pdf", "paper"},
    {"pdfScan", ".docx"},  {"pdfScan", ".xlsx"},   {"pdfScan", ".pptx"}, {"pdfForm", "filled"},
    {"pdfScan", "translated"}, {"blankPage", "pdf"},
};

// A name such as ".docx" skips both the lookup and the kept captions; an empty name does not count
// as an extension.
std::string captionOrExtension(std::string_view name)
{
    if (!name.empty() && name.front() == '.')
        return std::string(name);
    return workOrderCaption(name);
}

}  // namespace

std::string_view rawValue(ResultPage::Kind kind)
{
    // Indexed by the enum's value, so the names must stay in the order of ResultPage::Kind.
    constexpr std::string_view names[] = {"office", "source", "generic", "smaller", "bars", "tall", "locked"};
    return names[static_cast<std::size_t>(kind)];
}

const std::string& workOrderCaption(std::string_view name)
{
    static std::mutex mutex;
    // std::less<> lets find() search by string_view without building a string. Entries are never
    // erased and map nodes do not move, so a returned reference stays valid after the lock is
    // released.
    static std::map<std::string, std::string, std::less<>> looked;
    std::lock_guard lock(mutex);
    if (const auto found = looked.find(name); found != looked.end())
        return found->second;
    // A name that kCaptions does not list serves as its own English text.
    std::string_view english = name;
    for (const auto& caption : kCaptions)
        if (caption.name == name)
            english = caption.english;
    const auto [at, inserted] =
        looked.emplace(std::string(name), foundation::localized("workOrder.cap." + std::string(name), english));
    return at->second;
}

WorkOrder workOrder(navigation::ToolFlowKind kind)
{
    // The kind's value is the index, so a kind added or moved in ToolFlowKind needs its pair at
    // the same place in the table.
    const auto& [input, output] = kKindCaptions[static_cast<std::size_t>(kind)];
    return {navigation::title(kind), navigation::subtitle(kind), captionOrExtension(input), captionOrExtension(output)};
}

WorkOrder workOrder(navigation::EditorTool tool)
{
    return {navigation::title(tool), navigation::subtitle(tool), workOrderCaption("pdfScan"), workOrderCaption("edited")};
}

WorkOrder defaultWorkOrder(std::string title, std::string description)
{
    return {std::move(title), std::move(description), workOrderCaption("pdf"), workOrderCaption("pdf")};
}

ResultPage resultPage(navigation::ToolFlowKind kind)
{
    using K = navigation::ToolFlowKind;
    switch (kind) {
    case K::compress: return {ResultPage::Kind::smaller, {}};
    case K::password: return {ResultPage::Kind::locked, {}};
    case K::redact: return {ResultPage::Kind::bars, {}};
    case K::longImage: return {ResultPage::Kind::tall, {}};
    case K::toWord: return {ResultPage::Kind::office, "W"};
    case K::toExcel: return {ResultPage::Kind::office, "X"};
    case K::toPowerPoint: return {ResultPage::Kind::office, "P"};
    // Kinds without a look of their own share the generic page, and a new kind lands here until it
    // gets a case.
    default: return {ResultPage::Kind::generic, {}};
    }
}

}  // namespace quillo::kit
