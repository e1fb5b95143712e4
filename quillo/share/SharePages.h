#pragma once

#include <optional>
#include <string>
#include <string_view>

// The pages the share server sends a browser: one self-contained HTML
// document each, style and script inline, in the device's light or dark scheme.
namespace quillo::share {

namespace pages {
extern const std::string_view style;          // the shared style sheet
extern const std::string_view dashboardBody;  // the paired browser's markup
extern const std::string_view dashboardScript;
}  // namespace pages

// & < > " ' as entities, the ampersand first.
std::string htmlEscaped(std::string_view text);

// The whole page: the fixed head (with `headExtra`, markup as given), the
// escaped title, the style, the body as given and, when not empty, the script.
std::string sharePage(std::string_view title, std::string_view body, std::string_view script,
                      std::string_view headExtra = {});
std::string sessionClosedPage(std::string_view message);
// The prefill is cut to its first six characters; the form posts `formToken`
// back in the field SharePairing::kFormField.
std::string codePage(const std::optional<std::string>& prefill, const std::optional<std::string>& error,
                     std::string_view formToken);
// The dashboard reads `requestToken` from its "quillo-token" meta element and
// sends it with every post.
std::string dashboardPage(std::string_view requestToken);

}  // namespace quillo::share
