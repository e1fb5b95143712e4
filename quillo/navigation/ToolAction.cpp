/*
 * Builds the actions a tool can lead to and gives them route ids, equality and a hash. A factory
 * sets the kind together with the one payload that belongs to it. Equality and hash pick the
 * payload by kind in the same way, so a change to one must be made in the other.
 */
#include "quillo/navigation/ToolAction.h"

#include <functional>

namespace quillo::navigation {

ToolAction ToolAction::camera(capture::CaptureMode mode)
{
    ToolAction action(Kind::camera);
    action.m_mode = mode;
    return action;
}

ToolAction ToolAction::flow(ToolFlowKind kind)
{
    ToolAction action(Kind::flow);
    action.m_flow = kind;
    return action;
}

ToolAction ToolAction::editor(EditorTool tool)
{
    ToolAction action(Kind::editor);
    action.m_tool = tool;
    return action;
}

ToolAction ToolAction::unavailable(std::string text)
{
    ToolAction action(Kind::unavailable);
    action.m_text = std::move(text);
    return action;
}

std::optional<std::string> ToolAction::routeID() const
{
    switch (m_kind) {
    case Kind::camera:
        // Plain scanning has the short id "scan"; the other modes are told apart by their raw
        // value after "camera-".
        if (m_mode == capture::CaptureMode::scan)
            return "scan";
        return "camera-" + std::string(capture::rawValue(m_mode));
    case Kind::merge:
        return "merge";
    case Kind::flow:
        // A flow's word stands without a prefix, so it shares one set of names with fixed ids such
        // as "merge" and must differ from them.
        return std::string(rawValue(m_flow));
    case Kind::editor:
        return "editor-" + std::string(rawValue(m_tool));
    case Kind::importFiles:
        return "importFiles";
    case Kind::importImages:
        return "importImages";
    case Kind::networkShare:
        return "networkShare";
    // These two kinds have no route id, so callers must handle none.
    case Kind::openTools:
    case Kind::unavailable:
        return std::nullopt;
    }
    return std::nullopt;
}

bool operator==(const ToolAction& a, const ToolAction& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case ToolAction::Kind::camera:
        return a.m_mode == b.m_mode;
    case ToolAction::Kind::flow:
        return a.m_flow == b.m_flow;
    case ToolAction::Kind::editor:
        return a.m_tool == b.m_tool;
    case ToolAction::Kind::unavailable:
        return a.m_text == b.m_text;
    // Kinds without a payload are equal once the kinds match; a new kind with a payload needs a
    // case above.
    default:
        return true;
    }
}

}  // namespace quillo::navigation

std::size_t std::hash<quillo::navigation::ToolAction>::operator()(const quillo::navigation::ToolAction& action) const noexcept
{
    using Kind = quillo::navigation::ToolAction::Kind;
    std::size_t seed = static_cast<std::size_t>(action.kind());
    std::size_t payload = 0;
    switch (action.kind()) {
    case Kind::camera: payload = static_cast<std::size_t>(action.mode()); break;
    case Kind::flow: payload = static_cast<std::size_t>(action.flowKind()); break;
    case Kind::editor: payload = static_cast<std::size_t>(action.tool()); break;
    case Kind::unavailable: payload = std::hash<std::string>{}(action.text()); break;
    default: break;
    }
    // Kind and payload are weighted differently so that swapping their numbers changes the result:
    // kind 2 with payload 3 gives 65, kind 3 with payload 2 gives 95. Overflow wraps, as the type
    // is unsigned.
    return seed * 31 + payload;
}
