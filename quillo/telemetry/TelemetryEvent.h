#pragma once

#include "platform/analytics/Analytics.h"

#include <cstdint>
#include <string>

namespace quillo::telemetry {

// One analytics event of the closed set the app sends: a fixed lower snake
// case name and a parameter map of integers and texts (empty, never missing,
// for the cases without payload). `Telemetry::Event` names this type.
class TelemetryEvent {
public:
    enum class Kind {
        openedTool,
        madeDocument,
        converted,
        conversionFailed,
        builtForm,
        filledForm,
        translatedDocument,
        usedLiveTranslate,
        createdBlank,
        earnedStamp,
        signedDocument,
        protectedDocument,
        sharedRecord,
    };

    static TelemetryEvent openedTool(std::string tool) { return {Kind::openedTool, 0, std::move(tool)}; }
    static TelemetryEvent madeDocument(std::int64_t pages, std::string tool)
    {
        return {Kind::madeDocument, pages, std::move(tool)};
    }
    static TelemetryEvent converted(std::string format, std::int64_t pages)
    {
        return {Kind::converted, pages, std::move(format)};
    }
    static TelemetryEvent conversionFailed(std::string format, std::string reason)
    {
        return {Kind::conversionFailed, 0, std::move(format), std::move(reason)};
    }
    static TelemetryEvent builtForm(std::int64_t fields) { return {Kind::builtForm, fields}; }
    static TelemetryEvent filledForm(std::int64_t fields) { return {Kind::filledForm, fields}; }
    static TelemetryEvent translatedDocument(std::int64_t pages, std::string target)
    {
        return {Kind::translatedDocument, pages, std::move(target)};
    }
    static TelemetryEvent usedLiveTranslate(std::string target) { return {Kind::usedLiveTranslate, 0, std::move(target)}; }
    static TelemetryEvent createdBlank(std::int64_t pages) { return {Kind::createdBlank, pages}; }
    static TelemetryEvent earnedStamp(std::string stamp) { return {Kind::earnedStamp, 0, std::move(stamp)}; }
    static TelemetryEvent signedDocument() { return {Kind::signedDocument}; }
    static TelemetryEvent protectedDocument() { return {Kind::protectedDocument}; }
    static TelemetryEvent sharedRecord() { return {Kind::sharedRecord}; }

    Kind kind() const { return m_kind; }
    // "opened_tool", "made_document", ... ("live_translate" for usedLiveTranslate).
    std::string name() const;
    analytics::Parameters parameters() const;

    bool operator==(const TelemetryEvent&) const = default;

private:
    TelemetryEvent(Kind kind, std::int64_t number = 0, std::string text = {}, std::string secondText = {})
        : m_kind(kind), m_number(number), m_text(std::move(text)), m_secondText(std::move(secondText))
    {
    }

    Kind m_kind;
    std::int64_t m_number;    // pages or fields
    std::string m_text;       // tool, format, target or stamp
    std::string m_secondText; // the reason of a failed conversion
};

}  // namespace quillo::telemetry
