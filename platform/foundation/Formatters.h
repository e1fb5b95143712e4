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
    // The locale's own layout for the given date and time styles.
    static DateFormatter withStyles(DateStyle dateStyle, DateStyle timeStyle,
                                    const std::string& localeId = userLocale(), const std::string& timeZone = {});

    std::string format(Date date) const;

private:
    struct Impl;
    explicit DateFormatter(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

}  // namespace quillo::foundation
