#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/capture/CaptureMode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::navigation {

// One link of the app's own scheme, "quillo", parsed from the URL text by a
// grammar of its own: the host is compared exactly as written (no URL class
// lower-cases or decodes it first), the query items are split in order and
// percent-decoded, and everything else (user, port, path, fragment) is
// ignored. Parsing touches nothing; following a link is the root's business.
class DeepLink {
public:
    enum class Kind { scan, inbox, open, tool, flow, edit, importFiles, files, importImages };

    // What an extension asks for the files it left in the shared inbox.
    enum class InboxAction { importOnly, edit, sign, markup, watermark, compress, combine, split, fill };

    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // none for an item without "="
        friend bool operator==(const QueryItem&, const QueryItem&) = default;
    };

    // Nothing for anything that is not one of the app's links.
    static std::optional<DeepLink> parse(std::string_view url);

    // The value of the first item named exactly `name`; none when there is no
    // such item or that first one has no value.
    static std::optional<std::string> queryValue(std::string_view name, const std::vector<QueryItem>& items);

    static DeepLink scan(capture::CaptureMode mode);
    static DeepLink inbox(InboxAction action);
    static DeepLink open(std::string relativePath);
    static DeepLink tool(EditorTool tool);
    static DeepLink flow(ToolFlowKind kind);
    static DeepLink edit(std::string relativePath, EditorTool tool);
    static DeepLink importFiles() { return DeepLink(Kind::importFiles); }
    static DeepLink files() { return DeepLink(Kind::files); }
    static DeepLink importImages() { return DeepLink(Kind::importImages); }

    Kind kind() const { return m_kind; }
    capture::CaptureMode mode() const { return m_mode; }          // of `scan`
    InboxAction inboxAction() const { return m_inboxAction; }     // of `inbox`
    const std::string& relativePath() const { return m_path; }    // of `open` and `edit`
    EditorTool editorTool() const { return m_tool; }              // of `tool` and `edit`
    ToolFlowKind flowKind() const { return m_flow; }              // of `flow`

    // A readable form for logs: "flow compress", "open <path>".
    std::string description() const;

    friend bool operator==(const DeepLink& a, const DeepLink& b);

private:
    explicit DeepLink(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    capture::CaptureMode m_mode = capture::CaptureMode::scan;
    InboxAction m_inboxAction = InboxAction::importOnly;
    std::string m_path;
    EditorTool m_tool = EditorTool::watermark;
    ToolFlowKind m_flow = ToolFlowKind::watermark;
};

// Whether the text can be a URL at all: not empty, and no control character,
// space or byte outside ASCII.
bool formsURL(std::string_view text);

std::string_view rawValue(DeepLink::InboxAction action);
// Exactly one of the nine words, case-sensitive.
std::optional<DeepLink::InboxAction> inboxActionFromRawValue(std::string_view raw);

}  // namespace quillo::navigation
