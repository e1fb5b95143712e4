#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillo::foundation {

// A byte count for showing a file's size: decimal units (1 KB = 1000 bytes),
// whole numbers for bytes and KB, one decimal for MB, two from GB on, trailing
// zeros dropped: "Zero KB", "1 byte", "999 bytes", "12 KB", "1.2 MB",
// "1.23 GB". The number follows the locale's decimal separator.
std::string formatByteCount(std::int64_t bytes, const std::string& localeId = userLocale());

enum class DateStyle { none, shortStyle, mediumStyle, longStyle, fullStyle };

// A date formatter over ICU. Formatting is thread-safe; make one per use and
// keep it, as making one loads locale data.
class DateFormatter {
public:
    // A fixed pattern in ICU/LDML syntax ("yyyyMMdd_HHmm", "EEEE").
    // An empty time zone means the device's current one (TZ).
    static DateFormatter withPattern(std::string_view pattern, const std::string& localeId = userLocale(),
                                     const std::string& timeZone = {});
    // The locale's own pattern for the fields of an LDML skeleton ("j:mm",
    // "MMMM y"): their order, separators and 12- or 24-hour style.
    static DateFormatter withTemplate(std::string_view skeleton, const std::string& localeId = userLocale(),
                                      const std::string& timeZone = {});
    // The locale's own layout for the given date and time styles.
    static DateFormatter withStyles(DateStyle dateStyle, DateStyle timeStyle,
                                    const std::string& localeId = userLocale(), const std::string& timeZone = {});

    std::string format(Date date) const;

private:
    struct Impl;
    explicit DateFormatter(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

// Calendar days in one time zone (Gregorian). An empty time zone means the
// device's current one (TZ).
class DayCalendar {
public:
    explicit DayCalendar(std::string timeZone = {});

    const std::string& timeZone() const { return m_timeZone; }
    // The first instant of the local day that holds `date`.
    Date startOfDay(Date date) const;
    // Whole local days from the day of `from` to the day of `to` (negative
    // when `to` lies on an earlier day); midnight-to-midnight, so a day that
    // a daylight-saving change shortens still counts as one.
    int daysBetween(Date from, Date to) const;
    int year(Date date) const;

private:
    std::string m_timeZone;
};

}  // namespace quillo::foundation
