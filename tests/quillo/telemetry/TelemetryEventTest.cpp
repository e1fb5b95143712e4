/*
 * Pins the name and parameter map that each telemetry event hands to the analytics client. A table
 * pairs events made by the factory functions with the wanted output, and two smaller tests cover
 * the value types and equality. Names and keys are compared literally, so a renamed event or key
 * fails here.
 */
#include "quillo/telemetry/TelemetryEvent.h"

#include <gtest/gtest.h>

namespace quillo::telemetry {
namespace {

using analytics::Parameters;

// One row of the table. The first member only labels a failure through SCOPED_TRACE; wantName is
// what the event itself must report.
struct EventCase {
    const char* name;
    TelemetryEvent event;
    std::string wantName;
    Parameters wantParameters;
};

TEST(TelemetryEventTest, EveryCaseHasItsNameAndParameters)
{
    // Values are written as std::string or std::int64_t because variants holding different
    // alternatives are unequal: a count sent as text would fail even with the same digits. Zero
    // counts and an empty target are expected in the map as they are, not left out.
    const std::vector<EventCase> cases = {
        {"opened tool keys its payload as tool", TelemetryEvent::openedTool("scan"), "opened_tool",
         {{"tool", std::string("scan")}}},
        {"made document", TelemetryEvent::madeDocument(3, "document"), "made_document",
         {{"pages", std::int64_t{3}}, {"tool", std::string("document")}}},
        {"converted", TelemetryEvent::converted("docx", 0), "converted",
         {{"format", std::string("docx")}, {"pages", std::int64_t{0}}}},
        {"conversion failed", TelemetryEvent::conversionFailed("xlsx", "timeout"), "conversion_failed",
         {{"format", std::string("xlsx")}, {"reason", std::string("timeout")}}},
        {"built form", TelemetryEvent::builtForm(4), "built_form", {{"fields", std::int64_t{4}}}},
        {"filled form", TelemetryEvent::filledForm(0), "filled_form", {{"fields", std::int64_t{0}}}},
        {"translated document", TelemetryEvent::translatedDocument(2, "ar"), "translated_document",
         {{"pages", std::int64_t{2}}, {"target", std::string("ar")}}},
        {"live translate is not named after its case", TelemetryEvent::usedLiveTranslate(""), "live_translate",
         {{"target", std::string("")}}},
        {"created blank", TelemetryEvent::createdBlank(1), "created_blank", {{"pages", std::int64_t{1}}}},
        {"earned stamp keys its payload as stamp", TelemetryEvent::earnedStamp("first_scan"), "earned_stamp",
         {{"stamp", std::string("first_scan")}}},
        {"signed document has an empty map", TelemetryEvent::signedDocument(), "signed_document", {}},
        {"protected document has an empty map", TelemetryEvent::protectedDocument(), "protected_document", {}},
        {"shared record has an empty map", TelemetryEvent::sharedRecord(), "shared_record", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.name(), c.wantName);
        EXPECT_EQ(c.event.parameters(), c.wantParameters);
    }
}

TEST(TelemetryEventTest, IntegersStayIntegersAndTextsStayTexts)
{
    // "pages" must reach the client as a number, never as the text "12".
    const Parameters parameters = TelemetryEvent::madeDocument(12, "7").parameters();
    // The tool here is "7", so a conversion that guessed the type from the content would be
    // caught. at() throws if the key is missing, which fails the test too.
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(parameters.at("pages")));
    EXPECT_TRUE(std::holds_alternative<std::string>(parameters.at("tool")));
}

TEST(TelemetryEventTest, EqualByCaseAndPayload)
{
    EXPECT_EQ(TelemetryEvent::openedTool("scan"), TelemetryEvent::openedTool("scan"));
    EXPECT_NE(TelemetryEvent::openedTool("scan"), TelemetryEvent::openedTool("merge"));
    // Both events carry {"fields": 0}, so comparing parameters alone would call them equal; the
    // case has to count as well.
    EXPECT_NE(TelemetryEvent::builtForm(0), TelemetryEvent::filledForm(0));
    // The formats match and only the page counts differ, 0 against 1, so equality must look at the
    // whole payload.
    EXPECT_NE(TelemetryEvent::converted("docx", 0), TelemetryEvent::converted("docx", 1));
}

}  // namespace
}  // namespace quillo::telemetry
