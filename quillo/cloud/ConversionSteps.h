#pragma once

#include "quillo/cloud/CloudConvert.h"

#include <optional>
#include <string>
#include <vector>

// What the conversion stepper shows for one stage: every row's state and
// detail, the connectors, the bar, the caption and the percentage.
namespace quillo::cloud {

struct ConversionStep {
    std::string title;
    std::string symbol;
};

enum class StepState { done, current, pending };

struct StepRow {
    std::string title;
    std::string symbol;     // "checkmark" once done
    StepState state = StepState::pending;
    std::string detail;     // empty: no detail line
    bool connectorDone = false;  // the connector under the row (none under the last)
    friend bool operator==(const StepRow&, const StepRow&) = default;
};

struct StepperContent {
    std::vector<StepRow> rows;
    double barFraction = 0;
    std::string caption;
    std::string percentage;  // "54%"
    bool finished = false;   // Open Document instead of Cancel
    bool spins = false;      // the current row shows the endless arc
    double arcFraction = 0.02;  // the current row's arc, at least 0.02
};

// The four steps of the office conversion screens.
std::vector<ConversionStep> officeConversionSteps();

// The index of the current row; none once finished.
std::optional<std::size_t> currentStepIndex(const CloudConvert::Stage& stage);
StepState stepState(const CloudConvert::Stage& stage, std::size_t row);
// Halves away from zero.
long long roundedPercent(double fraction);
std::string stageCaption(const CloudConvert::Stage& stage, const std::string& formatTitle);
std::string stageDetail(const CloudConvert::Stage& stage, const std::string& formatTitle);
StepperContent stepperContent(const CloudConvert::Stage& stage, const std::string& formatTitle,
                              const std::vector<ConversionStep>& steps);

}  // namespace quillo::cloud
