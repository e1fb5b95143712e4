#include "platform/web/WebPage.h"

#include <gtest/gtest.h>

namespace quillo::web {
namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsWithAHostAreWebAddresses)
{
    struct Case {
        const char* address;
        bool web;
        const char* host;
    };
    const Case cases[] = {
        {"http://example.org/a", true, "example.org"},
        {"HTTPS://Example.ORG:8443/x?y=1", true, "example.org"},
        {"http://127.0.0.1:8080/", true, "127.0.0.1"},
        {"http:///path", false, ""},                 // no host
        {"file:///etc/passwd", false, ""},           // local files
        {"data:text/html,hi", false, ""},            // no host either
        {"javascript:alert(1)", false, ""},
        {"ftp://example.org/file", false, "example.org"},
        {"example.org", false, ""},                  // relative: no scheme
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isWebAddress(c.address), c.web);
        EXPECT_EQ(hostOf(c.address), c.host);
    }
}

}  // namespace
}  // namespace quillo::web
