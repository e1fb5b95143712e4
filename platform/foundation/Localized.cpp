/*
 * Looks up user-facing texts in one installed translation table and fills their patterns with
 * arguments. At start-up a table is loaded for a locale and installed; from then on localized()
 * reads it, falling back to the English default, and format() expands the directives in the
 * result. The installed table is never changed, only replaced as a whole, so the mutex guards just
 * the pointer.
 */
#include "platform/foundation/Localized.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <system_error>

namespace quillo::foundation {

namespace {

// Guards g_table, which is null until the first install.
std::mutex g_tableMutex;
std::shared_ptr<const TextTable> g_table;

// A translation table is a few hundred kilobytes at most.
constexpr std::uint64_t kMaxTableBytes = 8 * 1024 * 1024;

// Parses the directive after a '%' at `pattern[pos]`. On success returns its
// length and sets `position` (0 when not numbered).
std::size_t parseDirective(std::string_view pattern, std::size_t pos, std::size_t& position)
{
    // For "%2$lld", `pos` is at the '2': the digits end at '$', position becomes 2, then "ll" and
    // 'd' follow, and the length is 5. A length of 0 means no directive.
    std::size_t i = pos;
    position = 0;
    std::size_t digits = i;
    while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9')
        ++digits;
    // Digits count only as an argument number before '$'. Otherwise `i` stays on them and nothing
    // below matches, so "%5d" is no directive.
    if (digits > i && digits < pattern.size() && pattern[digits] == '$') {
        const auto [end, ec] = std::from_chars(pattern.data() + i, pattern.data() + digits, position);
        // Numbers start at 1; "%0$@" and a number too large for size_t are refused.
        if (ec != std::errc() || end != pattern.data() + digits || position == 0)
            return 0;
        i = digits + 1;
    }
    if (i < pattern.size() && pattern[i] == '@')
        return i + 1 - pos;
    std::size_t longs = 0;
    while (i < pattern.size() && pattern[i] == 'l' && longs < 2) {
        ++i;
        ++longs;
    }
    if (i < pattern.size() && (pattern[i] == 'd' || pattern[i] == 'i' || pattern[i] == 'u'))
        return i + 1 - pos;
    return 0;
}

}  // namespace

TextTable TextTable::fromJson(std::string_view json)
{
    const Json object = parseJson(json);
    requireObject(object, "table");
    TextTable table;
    // One value that is not a string throws and so rejects the whole table; the error names its
    // key.
    for (const auto& [key, value] : object.items())
        table.insert(key, decodeValue<std::string>(value, key));
    return table;
}

std::optional<TextTable> TextTable::loadForLocale(const std::filesystem::path& folder, const std::string& localeId)
{
    // For "de_DE" this tries de-DE.json, then de.json. A file that cannot be read or decoded is
    // logged and the next name gets its turn.
    for (const std::string& name : {languageTag(localeId), languageCode(localeId)}) {
        if (name.empty())
            continue;
        const std::filesystem::path file = folder / (name + ".json");
        if (!files::exists(file))
            continue;
        try {
            return fromJson(files::readFile(file, kMaxTableBytes));
        } catch (const std::exception& error) {
            Logger("Localization").warning("unreadable text table " + file.string() + ": " + error.what());
        }
    }
    return std::nullopt;
}

void TextTable::insert(std::string key, std::string text)
{
    m_texts.insert_or_assign(std::move(key), std::move(text));
}

// The transparent comparator takes the string_view without building a string. The pointer is null
// for an unknown key and otherwise points into the table, so it must not outlive it.
const std::string* TextTable::find(std::string_view key) const
{
    const auto it = m_texts.find(key);
    return it == m_texts.end() ? nullptr : &it->second;
}

void installTextTable(TextTable table)
{
    // Built before locking, so that readers wait only for the pointer to change.
    auto shared = std::make_shared<const TextTable>(std::move(table));
    const std::lock_guard lock(g_tableMutex);
    g_table = std::move(shared);
}

std::string localized(std::string_view key, std::string_view englishDefault)
{
    std::shared_ptr<const TextTable> table;
    {
        const std::lock_guard lock(g_tableMutex);
        // The copied pointer keeps this table alive through the unlocked lookup, even if another
        // is installed meanwhile.
        table = g_table;
    }
    if (table) {
        if (const std::string* text = table->find(key))
            return *text;
    }
    return std::string(englishDefault);
}

std::string FormatArg::text() const
{
    if (const auto* text = std::get_if<std::string>(&m_value))
        return *text;
    // Room for any result: an int64 takes at most 20 characters, a double in shortest form 24.
    // to_chars adds no terminator, hence result.ptr as the end.
    char buffer[32];
    std::to_chars_result result;
    if (const auto* integer = std::get_if<std::int64_t>(&m_value))
        result = std::to_chars(buffer, buffer + sizeof buffer, *integer);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(m_value));
    return std::string(buffer, result.ptr);
}

std::string format(std::string_view pattern, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(pattern.size());
    std::size_t next = 0;  // the argument an unnumbered directive takes
    std::size_t i = 0;
    while (i < pattern.size()) {
        const std::size_t percent = pattern.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        out.append(pattern.substr(i, percent - i));
        if (percent + 1 < pattern.size() && pattern[percent + 1] == '%') {
            out.push_back('%');
            i = percent + 2;
            continue;
        }
        std::size_t position = 0;
        const std::size_t length = parseDirective(pattern, percent + 1, position);
        if (length == 0) {
            // Only the '%' is copied and the scan goes on right behind it, so "%f" comes out whole
            // and a '%' at the very end survives.
            out.push_back('%');  // not ours: kept as written
            i = percent + 1;
            continue;
        }
        // Numbered directives leave `next` alone: "%2$@ %@" takes the second argument, then the
        // first. An unnumbered one advances it even when its argument is missing.
        const std::size_t index = position > 0 ? position - 1 : next++;
        if (index < args.size())
            out.append(args[index].text());
        i = percent + 1 + length;
    }
    return out;
}

}  // namespace quillo::foundation
