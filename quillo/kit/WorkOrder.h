#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"

#include <string>

namespace quillo::kit {

// The illustrated header of a document picker: what goes in, what comes out,
// and the tool's title and description. Every text is already localised.
struct WorkOrder {
    std::string title;
    std::string description;
    std::string input;
    std::string output;

    friend bool operator==(const WorkOrder&, const WorkOrder&) = default;
};

// The look of a miniature page in the header.
struct ResultPage {
    enum class Kind { office, source, generic, smaller, bars, tall, locked };
    Kind kind = Kind::generic;
    std::string officeText;  // of `office`: "W", "X" or "P"

    friend bool operator==(const ResultPage&, const ResultPage&) = default;
};

// "office", "source", "generic", "smaller", "bars", "tall", "locked".
std::string_view rawValue(ResultPage::Kind kind);

// A caption of the caption table ("workOrder.cap.<name>"), looked up once per
// process and kept.
const std::string& workOrderCaption(std::string_view name);

WorkOrder workOrder(navigation::ToolFlowKind kind);
// Any editor tool: "PDF · scan" in, "PDF · edited" out.
WorkOrder workOrder(navigation::EditorTool tool);
// The default order of a picker given none: its own title and description,
// "PDF" in and out.
WorkOrder defaultWorkOrder(std::string title, std::string description);

// The output page the generic flow's picker shows for a kind.
ResultPage resultPage(navigation::ToolFlowKind kind);

}  // namespace quillo::kit
