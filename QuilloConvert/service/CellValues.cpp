/*
 * Decides whether a text is a number, a date, a percentage or an amount of money, and gives its
 * value with a number format that shows it much as it was written. cellValue cleans the text, then
 * tries one shape after another, and calls itself for digits put into Western form and for what
 * stands in brackets. The strict parsing of digits is left to cellNumber. An empty result means
 * that the text stays text, which is also the answer where a date could be read two ways.
 */
#include "QuilloConvert/service/Conversions.h"

#include "platform/foundation/Unicode.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace quillo::convert::service {

namespace {

// The text without white space (no-break and thin spaces included) at
// either end, as a part of `text`.
std::string_view trimmed(std::string_view text)
{
    // The result points into the argument, so the caller's string must outlive it.
    const std::string kept = foundation::unicode::trimmingWhitespaceAndNewlines(text);
    if (kept.empty())
        return {};
    // What is kept begins at the first character that is no space, where
    // its first occurrence in the text is.
    return text.substr(text.find(kept), kept.size());
}

// The number format that shows a plain number as it was written.
std::string plainFormat(std::string_view written)
{
    // Expects text that cellNumber has accepted, so what follows the dot is all digits. 1,250.00
    // gives #,##0.00 and 3.5 gives 0.0; a bare 42 gives an empty format, which callers that build
    // on it replace by 0.
    const bool grouped = written.find(',') != std::string_view::npos;
    const auto dot = written.find('.');
    const std::size_t decimals = dot == std::string_view::npos ? 0 : written.size() - dot - 1;
    std::string format = grouped ? "#,##0" : "0";
    if (decimals > 0)
        format += "." + std::string(decimals, '0');
    return !grouped && decimals == 0 ? std::string() : format;
}

// The number written in Western digits, when it is written in Arabic-Indic
// ones (U+0660 to U+0669, with the Arabic decimal and thousands separators
// and percent sign); nothing when the text has no Arabic-Indic digit.
std::optional<std::string> westernDigits(std::string_view text)
{
    // ASCII passes through unchecked, letters included, so the caller must still test the result
    // as a number.
    std::string western;
    bool arabic = false;
    for (const char32_t c : foundation::unicode::decodeUtf8(text)) {
        if (c < 0x80)
            western += static_cast<char>(c);
        else if (c >= U'\u0660' && c <= U'\u0669')
            western += static_cast<char>('0' + (c - U'\u0660'));
        else if (c == U'\u066A')  // percent sign
            western += '%';
        else if (c == U'\u066B')  // decimal separator
            western += '.';
        else if (c == U'\u066C')  // thousands separator
            western += ',';
        else
            return std::nullopt;
        arabic = arabic || (c >= U'\u0660' && c <= U'\u0669');
    }
    // Text with Western digits alone ends here, which keeps cellValue from converting again when
    // it calls itself on the result.
    if (!arabic)
        return std::nullopt;
    return western;
}

// Excel's and Calc's prefix that shows a number's digits in the Arabic
// script's own (the locale's native digits).
constexpr std::string_view kArabicDigits = "[$-2000401]";

constexpr std::array<std::string_view, 12> kMonths = {"january", "february", "march",     "april",   "may",      "june",
                                                       "july",    "august",   "september", "october", "november", "december"};

// 1 to 12 for a month's English name or its first three letters.
int monthNamed(std::string_view word)
{
    // Gives 0 for no month. A final dot is dropped, so Mar. is 3; sept is tested apart because it
    // is neither three letters nor the full name.
    std::string lower;
    for (const char c : word)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with('.'))
        lower.pop_back();
    for (std::size_t m = 0; m < kMonths.size(); ++m)
        if (lower == kMonths[m] || (lower.size() == 3 && kMonths[m].starts_with(lower)) || (lower == "sept" && m == 8))
            return static_cast<int>(m) + 1;
    return 0;
}

