/*
 * Turns byte counts and dates into localized text through ICU, and does day arithmetic in a chosen
 * time zone. Byte counts go through a number formatter built for each call, while a date formatter
 * keeps one ICU format that its factories prepare and format() then uses under a lock. The
 * template factory only works out a pattern and hands it to the pattern factory. The calendar
 * methods build a fresh ICU calendar per call, so they share nothing but the stored zone name.
 * Factories throw on bad input, whereas calendar queries return a fallback value when ICU reports
 * an error while computing.
 */
#include "platform/foundation/Formatters.h"

#include "platform/foundation/Localized.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace quillo::foundation {

namespace {

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The number with at most `fractionDigits` decimals, trailing zeros dropped.
std::string formatNumber(double value, int fractionDigits, const std::string& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    // Half-up has to be set because ICU rounds ties to even by default: 2.5 with no decimals gives
    // 3 here, not 2. formatByteCount relies on this when it predicts the rounded value.
    const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(localeId.c_str()))
                               .precision(icu::number::Precision::minMaxFraction(0, fractionDigits))
                               .roundingMode(UNUM_ROUND_HALFUP);
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU cannot format a number");
    return toUtf8(text);
}

icu::DateFormat::EStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::none:
        return icu::DateFormat::kNone;
    case DateStyle::shortStyle:
        return icu::DateFormat::kShort;
    case DateStyle::mediumStyle:
        return icu::DateFormat::kMedium;
    case DateStyle::longStyle:
        return icu::DateFormat::kLong;
    case DateStyle::fullStyle:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// Returns a zone the caller owns; the callers here pass it straight to an ICU function that adopts
// it. An empty name means the system's default zone. ICU answers an unknown name with a zone that
// behaves like GMT, not with null, so a misspelt name raises no error.
icu::TimeZone* makeTimeZone(const std::string& timeZone)
{
    if (timeZone.empty())
        return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone));
}

}  // namespace

std::string formatByteCount(std::int64_t bytes, const std::string& localeId)
{
    if (bytes == 0)
        return localized("byteCount.zero", "Zero KB");
    // The magnitude in double: exact below 2^53, and past that the shown
    // two decimals of exabytes do not see the difference.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    // The sign is set aside so that units are chosen by size alone, and put back when the number
    // is formatted. Taking the absolute value in double also keeps the lowest 64-bit integer from
    // overflowing.
    const double sign = bytes < 0 ? -1.0 : 1.0;
    if (magnitude < 1000.0) {
        const std::string number = formatNumber(sign * magnitude, 0, localeId);
        // Only exactly 1 takes the singular text; -1 goes to the plural one.
        if (bytes == 1)
            return localizedFormat("byteCount.byte", "%@ byte", number);
        return localizedFormat("byteCount.bytes", "%@ bytes", number);
    }
    static constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double scaled = magnitude;
    for (std::size_t unit = 0; unit < kUnits.size(); ++unit) {
        scaled /= 1000.0;
        // KB shows whole numbers, MB one decimal, larger units up to two. So 1,250,000 bytes scale
        // to 1.25 and appear as 1.3 MB.
        const int digits = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
        const double factor = std::pow(10.0, digits);
        // Mirrors the rounding formatNumber will apply, only to decide whether to move up a unit.
        // The unrounded value is what gets formatted, so it is rounded once.
        const double rounded = std::floor(scaled * factor + 0.5) / factor;
        // 999,999 bytes round to 1000 KB: shown as 1 MB instead.
        if (rounded >= 1000.0 && unit + 1 < kUnits.size())
            continue;
        return formatNumber(sign * scaled, digits, localeId) + " " + kUnits[unit];
    }
    return {};  // not reached: the last unit always returns
}

// The mutex sits beside the format it guards, so everyone holding the same Impl takes the same
// lock.
struct DateFormatter::Impl {
    std::mutex mutex;  // ICU formatters are not safe for concurrent use
    std::unique_ptr<icu::DateFormat> format;
};

