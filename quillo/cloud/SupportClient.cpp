/*
 * Posts a support message as JSON to the support server and turns the outcome into either a plain
 * return or a Failure. Context::current() gathers the machine and build details beforehand; body()
 * puts most of them in the request and summary() renders them as one line of text. mailtoURL() is
 * the separate fallback: it needs just a mailbox, so it works when isConfigured() is false or
 * send() has thrown. Nothing is kept between calls, and there is no retry here.
 */
#include "quillo/cloud/SupportClient.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/HttpClient.h"
#include "quillo/Version.h"

#include <sys/utsname.h>

namespace quillo::cloud {

namespace {

// A value of os-release: unquoted, with its escapes undone.
std::optional<std::string> osReleaseValue(const std::string& text, std::string_view key)
{
    // The cursor moves past the line before the line is tested, so a skipped line can't stall the
    // loop. The first matching line wins.
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The character after the key must be "=", so a key of VERSION would not match a line
        // starting with VERSION_ID.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        std::string_view value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string out;
        // A backslash is dropped and the character after it kept, so a\"b becomes a"b. A lone
        // backslash at the very end stays.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace

// The status appears in the text for a rejection only, as in "The server answered 503."; offline()
// passes 0.
SupportClient::Failure::Failure(Kind kind, int status)
    : std::runtime_error(kind == Kind::rejected ? "The server answered " + std::to_string(status) + "."
                                                : std::string("The message could not be sent.")),
      m_kind(kind), m_status(status)
{
}

// The app key travels in a request header, so an address that isn't https counts as not
// configured.
bool SupportClient::Settings::isConfigured() const
{
    const auto parts = net::parseURL(baseURL);
    return parts && parts->scheme == "https" && !parts->host.empty() && !appKey.empty();
}

std::string SupportClient::deviceModel(const std::string& productNameFile)
{
    // An unreadable file and a blank name both fall through to uname, which gives an architecture
    // such as "x86_64".
    try {
        const std::string name(foundation::unicode::trimmingAsciiSpaces(foundation::files::readFile(productNameFile, 256)));
        if (!name.empty())
            return name;
    } catch (const std::exception&) {
    }
    utsname machine{};
    if (::uname(&machine) == 0 && machine.machine[0] != '\0')
        return machine.machine;
    return "?";
}

SupportClient::Context SupportClient::Context::current()
{
    Context context;
    context.appVersion = quillo::kVersion;
    context.build = quillo::kVersion;
    context.device = deviceModel();
    std::string release;
    // A failed read leaves the text empty, so both lookups below find nothing and use their
    // defaults, "Linux" and "?".
    try {
        release = foundation::files::readFile("/etc/os-release", 64 * 1024);
    } catch (const std::exception&) {
    }
    context.osName = osReleaseValue(release, "NAME").value_or("Linux");
    context.osVersion = osReleaseValue(release, "VERSION_ID").value_or("?");
    context.locale = foundation::userLocale();
    return context;
}

std::string SupportClient::Context::summary() const
{
    return device + " · " + osName + " " + osVersion + " · Quillo " + appVersion + " (" + build + ") · " + locale;
}

std::string SupportClient::body(const std::string& name, const std::string& email, const std::string& message,
                                const Context& context)
{
    // osName isn't sent here; it shows in summary() alone. The message goes out untrimmed.
    foundation::Json object = {{"body", message},
                               {"app_version", context.appVersion},
                               {"build", context.build},
                               {"device", context.device},
                               {"os_version", context.osVersion},
                               {"locale", context.locale}};
    if (const std::string n(foundation::unicode::trimmingAsciiSpaces(name)); !n.empty())
        object["name"] = n;
    if (const std::string e(foundation::unicode::trimmingAsciiSpaces(email)); !e.empty())
        object["email"] = e;
    return foundation::encodeJson(object);
}

// The texts and the context are taken by value and live in the coroutine. The settings and the
// client are references, so the caller must keep both alive until the task ends.
concurrency::Task<void> SupportClient::send(const Settings& settings, net::HttpClient& http, std::string name,
                                            std::string email, std::string message, Context context)
{
    if (!settings.isConfigured())
        throw Failure::offline();
    // Trailing slashes are stripped so that a base ending in "/" or "//" still yields a single
    // slash before "api".
    std::string base = settings.baseURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    net::HttpRequest request;
    request.method = "POST";
    request.url = base + "/api/support";
    request.timeout = std::chrono::seconds(20);
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"X-Quillo-Key", settings.appKey}};
    request.body = body(name, email, message, context);
    request.maxBodyBytes = 1 << 20;
    int status = 0;
    // An exception from the client has no HTTP status and becomes offline. An answer outside 200
    // to 299, such as 404, becomes rejected with its code.
    try {
        status = (co_await http.send(std::move(request))).status;
    } catch (const std::exception&) {
        throw Failure::offline();
    }
    if (status < 200 || status > 299)
        throw Failure::rejected(status);
}

namespace {

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string percentEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A plain char may be negative for bytes above 127, which would break both the isalnum
        // call and the table index. The byte C3 gives 12 and 3, hence "%C3".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> SupportClient::mailtoURL(const Settings& settings, const std::string& message,
                                                    const Context& context)
{
    // The mailbox goes into the link unencoded, so one holding a character that would end the
    // address or start another field is refused.
    if (settings.mailbox.empty() || settings.mailbox.find_first_of("?&#/ \r\n") != std::string::npos)
        return std::nullopt;
    return "mailto:" + settings.mailbox + "?subject=" + percentEncoded("Quillo support") +
           "&body=" + percentEncoded(message + "\n\n\u2014\n" + context.summary());
}

}  // namespace quillo::cloud
