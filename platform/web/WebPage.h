#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::web {

class WebPage;

// What a page tells while it loads. Each event names the page it comes from.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void didFinish(WebPage& page) = 0;
    // The load failed after the page had started to arrive.
    virtual void didFail(WebPage& page, const std::string& message) = 0;
    // The load failed before anything arrived (refused, unreachable).
    virtual void didFailProvisionalNavigation(WebPage& page, const std::string& message) = 0;
};

// The whole page as PDF, or the engine's reason for giving none.
struct PDFResult {
    std::optional<std::vector<std::uint8_t>> data;
    std::string error;
};

// A web page loaded off screen, never shown. Only web addresses (http and
// https) are loaded, and the page may navigate only to such addresses; anything
// else fails before loading. Use it on the main thread only, where its events
// arrive too.
class WebPage {
public:
    virtual ~WebPage() = default;
    virtual void setNavigationDelegate(NavigationDelegate* delegate) = 0;
    virtual void load(const std::string& address) = 0;
    // Lays the page out for print and hands over the PDF, once, on the main thread.
    virtual void createPDF(std::function<void(PDFResult)> done) = 0;
};

// Whether the address is an absolute http or https address with a host.
bool isWebAddress(std::string_view address);
// The address's host, lower case; empty when it has none or does not parse.
std::string hostOf(std::string_view address);

// Sets up the web engine for this process. Call it before the application
// object is made; it only sets what the user has not set (see WebPage.cpp).
void prepareWebEngine();

// A page of the web engine. Needs a GUI application object on the main thread.
std::unique_ptr<WebPage> makeOffscreenPage();

}  // namespace quillo::web
