/*
 * Runs the support message client against a scripted service and checks what reaches it, which
 * failure text comes back, and how the mail link and device name are built. Sends go through
 * failureOf, which blocks on the task and turns its outcome into a string, so success and failure
 * are compared in the same way. A route lists one reply per request, so the order of the sends in
 * a test has to match the order of its replies.
 */
#include "quillo/cloud/SupportClient.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::cloud {
namespace {

using concurrency::syncWait;
using foundation::Json;
using test::route;

// The six values all differ, so two swapped fields would show in the JSON and summary checks.
const SupportClient::Context kContext{"1.4", "?", "ThinkPad X1", "12", "en_GB", "Debian GNU/Linux"};

// Returns the failure's text, or "sent" when the task ends without one. An exception of a type
// other than Failure is not caught here and fails the test.
std::string failureOf(concurrency::Task<void> task)
{
    try {
        syncWait(std::move(task));
    } catch (const SupportClient::Failure& failure) {
        return failure.what();
    }
    return "sent";
}

class SupportClientTest : public test::HomeTest {
protected:
    // Declared first because http and settings read its CA file and address, and members are built
    // in declaration order.
    test::FakeService fake{home() / "service"};
    net::HttpClient http{{fake.caFile()}};
    SupportClient::Settings settings{fake.baseURL(), "0123456789abcdef0123456789abcdef0123456789abcdef",
                                     "help@quillo.example"};
};

TEST_F(SupportClientTest, SendsTheMessageWithTheContextAndTrimmedNames)
{
    fake.setRoutes(Json::array({route("POST", "/api/support", {{{"status", 201}}, {{"status", 204}}})}));
    EXPECT_EQ(failureOf(SupportClient::send(settings, http, "  Ada \n", "\tada@example.org ", "It broke.\n", kContext)),
              "sent");
    // This send takes the 204 reply, so an answer without content counts as a success just like
    // the 201 before it.
    EXPECT_EQ(failureOf(SupportClient::send(settings, http, " \n ", "", "", kContext)), "sent");
    const auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["headers"]["X-Quillo-Key"], settings.appKey);
    EXPECT_EQ(seen[0]["headers"]["Accept"], "application/json");
    // The whole object is compared, so an extra or a missing key fails too. Name and email lose
    // their outer white space, while the body keeps its final newline.
    EXPECT_EQ(seen[0]["json"], Json({{"body", "It broke.\n"},
                                     {"app_version", "1.4"},
                                     {"build", "?"},
                                     {"device", "ThinkPad X1"},
                                     {"os_version", "12"},
                                     {"locale", "en_GB"},
                                     {"name", "Ada"},
                                     {"email", "ada@example.org"}}));
    EXPECT_FALSE(seen[1]["json"].contains("name")) << "white space only is no name";
    EXPECT_FALSE(seen[1]["json"].contains("email"));
    EXPECT_EQ(seen[1]["json"]["body"], "") << "an empty message is still sent";
}

TEST_F(SupportClientTest, FailuresAreRejectedOrOffline)
{
    fake.setRoutes(Json::array({route("POST", "/api/support", {{{"status", 500}}, {{"drop", true}}})}));
    EXPECT_EQ(failureOf(SupportClient::send(settings, http, "", "", "m", kContext)), "The server answered 500.");
    EXPECT_EQ(failureOf(SupportClient::send(settings, http, "", "", "m", kContext)), "The message could not be sent.");
    const auto before = fake.requests().size();
    // Settings without a server give the same text as a dropped connection, so the unchanged
    // request count is what tells the two apart.
    SupportClient::Settings none;
    EXPECT_EQ(failureOf(SupportClient::send(none, http, "", "", "m", kContext)), "The message could not be sent.");
    EXPECT_EQ(fake.requests().size(), before) << "nothing is sent without a support server";
}

TEST_F(SupportClientTest, TheMailLinkCarriesTheSubjectMessageAndSummary)
{
    // An & or ? left unescaped in the message could be read as part of the link's own syntax,
    // which the exact body comparison below would catch.
    const auto link = SupportClient::mailtoURL(settings, "Hello & bye?", kContext);
    ASSERT_TRUE(link);
    const auto parsed = test::runTool(
        {"/usr/bin/python3", "-c",
         "import sys, json, urllib.parse as u\n"
         "p = u.urlsplit(sys.argv[1]); q = u.parse_qs(p.query)\n"
         "print(json.dumps({'scheme': p.scheme, 'path': p.path, 'subject': q['subject'], 'body': q['body'],"
         " 'order': [k for k, _ in u.parse_qsl(p.query)]}))",
         *link});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.output;
    const Json fields = Json::parse(parsed.output);
    EXPECT_EQ(fields["scheme"], "mailto");
    EXPECT_EQ(fields["path"], "help@quillo.example");
    EXPECT_EQ(fields["subject"], Json::array({"Quillo support"}));
    EXPECT_EQ(fields["body"], Json::array({"Hello & bye?\n\n\u2014\n" + kContext.summary()}));
    EXPECT_EQ(fields["order"], Json::array({"subject", "body"}));
    EXPECT_EQ(kContext.summary(), "ThinkPad X1 · Debian GNU/Linux 12 · Quillo 1.4 (?) · en_GB");

    EXPECT_FALSE(SupportClient::mailtoURL(SupportClient::Settings{}, "m", kContext)) << "no mailbox, no link";
}

TEST_F(SupportClientTest, TheDeviceIsTheProductNameElseTheArchitecture)
{
    const auto named = home() / "product_name";
    foundation::files::writeFileAtomically(named, "ThinkPad X1 Carbon\n");
    EXPECT_EQ(SupportClient::deviceModel(named.string()), "ThinkPad X1 Carbon");
    const auto machine = test::runTool({"uname", "-m"}).output;
    // With no file to read, the model is what uname -m prints. The tool's output ends in a newline
    // that deviceModel does not return, hence the one added here.
    EXPECT_EQ(SupportClient::deviceModel((home() / "missing").string()) + "\n", machine);
}

}  // namespace
}  // namespace quillo::cloud
