/*
 * Small conversions between the editor's values and the Qt types its views use; a missing text or
 * page becomes an empty string or -1 on the way out, and the same marker becomes none on the way
 * back.
 */
#include "quillo/editor/ModelTexts.h"

#include "quillo/design/QtStrings.h"

#include "quillo/pdf/overlay/OverlayItem.h"

#include <charconv>
#include <cstdio>

namespace quillo::editor {

QString modelText(const std::string& value) { return design::toQString(value); }
QString modelText(const std::optional<std::string>& value) { return value ? modelText(*value) : QString(); }

// Empty and missing texts both come back as none, so a stored "" doesn't survive a round trip.
std::optional<std::string> optionalModelText(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional(value.toStdString());
}

QString idText(const std::optional<foundation::Uuid>& id) { return id ? modelText(id->text()) : QString(); }
std::optional<foundation::Uuid> idFrom(const QString& value) { return foundation::Uuid::parse(value.toStdString()); }

int pageIndex(const std::optional<std::int64_t>& page) { return page ? static_cast<int>(*page) : -1; }

std::optional<std::int64_t> optionalPageIndex(int page)
{
    return page < 0 ? std::nullopt : std::optional<std::int64_t>(page);
}

QString colorText(const graphics::Color& color)
{
    // Seven characters and the terminator fill the buffer exactly.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(pdf::hexRGB(color)));
    return QString::fromLatin1(buffer);
}

std::optional<std::uint32_t> hexFrom(const QString& value)
{
    std::string raw = value.toStdString();
    if (!raw.empty() && raw.front() == '#')
        raw.erase(0, 1);
    std::uint32_t hex = 0;
    const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), hex, 16);
    // from_chars stops at the first character it can't use, so the end check rejects "12345g", and
    // the length check rejects "fff".
    if (raw.size() != 6 || error != std::errc() || end != raw.data() + raw.size())
        return std::nullopt;
    return hex;
}

}  // namespace quillo::editor
