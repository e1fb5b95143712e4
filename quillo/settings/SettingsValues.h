#pragma once

#include "quillo/capture/ScanFilter.h"
#include "quillo/design/Appearance.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/record/RecordSnapshot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::foundation {
class UserDefaults;
}

// The Me tab's preferences and the values its rows show. Preferences live in
// the user defaults only: every read goes to the store and a missing key or an
// unknown raw value reads as the default that the other readers of the key
// apply, so nothing is written until the user changes a control.
namespace quillo::settings {

class SettingsPreferences {
public:
    explicit SettingsPreferences(foundation::UserDefaults& defaults) : m_defaults(defaults) { }

    design::Appearance appearance() const;
    void setAppearance(design::Appearance appearance);
    navigation::ScanPatience patience() const;
    void setPatience(navigation::ScanPatience patience);
    capture::ScanFilter defaultFilter() const;
    void setDefaultFilter(capture::ScanFilter filter);
    bool startsAutoCapture() const;
    void setStartsAutoCapture(bool on);
    bool hapticsEnabled() const;
    void setHapticsEnabled(bool on);
    // The opposite of "telemetry.disabled" (absent: true).
    bool sharesUsage() const;

    foundation::UserDefaults& defaults() const { return m_defaults; }

private:
    foundation::UserDefaults& m_defaults;
};

// The filters the default-look menu offers, in its order; the three special
// filters a camera mode sets (erase marks, whiteboard, slides) are shown when
// stored but not offered.
inline constexpr std::array<capture::ScanFilter, 8> kDefaultLookFilters{
    capture::ScanFilter::original,          capture::ScanFilter::autoFilter, capture::ScanFilter::noShadow,
    capture::ScanFilter::removeHandwriting, capture::ScanFilter::lighten,    capture::ScanFilter::enhance,
    capture::ScanFilter::grayscale,         capture::ScanFilter::blackAndWhite,
};

// The record row's second line: "No stamps yet" while nothing is earned,
// else "3 stamps · 12 pages off paper".
std::string recordSummary(const record::RecordSnapshot& snapshot);

// What the notification row shows for the platform's permission status (its
// raw value: 0 not determined, 1 denied, 2 authorized, 3 provisional, 4
// ephemeral). Only a permission not asked yet has a button ("Turn on"): this
// desktop has no settings page of the app where a given or refused
// permission could be changed.
struct NotificationRow {
    std::string statusKey;
    std::string statusText;
    bool offersTurnOn = false;
};
NotificationRow notificationRow(int status);

// The library's share of the library and the free space together, 0 to 1;
// 0 when both are 0. Without a free-space figure a non-empty library fills it.
double usageBarFraction(std::int64_t documentBytes, std::optional<std::int64_t> freeBytes);
// The filled width: never less than 6 points.
double usageBarFillWidth(double fraction, double barWidth);

// The maker's addresses, fixed when the app is built (https only).
struct MakerLinks {
    std::string website;
    std::string domain;  // shown under "Website" and in the version line
    std::string privacyPolicy;
    std::string terms;
    std::string socialHandle;  // without the at sign
    std::string socialProfile;
    static const MakerLinks& build();
};
// Whether a link may be opened: an https address with a host and no white
// space or control characters.
bool isOpenableWebLink(std::string_view url);

// The version line's two values: the build's version, "1.0" when it has
// none, and the build number ("0": builds carry no number here).
std::string appVersion();
std::string buildNumber();
// "Quillo 1.0 (0) · quillo.example".
std::string versionLine();

// The picture the widgets guide shows for an asset: its "-ar" variant when the
// language is Arabic and that variant exists, else the asset itself.
template <class Exists>
std::string guidePicture(std::string_view asset, std::string_view languageCode, Exists&& exists)
{
    std::string variant = std::string(asset) + "-ar";
    if (languageCode == "ar" && exists(variant))
        return variant;
    return std::string(asset);
}

}  // namespace quillo::settings