// Days from 1970-01-01 (the proleptic Gregorian calendar).
long daysFromCivil(long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last, in eras of 400 years with 146097
    // days each. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year 306;
    // four eras and the day of era, 135080, add up to 719468, so the result is 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

bool validDate(int y, int m, int d)
{
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    // February counts 29 here, and the last line takes that day away outside leap years: 2000 has
    // it, 2100 does not. The month must be checked first, as it indexes the table.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > kDays[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m != 2 || d <= 28 || leap;
}

// The spreadsheet's serial number of a date: days since 1899-12-30.
double serial(int y, int m, int d)
{
    // 2024-03-15 is 19797 days after 1970-01-01 and 1899-12-30 is 25569 days before it, which
    // gives 45366.
    return static_cast<double>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                               daysFromCivil(1899, 12, 30));
}

std::optional<int> digitsOnly(std::string_view text, std::size_t least, std::size_t most)
{
    // The upper length also bounds the value: callers ask for four digits at most, so the int
    // cannot overflow.
    if (text.size() < least || text.size() > most)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::string_view> splitOn(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto at = text.find(separator, start);
        // Two separators in a row give an empty part, and text without one comes back as a single
        // part, so callers can go by the count.
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

std::optional<TypedValue> date(std::string_view text)
{
    // 2024-03-15
    if (const auto parts = splitOn(text, '-'); parts.size() == 3) {
        const auto y = digitsOnly(parts[0], 4, 4), m = digitsOnly(parts[1], 2, 2), d = digitsOnly(parts[2], 2, 2);
        if (y && m && d && validDate(*y, *m, *d))
            return TypedValue{serial(*y, *m, *d), "yyyy-mm-dd"};
        return std::nullopt;
    }
    // 15/03/2024, 03/15/2024, 15.03.2024: only where the day shows which is which.
    for (const char separator : {'/', '.'}) {
        const auto parts = splitOn(text, separator);
        if (parts.size() != 3)
            continue;
        const auto a = digitsOnly(parts[0], 1, 2), b = digitsOnly(parts[1], 1, 2), y = digitsOnly(parts[2], 4, 4);
        if (!a || !b || !y)
            return std::nullopt;
        const std::string sep(1, separator);
        // Both fields must have two digits for the padded form: 03/15/2024 gives mm/dd/yyyy,
        // 5/13/2024 gives m/d/yyyy.
        const std::string wide = parts[0].size() == 2 && parts[1].size() == 2 ? "dd" + sep + "mm" : "d" + sep + "m";
        if (*a > 12 && validDate(*y, *b, *a))
            return TypedValue{serial(*y, *b, *a), wide + sep + "yyyy"};
        if (*b > 12 && separator == '/' && validDate(*y, *a, *b))
            return TypedValue{serial(*y, *a, *b), (wide == "dd/mm" ? "mm/dd" : "m/d") + sep + "yyyy"};
        // 03/04/2024 ends here: neither number is over 12, so day and month cannot be told apart.
        // A dotted date with the month first is refused as well.
        return std::nullopt;
    }
    // 15 March 2024, March 15, 2024, 15 Mar 2024
    std::vector<std::string_view> words;
    for (auto word : splitOn(text, ' '))
        if (!word.empty())
            words.push_back(word);
    if (words.size() != 3)
        return std::nullopt;
    if (const auto d = digitsOnly(words[0], 1, 2)) {
        const int m = monthNamed(words[1]);
        // Month words of up to four characters, such as Mar or Sept, take the short form below.
        const auto y = digitsOnly(words[2], 4, 4);
        if (m && y && validDate(*y, m, *d))
            return TypedValue{serial(*y, m, *d), words[1].size() > 4 ? "d mmmm yyyy" : "d mmm yyyy"};
        return std::nullopt;
    }
    const int m = monthNamed(words[0]);
    std::string_view day = words[1];
    if (!day.ends_with(','))
        return std::nullopt;
    day.remove_suffix(1);
    const auto d = digitsOnly(day, 1, 2);
    const auto y = digitsOnly(words[2], 4, 4);
    if (m && d && y && validDate(*y, m, *d))
        return TypedValue{serial(*y, m, *d), words[0].size() > 4 ? "mmmm d, yyyy" : "mmm d, yyyy"};
    return std::nullopt;
}

struct Currency {
    std::string_view sign;
    std::string_view quoted;  // as a number format writes it
};
constexpr Currency kCurrencies[] = {
    {"$", "\"$\""}, {"\xE2\x82\xAC", "\"\xE2\x82\xAC\""}, {"\xC2\xA3", "\"\xC2\xA3\""}, {"\xC2\xA5", "\"\xC2\xA5\""}};

}  // namespace

std::optional<TypedValue> cellValue(std::string_view raw)
{
    std::string cleaned = withoutDirectionMarks(raw);
    // The minus sign a typesetter writes.
    for (std::size_t at; (at = cleaned.find("\xE2\x88\x92")) != std::string::npos;)
        cleaned.replace(at, 3, "-");
    // text and the views cut from it point into cleaned, which must not change from here on.
    std::string_view text = trimmed(cleaned);
    if (text.empty())
        return std::nullopt;
    // A number in Arabic-Indic digits is the number, shown in those digits;
    // a date or an amount so written stays text.
    if (const auto western = westernDigits(text)) {
        const std::string_view number = *western;
        if (!cellNumber(number) && !(number.ends_with('%') && cellNumber(number.substr(0, number.size() - 1))))
            return std::nullopt;
        // One level deep at most, as the converted text is all ASCII. For 12.5 the format is the
        // prefix and 0.0; an empty format becomes 0, since the prefix alone has no digit pattern.
        auto typed = cellValue(number);
        if (typed)
            typed->format = std::string(kArabicDigits) + (typed->format.empty() ? "0" : typed->format);
        return typed;
    }
    if (const auto plain = cellNumber(text))
        return TypedValue{*plain, plainFormat(text)};
    if (const auto when = date(text))
        return when;
    // 12%, 4.5 %
    if (text.ends_with('%')) {
        const std::string_view number = trimmed(text.substr(0, text.size() - 1));
        if (const auto value = cellNumber(number)) {
            const auto dot = number.find('.');
            const std::size_t decimals = dot == std::string_view::npos ? 0 : number.size() - dot - 1;
            // 4.5% is stored as 0.045 with the format 0.0%, as a percent sign in a format
            // multiplies by 100.
            return TypedValue{*value / 100, "0" + (decimals ? "." + std::string(decimals, '0') : std::string()) + "%"};
        }
        return std::nullopt;
    }
    // (1,250.00): a negative amount.
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        const std::string_view inner = trimmed(text.substr(1, text.size() - 2));
        // Negative values, percentages and dates (the formats with a y) stay text in brackets.
        // (1,250.00) becomes -1250 with #,##0.00;(#,##0.00), whose second part shows negatives.
        if (const auto value = cellValue(inner); value && value->value >= 0 && !value->format.ends_with('%') &&
                                                  value->format.find('y') == std::string::npos) {
            const std::string shown = value->format.empty() ? "0" : value->format;
            return TypedValue{-value->value, shown + ";(" + shown + ")"};
        }
        return std::nullopt;
    }
    // $1,250.00, -$5, 12.50 €
    for (const Currency& currency : kCurrencies) {
        std::string_view rest = text;
        bool negative = false;
        if (rest.starts_with('-')) {
            negative = true;
            rest.remove_prefix(1);
        }
        if (rest.starts_with(currency.sign)) {
            rest = trimmed(rest.substr(currency.sign.size()));
            // -$5 is read as -5, but a sign after the currency, as in $-5, leaves the text as it
            // is.
            if (rest.starts_with('-') || rest.starts_with('+'))
                return std::nullopt;
            if (const auto value = cellNumber(rest)) {
                const std::string shown = plainFormat(rest).empty() ? "0" : plainFormat(rest);
                return TypedValue{negative ? -*value : *value, std::string(currency.quoted) + shown};
            }
            return std::nullopt;
        }
        if (!negative && text.ends_with(currency.sign)) {
            const std::string_view number = text.substr(0, text.size() - currency.sign.size());
            const std::string_view bare = trimmed(number);
            if (const auto value = cellNumber(bare)) {
                const std::string shown = plainFormat(bare).empty() ? "0" : plainFormat(bare);
                // The space goes inside the quotes, so that 12.50 € keeps its gap when shown.
                const std::string gap = bare.size() < number.size() ? " " : "";
                return TypedValue{*value, shown + "\"" + gap + std::string(currency.sign) + "\""};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace quillo::convert::service