DateFormatter::DateFormatter(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

DateFormatter DateFormatter::withPattern(std::string_view pattern, const std::string& localeId,
                                         const std::string& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_shared<Impl>();
    impl->format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size()))),
        icu::Locale(localeId.c_str()), status);
    if (U_FAILURE(status))
        throw std::invalid_argument("invalid date pattern: " + std::string(pattern));
    // The format takes ownership of the zone. This must follow the status check, since a failed
    // construction leaves no usable format.
    impl->format->adoptTimeZone(makeTimeZone(timeZone));
    return DateFormatter(std::move(impl));
}

DateFormatter DateFormatter::withTemplate(std::string_view skeleton, const std::string& localeId,
                                          const std::string& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        throw std::invalid_argument("no date patterns for locale " + localeId);
    // ICU picks the locale's own order and punctuation for the requested fields: "yMMMd" becomes
    // "MMM d, y" in US English.
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<std::int32_t>(skeleton.size()))),
        status);
    if (U_FAILURE(status))
        throw std::invalid_argument("invalid date template: " + std::string(skeleton));
    return withPattern(toUtf8(pattern), localeId, timeZone);
}

DateFormatter DateFormatter::withStyles(DateStyle dateStyle, DateStyle timeStyle, const std::string& localeId,
                                        const std::string& timeZone)
{
    auto impl = std::make_shared<Impl>();
    impl->format.reset(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(localeId.c_str())));
    // This ICU factory has no status argument; a null result is its only sign of failure.
    if (!impl->format)
        throw std::invalid_argument("no date format for locale " + localeId);
    impl->format->adoptTimeZone(makeTimeZone(timeZone));
    return DateFormatter(std::move(impl));
}

namespace {

// No offset is added, so this relies on Date counting from the 1970 UTC epoch, as UDate does.
UDate toUDate(Date date)
{
    return static_cast<UDate>(std::chrono::duration<double, std::milli>(date.time_since_epoch()).count());
}

Date fromUDate(UDate milliseconds)
{
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

// A Gregorian calendar in the zone, set to `date`.
std::unique_ptr<icu::Calendar> calendarAt(const std::string& timeZone, Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(makeTimeZone(timeZone), icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !calendar)
        throw std::runtime_error("no calendar for time zone " + timeZone);
    calendar->setTime(toUDate(date), status);
    return calendar;
}

}  // namespace

DayCalendar::DayCalendar(std::string timeZone) : m_timeZone(std::move(timeZone)) { }

Date DayCalendar::startOfDay(Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = calendarAt(m_timeZone, date);
    const std::int32_t year = calendar->get(UCAL_YEAR, status);
    const std::int32_t month = calendar->get(UCAL_MONTH, status);
    const std::int32_t day = calendar->get(UCAL_DATE, status);
    // The fields must be read before this. Clearing also drops the milliseconds, which the set()
    // below does not touch.
    calendar->clear();
    calendar->set(year, month, day, 0, 0, 0);
    // A zone whose clocks skip midnight starts that day at the first valid
    // time after it; ICU's lenient default resolves to that instant.
    const UDate start = calendar->getTime(status);
    // ICU calls do nothing once the status holds an error, so one check covers the whole sequence.
    // The date then comes back unchanged.
    if (U_FAILURE(status))
        return date;
    return fromUDate(start);
}

// Counts calendar days, not 24-hour spans, by comparing the starts of both days: 23:00 to 01:00
// the next morning is 1. The result is negative when `to` falls on an earlier day, and 0 on an ICU
// error.
int DayCalendar::daysBetween(Date from, Date to) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = calendarAt(m_timeZone, startOfDay(from));
    const int days = calendar->fieldDifference(toUDate(startOfDay(to)), UCAL_DATE, status);
    return U_FAILURE(status) ? 0 : days;
}

int DayCalendar::year(Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = calendarAt(m_timeZone, date);
    // The extended year runs on through zero, so 1 BC is 0 and earlier years are negative, with no
    // era needed.
    const std::int32_t value = calendar->get(UCAL_EXTENDED_YEAR, status);
    return U_FAILURE(status) ? 0 : value;
}

std::string DateFormatter::format(Date date) const
{
    const auto milliseconds = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    {
        // The lock covers only the ICU call; the text is local, so its conversion to UTF-8 can run
        // outside.
        const std::lock_guard lock(m_impl->mutex);
        m_impl->format->format(static_cast<UDate>(milliseconds), text);
    }
    return toUtf8(text);
}

}  // namespace quillo::foundation
