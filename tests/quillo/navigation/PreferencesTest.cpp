/*
 * Checks how the scan and haptics preferences are read from and written to a UserDefaults store.
 * The readers take the store as an argument, so each test works on its own store under the test
 * home. The tests cover an empty store, values of the wrong type or spelling, and writing followed
 * by removal, and end with the fixed numbers of each patience level.
 */
#include "quillo/navigation/ScanPreferences.h"

#include "tests/support/TestHome.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace quillo::navigation {
namespace {

using capture::ScanFilter;

class PreferencesTest : public quillo::test::HomeTest {
protected:
    // The base class is constructed before this member, so home() can be called in the
    // initialiser.
    foundation::UserDefaults defaults{home() / "defaults.json"};
};

TEST_F(PreferencesTest, AFreshInstallationReadsTheDefaults)
{
    EXPECT_EQ(ScanPatience::current(defaults), ScanPatience::balanced);
    EXPECT_TRUE(HapticSettings::isEnabled(defaults));
    EXPECT_EQ(ScanDefaults::defaultFilter(defaults), ScanFilter::autoFilter);
    EXPECT_TRUE(ScanDefaults::autoCapture(defaults));
}

TEST_F(PreferencesTest, StoredValuesOfTheWrongSpellingOrTypeReadAsTheDefault)
{
    struct Case {
        const char* name;
        const char* key;
        foundation::Json stored;
        // The getters return different types, so each case wraps its own comparison and yields a
        // plain bool.
        std::function<bool(const foundation::UserDefaults&)> check;
    };
    // Wrong values sit beside valid ones for the same key. The string "false" and the number 0
    // must both read as true, the default, which shows that neither is converted to a bool.
    const Case cases[] = {
        {"patience with a capital", "scan.patience", "Relaxed",
         [](const auto& d) { return ScanPatience::current(d) == ScanPatience::balanced; }},
        {"patience spelt right", "scan.patience", "relaxed",
         [](const auto& d) { return ScanPatience::current(d) == ScanPatience::relaxed; }},
        {"patience as a number", "scan.patience", 2,
         [](const auto& d) { return ScanPatience::current(d) == ScanPatience::balanced; }},
        {"haptics as a string", "haptics.enabled", "false", [](const auto& d) { return HapticSettings::isEnabled(d); }},
        {"haptics off", "haptics.enabled", false, [](const auto& d) { return !HapticSettings::isEnabled(d); }},
        {"a filter that is no filter", "scan.defaultFilter", "sepia",
         [](const auto& d) { return ScanDefaults::defaultFilter(d) == ScanFilter::autoFilter; }},
        {"auto capture as a number", "scan.autoCapture", 0, [](const auto& d) { return ScanDefaults::autoCapture(d); }},
        {"auto capture off", "scan.autoCapture", false, [](const auto& d) { return !ScanDefaults::autoCapture(d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the raw JSON value, since the typed setters could not store a value of the wrong
        // type.
        defaults.setJson(c.key, c.stored);
        EXPECT_TRUE(c.check(defaults));
        // Unsets the key again so that the next case does not start with this one's value.
        defaults.remove(c.key);
    }
}

TEST_F(PreferencesTest, WritesReadBackAndRemovalRestoresTheDefault)
{
    ScanDefaults::setDefaultFilter(defaults, ScanFilter::blackAndWhite);
    EXPECT_EQ(ScanDefaults::defaultFilter(defaults), ScanFilter::blackAndWhite);
    // Reads the key directly. If the key or the stored spelling changed, setter and getter could
    // still agree with each other, but values already saved would be lost.
    EXPECT_EQ(defaults.getString("scan.defaultFilter", ""), "blackAndWhite");
    ScanDefaults::setAutoCapture(defaults, false);
    EXPECT_FALSE(ScanDefaults::autoCapture(defaults));
    // The stored value is false, so reading true afterwards can only come from the default.
    defaults.remove("scan.autoCapture");
    EXPECT_TRUE(ScanDefaults::autoCapture(defaults));
}

TEST_F(PreferencesTest, PatienceLevelsCarryTheirFrameCounts)
{
    struct Case {
        ScanPatience level;
        const char* raw;
        int framesRequired;
        int armingFrames;
        const char* title;
    };
    // In each row the arming count is lower than the number of frames required, for example 6
    // against 7 for balanced.
    const Case cases[] = {
        {ScanPatience::snappy, "snappy", 5, 3, "Snappy"},
        {ScanPatience::balanced, "balanced", 7, 6, "Balanced"},
        {ScanPatience::relaxed, "relaxed", 10, 9, "Relaxed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.level.rawValue(), c.raw);
        EXPECT_EQ(ScanPatience::fromRawValue(c.raw), c.level);
        EXPECT_EQ(c.level.framesRequired(), c.framesRequired);
        EXPECT_EQ(c.level.armingFrames(), c.armingFrames);
        EXPECT_EQ(c.level.title(), c.title);
        EXPECT_FALSE(c.level.detail().empty());
    }
}

}  // namespace
}  // namespace quillo::navigation
