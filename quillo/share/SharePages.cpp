/*
 * Builds complete HTML pages as strings. The closed, code and dashboard pages each prepare their
 * own body or head markup and pass it to sharePage(), which wraps it in the common frame and
 * style. sharePage() escapes the title alone, so each caller must run variable text through
 * htmlEscaped() before placing it in markup.
 */
#include "quillo/share/SharePages.h"

#include "platform/foundation/Unicode.h"
#include "quillo/share/SharePairing.h"

namespace quillo::share {

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each input character is replaced once and the output is not read again, so the "&" of a new
    // entity is not escaped twice. Input that already holds "&lt;" becomes "&amp;lt;" and shows as
    // typed. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string sharePage(std::string_view title, std::string_view body, std::string_view script,
                      std::string_view headExtra)
{
    std::string page =
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, viewport-fit=cover\">"
        "<meta name=\"theme-color\" content=\"#161719\" media=\"(prefers-color-scheme: dark)\">"
        "<meta name=\"theme-color\" content=\"#FFFFFF\" media=\"(prefers-color-scheme: light)\">";
    page += headExtra;
    page += "<title>";
    page += htmlEscaped(title);
    page += "</title><style>";
    page += pages::style;
    page += "</style></head>\n<body>";
    page += body;
    // The script goes in as given, so it must not contain a closing script tag, which would end
    // the element early.
    if (!script.empty()) {
        page += "<script>";
        page += script;
        page += "</script>";
    }
    page += "</body></html>";
    return page;
}

std::string sessionClosedPage(std::string_view message)
{
    const std::string body = "<div class=\"centre\"><div class=\"card\"><h1>Session closed</h1><p class=\"sub\">" +
                             htmlEscaped(message) +
                             "</p><p class=\"sub\">Open Share on Wi-Fi on the phone again to start a new one.</p>"
                             "</div></div>";
    return sharePage("Session closed", body, "");
}

std::string codePage(const std::optional<std::string>& prefill, const std::optional<std::string>& error,
                     std::string_view formToken)
{
    // Cut first and escaped second. The other way round, "1&2" would become "1&amp;2" and lose its
    // last digit at six characters, and a cut could also split an entity.
    const std::string value = prefill ? htmlEscaped(foundation::unicode::graphemePrefix(*prefill, 6)) : "";
    const std::string errorLine = error ? "<div class=\"error\">" + htmlEscaped(*error) + "</div>" : "";
    // The length and pattern attributes only guide typing in the browser; the code is decided by
    // SharePairing::verify().
    const std::string body =
        "<div class=\"centre\"><div class=\"card\"><h1>Connect to <span class=\"brand\">Quillo</span></h1>"
        "<p class=\"sub\">Type the six digits shown on the phone.</p>"
        "<form method=\"POST\" action=\"/auth\"><input type=\"hidden\" name=\"" +
        std::string(SharePairing::kFormField) + "\" value=\"" + htmlEscaped(formToken) +
        "\"><input class=\"code mono\" type=\"text\" name=\"code\" "
        "inputmode=\"numeric\" pattern=\"[0-9]*\" maxlength=\"6\" autocomplete=\"off\" autofocus value=\"" +
        value + "\"><button class=\"primary\" type=\"submit\">Connect</button></form>" + errorLine +
        "<div class=\"caution\">Only connect on a network you trust. On café or hotel Wi-Fi, other people may be on "
        "the same network as you.</div></div></div>";
    return sharePage("Connect to Quillo", body, "");
}

std::string dashboardPage(std::string_view requestToken)
{
    // Escaped here because sharePage() inserts the extra head markup unchanged.
    const std::string meta = "<meta name=\"quillo-token\" content=\"" + htmlEscaped(requestToken) + "\">";
    return sharePage("Quillo", pages::dashboardBody, pages::dashboardScript, meta);
}

}  // namespace quillo::share
