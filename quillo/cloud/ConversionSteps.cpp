/*
 * Turns a conversion stage into the plain values a stepper view draws, and keeps nothing between
 * calls. stepperContent gathers the rest: stepState, built on currentStepIndex, places each row,
 * stageDetail words the current one, and stageCaption gives the line for the whole. Rows and
 * stages are linked by position alone, so the order in officeConversionSteps and the indexes in
 * currentStepIndex must change together.
 */
#include "quillo/cloud/ConversionSteps.h"

#include "platform/foundation/Localized.h"

#include <algorithm>
#include <cmath>

namespace quillo::cloud {

using Kind = CloudConvert::Stage::Kind;
using foundation::localized;

std::vector<ConversionStep> officeConversionSteps()
{
    return {{localized("conversion.step.uploading", "Uploading"), "arrow.up.doc"},
            {localized("conversion.step.converting", "Converting"), "doc.richtext"},
            {localized("conversion.step.downloading", "Downloading"), "arrow.down.doc"},
            {localized("conversion.step.done", "Done"), "checkmark"}};
}

std::optional<std::size_t> currentStepIndex(const CloudConvert::Stage& stage)
{
    switch (stage.kind) {
    case Kind::uploading: return 0;
    // Queued has no row of its own: it shares the converting row, where stageDetail and the
    // spinning arc tell the two apart.
    case Kind::queued:
    case Kind::converting: return 1;
    case Kind::downloading: return 2;
    case Kind::finished: return std::nullopt;
    }
    return std::nullopt;
}

StepState stepState(const CloudConvert::Stage& stage, std::size_t row)
{
    const auto current = currentStepIndex(stage);
    // No current row means finished, so every row is done. While downloading (index 2), rows 0 and
    // 1 are done, 2 is current and 3 is pending.
    if (!current || row < *current)
        return StepState::done;
    return row == *current ? StepState::current : StepState::pending;
}

// Rounded, not cast: 0.29 * 100 comes out just under 29 in binary and a cast would give 28.
long long roundedPercent(double fraction) { return std::llround(fraction * 100); }

std::string stageCaption(const CloudConvert::Stage& stage, const std::string& formatTitle)
{
    switch (stage.kind) {
    case Kind::uploading: return localized("conversion.caption.uploading", "Uploading to the Quillo server");
    case Kind::converting:
        return foundation::format(localized("conversion.caption.converting", "Rebuilding the layout as %@"),
                                  formatTitle);
    case Kind::downloading: return localized("conversion.caption.downloading", "Almost there");
    case Kind::queued: return localized("conversion.caption.queued", "Queued on the server");
    case Kind::finished:
        return localized("conversion.caption.finished", "Converted — the server has already deleted your file");
    }
    return {};
}

namespace {

std::string_view phaseWord(CloudConvert::Stage::Phase phase)
{
    switch (phase) {
    case CloudConvert::Stage::Phase::reading: return "Reading";
    case CloudConvert::Stage::Phase::layout: return "Laying out";
    case CloudConvert::Stage::Phase::writing: return "Writing";
    }
    return "Reading";
}

}  // namespace

std::string stageDetail(const CloudConvert::Stage& stage, const std::string& formatTitle)
{
    // The stage's own fraction, not the overall one: a completed upload reads 100% here while the
    // bar stands near 22%.
    const long long percent = roundedPercent(stage.fraction);
    switch (stage.kind) {
    case Kind::uploading:
        return foundation::format(localized("conversion.detail.uploading", "Sending the PDF · %lld%%"), percent);
    case Kind::queued: return localized("conversion.detail.queued", "Waiting for the server…");
    case Kind::converting:
        // Until a page count is known there is nothing to count against; this also keeps the upper
        // bound below at 1 or more.
        if (stage.pages < 1)
            return localized("conversion.detail.convertingIndeterminate", "Reading the pages…");
        // The page is held within 1 to pages: page 0 of 5 reads as 1 of 5, and page 7 of 5 as 5 of
        // 5.
        return foundation::format(localized("conversion.detail.convertingProgress", "%@ page %lld of %lld"),
                                  phaseWord(stage.phase), std::min(stage.pages, std::max(stage.page, 1)),
                                  stage.pages);
    case Kind::downloading:
        return foundation::format(localized("conversion.detail.downloading", "Receiving the %@ file · %lld%%"),
                                  formatTitle, percent);
    case Kind::finished: return {};
    }
    return {};
}

StepperContent stepperContent(const CloudConvert::Stage& stage, const std::string& formatTitle,
                              const std::vector<ConversionStep>& steps)
{
    StepperContent content;
    const std::string done = localized("Done", "Done");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        StepRow row{steps[i].title, steps[i].symbol, stepState(stage, i), {}, false};
        if (row.state == StepState::done) {
            row.symbol = "checkmark";
            row.detail = done;
        } else if (row.state == StepState::current) {
            row.detail = stageDetail(stage, formatTitle);
        }
        const auto current = currentStepIndex(stage);
        // A connector fills once the row above it is done: while downloading, those under rows 0
        // and 1 are filled and the one under row 2 is not. The last row has none, even when
        // finished.
        row.connectorDone = i + 1 < steps.size() && (!current || i < *current);
        content.rows.push_back(std::move(row));
    }
    content.barFraction = stage.overallFraction();
    content.caption = stageCaption(stage, formatTitle);
    // Taken from the bar's value so that the number and the bar agree.
    content.percentage = std::to_string(roundedPercent(content.barFraction)) + "%";
    content.finished = stage.kind == Kind::finished;
    content.spins = stage.kind == Kind::queued;
    // The floor keeps a sliver of arc visible at fraction 0. Like the detail text, the arc follows
    // the stage's own fraction.
    content.arcFraction = std::max(0.02, stage.fraction);
    return content;
}

}  // namespace quillo::cloud
