/*
 * Maps an event's kind to the name and the parameters sent for it. The kinds share one number and
 * two texts, so the switch in parameters decides what a stored value means by the key it goes out
 * under. A new kind needs a case in both switches, or it is sent with an empty name or without its
 * payload.
 */
#include "quillo/telemetry/TelemetryEvent.h"

namespace quillo::telemetry {

std::string TelemetryEvent::name() const
{
    switch (m_kind) {
    case Kind::openedTool:
        return "opened_tool";
    case Kind::madeDocument:
        return "made_document";
    case Kind::converted:
        return "converted";
    case Kind::conversionFailed:
        return "conversion_failed";
    case Kind::builtForm:
        return "built_form";
    case Kind::filledForm:
        return "filled_form";
    case Kind::translatedDocument:
        return "translated_document";
    case Kind::usedLiveTranslate:
        return "live_translate";
    case Kind::createdBlank:
        return "created_blank";
    case Kind::earnedStamp:
        return "earned_stamp";
    case Kind::signedDocument:
        return "signed_document";
    case Kind::protectedDocument:
        return "protected_document";
    case Kind::sharedRecord:
        return "shared_record";
    }
    // Reached only when m_kind holds none of the listed values. Without a default label the
    // compiler can warn about a kind that has no case.
    return {};
}

analytics::Parameters TelemetryEvent::parameters() const
{
    switch (m_kind) {
    case Kind::openedTool:
        return {{"tool", m_text}};
    case Kind::madeDocument:
        // An event made with 3 pages and the tool "merge" gives pages 3 and tool "merge".
        return {{"pages", m_number}, {"tool", m_text}};
    case Kind::converted:
        return {{"format", m_text}, {"pages", m_number}};
    case Kind::conversionFailed:
        return {{"format", m_text}, {"reason", m_secondText}};
    case Kind::builtForm:
    case Kind::filledForm:
        return {{"fields", m_number}};
    case Kind::translatedDocument:
        return {{"pages", m_number}, {"target", m_text}};
    case Kind::usedLiveTranslate:
        return {{"target", m_text}};
    case Kind::createdBlank:
        return {{"pages", m_number}};
    case Kind::earnedStamp:
        return {{"stamp", m_text}};
    case Kind::signedDocument:
    case Kind::protectedDocument:
    case Kind::sharedRecord:
        return {};
    }
    return {};
}

}  // namespace quillo::telemetry
