/*
 * Turns stored preferences and raw numbers into what the settings rows show. SettingsPreferences
 * keeps just a reference to the user defaults and caches nothing, so a value set through one
 * instance is what another instance over the same store reads next. The remaining functions hold
 * no state: they work from their arguments or from the constants in the build namespace, and
 * versionLine joins the results of three of them.
 */
#include "quillo/settings/SettingsValues.h"

#include "quillo/settings/MakerSettings.h"
#include "quillo/telemetry/Telemetry.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace quillo::settings {

design::Appearance SettingsPreferences::appearance() const
{
    // A missing key is answered here, so storedAppearance is left to judge only text that was
    // really stored.
    if (!m_defaults.contains(design::kAppearanceKey))
        return design::Appearance::system;
    const std::string stored = m_defaults.getString(design::kAppearanceKey, "");
    return design::storedAppearance(std::string_view(stored));
}

void SettingsPreferences::setAppearance(design::Appearance appearance)
{
    m_defaults.set(design::kAppearanceKey, design::rawValue(appearance));
}

navigation::ScanPatience SettingsPreferences::patience() const { return navigation::ScanPatience::current(m_defaults); }

void SettingsPreferences::setPatience(navigation::ScanPatience patience)
{
    m_defaults.set(navigation::ScanPatience::kKey, patience.rawValue());
}

capture::ScanFilter SettingsPreferences::defaultFilter() const
{
    return navigation::ScanDefaults::defaultFilter(m_defaults);
}

void SettingsPreferences::setDefaultFilter(capture::ScanFilter filter)
{
    navigation::ScanDefaults::setDefaultFilter(m_defaults, filter);
}

bool SettingsPreferences::startsAutoCapture() const { return navigation::ScanDefaults::autoCapture(m_defaults); }

void SettingsPreferences::setStartsAutoCapture(bool on) { navigation::ScanDefaults::setAutoCapture(m_defaults, on); }

bool SettingsPreferences::hapticsEnabled() const { return navigation::HapticSettings::isEnabled(m_defaults); }

void SettingsPreferences::setHapticsEnabled(bool on) { m_defaults.set(navigation::HapticSettings::kKey, on); }

// The stored flag is inverted on the way out, so the fallback has to be false for a missing key to
// read as sharing.
bool SettingsPreferences::sharesUsage() const { return !m_defaults.getBool(telemetry::Telemetry::kDisabledKey, false); }

std::string recordSummary(const record::RecordSnapshot& snapshot)
{
    const std::size_t stamps = snapshot.stampCount();
    // Stamps alone decide: with 0 stamps and 5 pages the page count is not shown.
    if (stamps == 0)
        return foundation::localized("settings.record.noStamps", "No stamps yet");
    const std::int64_t pages = snapshot.pagesOffPaper;
    // Each count picks its own plural, so 1 and 12 give "1 stamp · 12 pages off paper", and 0
    // pages reads "0 pages".
    return std::to_string(stamps) + (stamps == 1 ? " stamp" : " stamps") + " · " + std::to_string(pages)
           + (pages == 1 ? " page" : " pages") + " off paper";
}

NotificationRow notificationRow(int status)
{
    // Because turnOn defaults to false, a status added later gets no button unless its case asks
    // for one.
    const auto row = [](std::string_view key, std::string_view text, bool turnOn = false) {
        return NotificationRow{std::string(key), foundation::localized(key, text), turnOn};
    };
    switch (status) {
    case 0: return row("settings.notifications.status.notAsked", "Not asked yet", true);
    case 1: return row("settings.notifications.status.denied", "Refused — only the system settings can change it");
    case 2: return row("settings.notifications.status.allowed", "Allowed");
    case 3: return row("settings.notifications.status.allowedQuietly", "Allowed quietly");
    case 4: return row("settings.notifications.status.allowedForNow", "Allowed for now");
    default: return row("settings.notifications.status.unknown", "Unknown");
    }
}

double usageBarFraction(std::int64_t documentBytes, std::optional<std::int64_t> freeBytes)
{
    // Adding as doubles keeps two very large counts from overflowing the integer type.
    const double total = static_cast<double>(documentBytes) + static_cast<double>(freeBytes.value_or(0));
    if (!(total > 0))
        return 0;
    // 25 used and 75 free give 0.25. The clamp matters if a figure is negative: 10 and -5 give 2,
    // which becomes 1.
    return std::clamp(static_cast<double>(documentBytes) / total, 0.0, 1.0);
}

double usageBarFillWidth(double fraction, double barWidth)
{
    const double width = fraction * barWidth;
    // At a width of 300, a fraction of 0.01 gives 3 and is raised to 6, while 0.5 gives 150.
    return width <= 6 ? 6 : width;
}

const MakerLinks& MakerLinks::build()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    // Before "::" the name build finds the namespace, since that lookup ignores functions.
    static const MakerLinks links{build::kWebsite, build::kDomain, build::kPrivacyPolicy,
                                  build::kTerms,   build::kSocialHandle, build::kSocialProfile};
    return links;
}

bool isOpenableWebLink(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    if (!url.starts_with(scheme) || url.size() == scheme.size())
        return false;
    // Taking unsigned char matters: as a signed char, a byte above 0x7F would be negative and
    // count as a control character.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return false;
    const char first = url[scheme.size()];
    return first != '/' && first != ':' && first != '@';
}

std::string appVersion()
{
    const std::string_view version = build::kAppVersion;
    return version.empty() ? "1.0" : std::string(version);
}

std::string buildNumber() { return "0"; }

std::string versionLine()
{
    return foundation::format(foundation::localized("settings.footer", "Quillo %@ (%@) · %@"), appVersion(),
                              buildNumber(), MakerLinks::build().domain);
}

}  // namespace quillo::settings
