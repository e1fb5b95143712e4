/*
 * Turns the text of a URL into a typed link in stages: a character check, a split into scheme,
 * host and query, decoding of the query items, then a chain of host comparisons that picks a
 * factory. A factory sets the kind and the payload that kind uses; equality reads only that
 * payload. The views made while splitting point into the caller's text and serve only during
 * parse(), while decoded names, values and paths are strings of their own.
 */
#include "quillo/navigation/DeepLink.h"

#include "platform/foundation/PercentEncoding.h"

#include <array>

namespace quillo::navigation {

namespace {

constexpr std::string_view kScheme = "quillo";

// Indexed by the numeric value of InboxAction in both directions, so the words must stay in the
// order of the enum. The first word, "import", belongs to importOnly.
constexpr std::array<std::string_view, 9> kInboxWords{"import",   "edit",    "sign",  "markup", "watermark",
                                                      "compress", "combine", "split", "fill"};

// The scheme alphabet of the URL syntax: a letter first, then letters, digits, "+", "-" or ".".
bool isSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The items of a query in order. A query with a malformed escape cannot be
// split into components at all, so it gives no items.
std::vector<DeepLink::QueryItem> queryItems(std::string_view query)
{
    std::vector<DeepLink::QueryItem> items;
    std::size_t start = 0;
    // The bound is inclusive so that the empty piece after a trailing "&" still counts: "a=1&" has
    // size 4, and the second round starts at 4 and adds an item with an empty name. The next
    // start, 5, ends the loop.
    while (start <= query.size()) {
        // find() gives npos, the largest value, when no "&" is left, so the minimum is the end of
        // the query.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        // Only the first "=" separates name and value: "doc=a=b" gives the value "a=b". Splitting
        // comes before decoding, so an escaped "&" or "=" stays part of its text.
        const std::size_t equals = item.find('=');
        auto name = foundation::percentDecoded(item.substr(0, equals));
        if (!name)
            return {};
        DeepLink::QueryItem parsed{std::move(*name), std::nullopt};
        if (equals != std::string_view::npos) {
            auto value = foundation::percentDecoded(item.substr(equals + 1));
            if (!value)
                return {};
            parsed.value = std::move(*value);
        }
        items.push_back(std::move(parsed));
        start = end + 1;
    }
    return items;
}

// Views into the text given to split(), valid only as long as that text lives.
struct Components {
    std::string_view scheme;
    std::optional<std::string_view> host;  // percent-encoded, as written
    std::string_view query;
    bool hasQuery = false;
};

std::optional<Components> split(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(url[i], i == 0))
            return std::nullopt;
    Components parts;
    parts.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);

    // The fragment goes first because it may hold a "?" that would otherwise start a query. The
    // query goes next, so that a "/", "@" or ":" inside it is not taken for part of the authority.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        parts.hasQuery = true;
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        std::string_view authority = rest.substr(2);
        authority = authority.substr(0, authority.find('/'));
        // The user part must go before the port, since it may hold a colon itself: "a:b@files"
        // would otherwise be cut down to "a".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        if (const std::size_t port = authority.rfind(':'); port != std::string_view::npos)
            authority = authority.substr(0, port);
        if (!authority.empty())
            parts.host = authority;
    }
    return parts;
}

}  // namespace

bool formsURL(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        // Unsigned, so that the range test reads the same whether or not plain char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
    }
    return true;
}

// The index is not checked, so the action must be one of the declared enumerators.
std::string_view rawValue(DeepLink::InboxAction action) { return kInboxWords[static_cast<std::size_t>(action)]; }

std::optional<DeepLink::InboxAction> inboxActionFromRawValue(std::string_view raw)
{
    for (std::size_t i = 0; i < kInboxWords.size(); ++i)
        if (kInboxWords[i] == raw)
            return static_cast<DeepLink::InboxAction>(i);
    return std::nullopt;
}

std::optional<std::string> DeepLink::queryValue(std::string_view name, const std::vector<QueryItem>& items)
{
    // The search stops at the first match even when that item has no value: "doc&doc=a" gives none
    // for "doc".
    for (const QueryItem& item : items)
        if (item.name == name)
            return item.value;
    return std::nullopt;
}

