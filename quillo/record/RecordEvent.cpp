/*
 * Builds usage events and derives from each one the word for the record's sets and the matching
 * analytics event. The factories fix which payload a kind carries, and the switches read just that
 * payload. A new kind needs a branch in both switches.
 */
#include "quillo/record/RecordEvent.h"

#include "quillo/telemetry/TelemetryEvent.h"

#include <utility>

namespace quillo::record {

RecordEvent RecordEvent::madeDocument(std::int64_t pages, std::string tool)
{
    return RecordEvent(Kind::madeDocument, pages, std::move(tool));
}

RecordEvent RecordEvent::converted(std::string format) { return RecordEvent(Kind::converted, 0, std::move(format)); }

RecordEvent RecordEvent::createdBlank(std::int64_t pages) { return RecordEvent(Kind::createdBlank, pages); }

RecordEvent RecordEvent::usedTool(std::string toolID) { return RecordEvent(Kind::usedTool, 0, std::move(toolID)); }

// These words end up in the saved record, so changing one would make earlier and later use of a
// tool count as two tools.
std::string RecordEvent::toolID() const
{
    switch (m_kind) {
    case Kind::madeDocument:
    case Kind::usedTool:
        return m_text;
    case Kind::converted:
        // The prefix keeps a format apart from a tool of the same name, and each format counts
        // separately: "docx" becomes "convert-docx".
        return "convert-" + m_text;
    case Kind::createdBlank:
        return "blank";
    case Kind::signed_:
        return "signature";
    case Kind::edited:
        return "editor";
    case Kind::createdForm:
        return "createForm";
    case Kind::filledForm:
        return "fillForm";
    case Kind::translatedDocument:
        return "translate";
    case Kind::liveTranslated:
        return "liveTranslate";
    case Kind::protected_:
        return "password";
    }
    return {};
}

std::optional<telemetry::TelemetryEvent> RecordEvent::telemetryEvent() const
{
    using telemetry::TelemetryEvent;
    switch (m_kind) {
    case Kind::madeDocument:
        return TelemetryEvent::madeDocument(m_pages, m_text);
    case Kind::converted:
        // The event carries no value for the second argument, so 0 is passed; the zeros and empty
        // values below are there for the same reason.
        return TelemetryEvent::converted(m_text, 0);
    case Kind::createdBlank:
        return TelemetryEvent::createdBlank(m_pages);
    case Kind::usedTool:
        return TelemetryEvent::openedTool(m_text);
    case Kind::signed_:
        return TelemetryEvent::signedDocument();
    case Kind::edited:
        return std::nullopt;
    case Kind::createdForm:
        return TelemetryEvent::builtForm(0);
    case Kind::filledForm:
        return TelemetryEvent::filledForm(0);
    case Kind::translatedDocument:
        return TelemetryEvent::translatedDocument(0, {});
    case Kind::liveTranslated:
        return TelemetryEvent::usedLiveTranslate({});
    case Kind::protected_:
        return TelemetryEvent::protectedDocument();
    }
    return std::nullopt;
}

}  // namespace quillo::record

std::size_t std::hash<quillo::record::RecordEvent>::operator()(const quillo::record::RecordEvent& event) const noexcept
{
    // Covers the three fields that equality compares, so equal events hash alike.
    std::size_t seed = std::hash<int>()(static_cast<int>(event.kind()));
    // The shifts feed the running seed back in, so the order of the fields matters as well as
    // their values.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::int64_t>()(event.pages()));
    mix(std::hash<std::string>()(event.text()));
    return seed;
}
