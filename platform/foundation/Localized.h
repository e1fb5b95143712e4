#pragma once

#include "platform/foundation/Locale.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quillo::foundation {

// The translated texts of one language: a JSON object from dotted key to text,
// for example {"flow.common.pageCount.other": "%lld Seiten"}. Keys missing from
// a table fall back to the English default in the source.
class TextTable {
public:
    TextTable() = default;

    // Throws DecodingError when the text is not an object of strings.
    static TextTable fromJson(std::string_view json);
    // "<folder>/<tag>.json" for the locale's language tag ("pt-BR"), else
    // "<folder>/<language>.json" ("pt"); nothing when neither can be read.
    static std::optional<TextTable> loadForLocale(const std::filesystem::path& folder, const std::string& localeId);

    void insert(std::string key, std::string text);
    const std::string* find(std::string_view key) const;
    bool empty() const { return m_texts.empty(); }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
};

// The table localized() reads from; before any install, English defaults only.
// Thread-safe; meant to be called once at start-up.
void installTextTable(TextTable table);

// The user-facing text for `key` in the installed table, else `englishDefault`.
std::string localized(std::string_view key, std::string_view englishDefault);

// One argument of format(): text, an integer or a number.
class FormatArg {
public:
    FormatArg(std::string_view text) : m_value(std::string(text)) { }
    FormatArg(const char* text) : m_value(std::string(text)) { }
    FormatArg(const std::string& text) : m_value(text) { }
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T number) : m_value(static_cast<std::int64_t>(number))
    {
    }
    FormatArg(double number) : m_value(number) { }

    // The argument as text: strings as they are, numbers in C-locale decimal.
    std::string text() const;

private:
    std::variant<std::string, std::int64_t, double> m_value;
};

// Fills a pattern: "%@", "%lld", "%ld" and "%d" take the next argument, "%1$@",
// "%2$lld" and the like take the numbered one, "%%" is a percent sign. Each
// argument is written as its own text, never read as a pattern; an argument
// that is missing gives nothing and an unknown directive stays as written.
// Call it qualified (`foundation::format`) so that it never competes with a
// std::format found through the arguments' namespace.
std::string format(std::string_view pattern, std::span<const FormatArg> args);

template <class... Args>
std::string format(std::string_view pattern, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return format(pattern, std::span<const FormatArg>(list.data(), list.size()));
}

// localized() of the pattern, then format() with the arguments.
template <class... Args>
std::string localizedFormat(std::string_view key, std::string_view englishDefault, const Args&... args)
{
    return format(localized(key, englishDefault), args...);
}

}  // namespace quillo::foundation
