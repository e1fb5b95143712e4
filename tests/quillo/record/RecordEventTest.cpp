/*
 * Checks what a RecordEvent turns into: the tool identifier that goes into the record's set, and
 * the optional telemetry event for analytics. It then checks that events compare and hash by
 * value. Details that telemetry takes but the event does not hold, such as field counts or a
 * target language, are expected as zero or empty.
 */
#include "quillo/record/RecordEvent.h"

#include "quillo/telemetry/TelemetryEvent.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillo::record {
namespace {

using telemetry::TelemetryEvent;

// An empty telemetry value means the event sends nothing of its own, as with an edit, though it
// still has a tool identifier.
struct EventCase {
    const char* name;
    RecordEvent event;
    std::string toolID;
    std::optional<TelemetryEvent> telemetry;
};

TEST(RecordEventTest, ToolIdentifierAndAnalyticsEventOfEveryCase)
{
    // A conversion shows how the two results differ: "pptx" becomes the tool convert-pptx, while
    // telemetry receives the bare format with a count of 0.
    const std::vector<EventCase> cases = {
        {"made document adds its tool word", RecordEvent::madeDocument(3, "document"), "document",
         TelemetryEvent::madeDocument(3, "document")},
        {"converted prefixes the format", RecordEvent::converted("pptx"), "convert-pptx",
         TelemetryEvent::converted("pptx", 0)},
        {"created blank", RecordEvent::createdBlank(2), "blank", TelemetryEvent::createdBlank(2)},
        {"used tool adds the route identifier", RecordEvent::usedTool("camera-idCard"), "camera-idCard",
         TelemetryEvent::openedTool("camera-idCard")},
        {"signed", RecordEvent::signed_(), "signature", TelemetryEvent::signedDocument()},
        {"edited has a tool but no analytics event", RecordEvent::edited(), "editor", std::nullopt},
        {"created form sends zero fields", RecordEvent::createdForm(), "createForm", TelemetryEvent::builtForm(0)},
        {"filled form sends zero fields", RecordEvent::filledForm(), "fillForm", TelemetryEvent::filledForm(0)},
        {"translated document sends no pages and no target", RecordEvent::translatedDocument(), "translate",
         TelemetryEvent::translatedDocument(0, "")},
        {"live translated sends no target", RecordEvent::liveTranslated(), "liveTranslate",
         TelemetryEvent::usedLiveTranslate("")},
        {"protected", RecordEvent::protected_(), "password", TelemetryEvent::protectedDocument()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.toolID(), c.toolID);
        EXPECT_EQ(c.event.telemetryEvent(), c.telemetry);
    }
}

TEST(RecordEventTest, EqualAndHashedByCaseAndPayload)
{
    EXPECT_EQ(RecordEvent::madeDocument(3, "document"), RecordEvent::madeDocument(3, "document"));
    EXPECT_NE(RecordEvent::madeDocument(3, "document"), RecordEvent::madeDocument(4, "document"));
    EXPECT_NE(RecordEvent::usedTool("scan"), RecordEvent::usedTool("merge"));
    // Same payload, other case.
    EXPECT_NE(RecordEvent::converted("scan"), RecordEvent::usedTool("scan"));
    // Neither event has a payload, so the case alone must tell them apart.
    EXPECT_NE(RecordEvent::signed_(), RecordEvent::protected_());

    const std::unordered_set<RecordEvent> set = {RecordEvent::signed_(), RecordEvent::signed_(),
                                                 RecordEvent::usedTool("scan"), RecordEvent::usedTool("scan"),
                                                 RecordEvent::createdBlank(1)};
    // Five events go in and two are repeats, leaving three. Equal events must also hash equally,
    // or the set could keep both copies.
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(RecordEvent::usedTool("scan")));
}

}  // namespace
}  // namespace quillo::record