std::optional<DeepLink> DeepLink::parse(std::string_view url)
{
    if (!formsURL(url))
        return std::nullopt;
    const auto parts = split(url);
    if (!parts || parts->scheme != kScheme || !parts->host)
        return std::nullopt;
    // Without a "?" the list stays empty; queryItems() would make one nameless item out of an
    // empty query.
    const std::vector<QueryItem> items = parts->hasQuery ? queryItems(parts->query) : std::vector<QueryItem>{};
    const std::string_view host = *parts->host;
    const auto value = [&](std::string_view name) { return queryValue(name, items); };

    if (host == "scan") {
        const auto mode = value("mode");
        // A missing or unknown mode still opens the camera, in plain scan mode, instead of failing
        // the link.
        const auto parsed = mode ? capture::captureModeFromRawValue(*mode) : std::nullopt;
        return scan(parsed.value_or(capture::CaptureMode::scan));
    }
    if (host == "import") {
        // Compared as optionals, so a missing kind is simply unequal and leads to the file import,
        // as does any word but "images".
        return value("kind") == std::optional<std::string>("images") ? importImages() : importFiles();
    }
    if (host == "flow") {
        const auto name = value("name");
        const auto kind = name ? toolFlowKindFromRawValue(*name) : std::nullopt;
        // A flow has no default to fall back on, so a missing or unknown name rejects the whole
        // link.
        if (!kind)
            return std::nullopt;
        return flow(*kind);
    }
    if (host == "files")
        return files();
    if (host == "inbox") {
        const auto action = value("action");
        const auto parsed = action ? inboxActionFromRawValue(*action) : std::nullopt;
        return inbox(parsed.value_or(InboxAction::importOnly));
    }
    if (host == "open") {
        auto path = value("doc");
        // A bare "doc" without "=" counts as missing too.
        if (!path)
            return std::nullopt;
        return open(std::move(*path));
    }
    if (host == "tool") {
        const auto name = value("name");
        const auto parsed = name ? editorToolFromRawValue(*name) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        return tool(*parsed);
    }
    if (host == "edit") {
        auto path = value("doc");
        const auto name = value("tool");
        const auto parsed = name ? editorToolFromRawValue(*name) : std::nullopt;
        // Both parts are required; a known tool without a document is no edit link, and the
        // reverse holds too.
        if (!path || !parsed)
            return std::nullopt;
        return edit(std::move(*path), *parsed);
    }
    return std::nullopt;
}

DeepLink DeepLink::scan(capture::CaptureMode mode)
{
    DeepLink link(Kind::scan);
    link.m_mode = mode;
    return link;
}

DeepLink DeepLink::inbox(InboxAction action)
{
    DeepLink link(Kind::inbox);
    link.m_inboxAction = action;
    return link;
}

DeepLink DeepLink::open(std::string relativePath)
{
    DeepLink link(Kind::open);
    link.m_path = std::move(relativePath);
    return link;
}

DeepLink DeepLink::tool(EditorTool tool)
{
    DeepLink link(Kind::tool);
    link.m_tool = tool;
    return link;
}

DeepLink DeepLink::flow(ToolFlowKind kind)
{
    DeepLink link(Kind::flow);
    link.m_flow = kind;
    return link;
}

DeepLink DeepLink::edit(std::string relativePath, EditorTool tool)
{
    DeepLink link(Kind::edit);
    link.m_path = std::move(relativePath);
    link.m_tool = tool;
    return link;
}

std::string DeepLink::description() const
{
    switch (m_kind) {
    case Kind::scan: return "scan " + std::string(capture::rawValue(m_mode));
    // The actions' own word is used here, so importOnly reads "inbox import".
    case Kind::inbox: return "inbox " + std::string(rawValue(m_inboxAction));
    case Kind::open: return "open";
    case Kind::tool: return "tool " + std::string(rawValue(m_tool));
    case Kind::flow: return "flow " + std::string(rawValue(m_flow));
    case Kind::edit: return "edit with " + std::string(rawValue(m_tool));
    case Kind::importFiles: return "import files";
    case Kind::files: return "files";
    case Kind::importImages: return "import images";
    }
    return {};
}

bool operator==(const DeepLink& a, const DeepLink& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case DeepLink::Kind::scan: return a.m_mode == b.m_mode;
    case DeepLink::Kind::inbox: return a.m_inboxAction == b.m_inboxAction;
    case DeepLink::Kind::open: return a.m_path == b.m_path;
    case DeepLink::Kind::tool: return a.m_tool == b.m_tool;
    case DeepLink::Kind::flow: return a.m_flow == b.m_flow;
    case DeepLink::Kind::edit: return a.m_path == b.m_path && a.m_tool == b.m_tool;
    // Reached by the kinds without a payload. A new kind that carries one needs its own case, or
    // links with different payloads would compare equal.
    default: return true;
    }
}

}  // namespace quillo::navigation
