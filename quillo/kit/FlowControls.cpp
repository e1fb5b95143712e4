/*
 * Converts between values and the short texts the flows show or exchange: document lines, point
 * values, preview numbers and colours, plus the name search of the picker. These are free
 * functions without shared state. colorFromText() and colorText() form a pair and must agree on
 * the byte order, alpha first.
 */
#include "quillo/kit/FlowControls.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>

namespace quillo::kit {

std::string documentMetaLine(const storage::StoredDocument& document)
{
    if (document.pageCount <= 0)
        return foundation::formatByteCount(document.byteCount);  // the pages could not be counted
    const std::string pages = document.pageCount == 1
                                  ? foundation::localized("flow.common.pageCount.one", "1 page")
                                  : foundation::localizedFormat("flow.common.pageCount.other", "%lld pages",
                                                                document.pageCount);
    return pages + " \u00b7 " + foundation::formatByteCount(document.byteCount);
}

std::vector<storage::StoredDocument> documentsMatching(const std::vector<storage::StoredDocument>& documents,
                                                       std::string_view query)
{
    // Spaces and tabs only: a line break typed into the field is part of the query.
    const auto first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return documents;
    // Cannot be npos, since a character to keep was found above. For " ab " first is 1 and last is
    // 2, so two characters remain.
    const auto last = query.find_last_not_of(" \t");
    const QString needle = QString::fromUtf8(query.substr(first, last - first + 1));
    std::vector<storage::StoredDocument> matching;
    for (const auto& document : documents) {
        // Case folding without decomposition, so "e" does not find "é".
        if (QString::fromStdString(document.name).contains(needle, Qt::CaseInsensitive))
            matching.push_back(document);
    }
    return matching;
}

std::string pointValueText(double points)
{
    // Converting NaN or an infinity to an integer is undefined, so those show as 0; 12.9 gives 12
    // and -3.7 gives -3.
    const double whole = std::isfinite(points) ? std::trunc(points) : 0;
    return foundation::localizedFormat("flow.common.ptValue", "%d pt", static_cast<long long>(whole));
}

std::string previewNumber(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // 52 is written as "52" and gains the ".0" here. 1e+30 is left alone, because a suffix after
    // the exponent would not read back as a number.
    if (text.find_first_of(".eEn") == std::string::npos)  // "nan" and "inf" stay as they are
        text += ".0";
    return text;
}

std::optional<graphics::Color> colorFromText(std::string_view text)
{
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    // Parsing stops at the first character that is no hex digit, as at the G of "#12G456", so the
    // end must be compared too. At most eight digits get here, which fit in 32 bits.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // In "#80FF0000" the top byte is 128, an alpha of about 0.502; the six-digit form is opaque.
    const double alpha = text.size() == 9 ? double((value >> 24) & 0xFF) / 255.0 : 1.0;
    return graphics::Color::rgb(value & 0xFFFFFF, alpha);
}

std::string colorText(const graphics::Color& color)
{
    // Clamping keeps each channel to two hex digits, so the nine characters and the terminator
    // exactly fill the buffer below. An alpha of 128/255 rounds back to 128.
    auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(color.alpha), byte(color.red), byte(color.green),
                  byte(color.blue));
    return buffer;
}

}  // namespace quillo::kit
