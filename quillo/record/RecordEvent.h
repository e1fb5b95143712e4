#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillo::telemetry {
class TelemetryEvent;
}

namespace quillo::record {

// One usage event: something worth recording that a tool, flow or service has
// just finished. A plain value, equal to another of the same case and payload.
// Producers hand it to `AchievementStore::post` (or await
// `AchievementStore::note`) from any executor; the usage record does the rest.
//
// `signed` and `protected` are C++ keywords, so those two cases are spelt with
// a trailing underscore.
class RecordEvent {
public:
    enum class Kind {
        madeDocument,        // pages, tool word: a new document entered the library
        converted,           // format word ("docx", "xlsx", "pptx")
        createdBlank,        // pages: the blank-document flow made a document
        usedTool,            // tool identifier: a tool was opened or a capture finished
        signed_,             // a signature was chosen
        edited,              // the editor saved a document without form fields
        createdForm,         // the editor saved a document and wrote form fields
        filledForm,          // a filled-in form was saved
        translatedDocument,  // a translated document was saved into the library
        liveTranslated,      // the live camera translation was used
        protected_,          // a password was put on a document
    };

    static RecordEvent madeDocument(std::int64_t pages, std::string tool);
    static RecordEvent converted(std::string format);
    static RecordEvent createdBlank(std::int64_t pages);
    static RecordEvent usedTool(std::string toolID);
    static RecordEvent signed_() { return RecordEvent(Kind::signed_); }
    static RecordEvent edited() { return RecordEvent(Kind::edited); }
    static RecordEvent createdForm() { return RecordEvent(Kind::createdForm); }
    static RecordEvent filledForm() { return RecordEvent(Kind::filledForm); }
    static RecordEvent translatedDocument() { return RecordEvent(Kind::translatedDocument); }
    static RecordEvent liveTranslated() { return RecordEvent(Kind::liveTranslated); }
    static RecordEvent protected_() { return RecordEvent(Kind::protected_); }

    Kind kind() const { return m_kind; }
    // The page count of `madeDocument` and `createdBlank`; 0 for the others.
    std::int64_t pages() const { return m_pages; }
    // The text payload: the tool word of `madeDocument`, the format word of
    // `converted`, the tool identifier of `usedTool`; empty for the others.
    const std::string& text() const { return m_text; }

    // The identifier this event adds to the record's set of tools used.
    std::string toolID() const;
    // The analytics event this event causes, if any (`edited` causes none).
    std::optional<telemetry::TelemetryEvent> telemetryEvent() const;

    bool operator==(const RecordEvent&) const = default;

private:
    explicit RecordEvent(Kind kind, std::int64_t pages = 0, std::string text = {})
        : m_kind(kind), m_pages(pages), m_text(std::move(text))
    {
    }

    Kind m_kind;
    std::int64_t m_pages;
    std::string m_text;
};

}  // namespace quillo::record

template <>
struct std::hash<quillo::record::RecordEvent> {
    std::size_t operator()(const quillo::record::RecordEvent& event) const noexcept;
};
