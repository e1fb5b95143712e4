/*
 * Checks what the settings screen shows and stores. The fixture lays the preferences over one
 * defaults file, so a test can write through one side and read through the other. The text, link
 * and bar tests call helpers directly and leave the defaults alone. The storage test depends on
 * its order: it measures a home without folders, fills it, compares the figures with du and df,
 * and clears the previews last, because the earlier checks count them.
 */
#include "quillo/settings/SettingsValues.h"
#include "quillo/settings/StorageFigures.h"

#include "quillo/storage/FileStore.h"
#include "quillo/storage/PageRendering.h"
#include "quillo/storage/ThumbnailStore.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace quillo::settings {
namespace {

using capture::ScanFilter;
using navigation::ScanPatience;

class SettingsValuesTest : public test::HomeTest {
protected:
    // Declared before preferences because members are built in order and preferences is built from
    // it.
    foundation::UserDefaults defaults{home() / "defaults.json"};
    SettingsPreferences preferences{defaults};
};

TEST_F(SettingsValuesTest, AFreshInstallReadsTheDefaultsAndWritesNoKey)
{
    EXPECT_EQ(preferences.appearance(), design::Appearance::system);
    EXPECT_EQ(preferences.patience(), ScanPatience::balanced);
    EXPECT_EQ(preferences.defaultFilter(), ScanFilter::autoFilter);
    EXPECT_TRUE(preferences.startsAutoCapture());
    EXPECT_TRUE(preferences.hapticsEnabled());
    EXPECT_TRUE(preferences.sharesUsage());
    // Checked after the getters above, so a getter that saved its fallback would leave a key
    // behind and fail here.
    for (const char* key : {"appearance", "scan.patience", "scan.defaultFilter", "scan.autoCapture", "haptics.enabled",
                            "telemetry.disabled"})
        EXPECT_FALSE(defaults.contains(key)) << key;
    EXPECT_FALSE(std::filesystem::exists(defaults.file())) << "reading creates no file";
}

TEST_F(SettingsValuesTest, ControlsWriteTheirKeysAndUnknownRawValuesReadAsDefaults)
{
    struct Case {
        const char* key;
        const char* stored;
        std::function<bool()> readsAsDefault;
    };
    // Raw values match by exact spelling: "Dark" is not the "dark" that setAppearance writes
    // below, so it reads as system.
    for (const Case& c : {Case{"appearance", "Dark", [&] { return preferences.appearance() == design::Appearance::system; }},
                          Case{"scan.patience", "eager", [&] { return preferences.patience() == ScanPatience::balanced; }},
                          Case{"scan.defaultFilter", "B&W",
                               [&] { return preferences.defaultFilter() == ScanFilter::autoFilter; }}}) {
        SCOPED_TRACE(c.key);
        defaults.set(c.key, c.stored);
        EXPECT_TRUE(c.readsAsDefault());
    }
    preferences.setAppearance(design::Appearance::dark);
    preferences.setPatience(ScanPatience::relaxed);
    preferences.setDefaultFilter(ScanFilter::grayscale);
    preferences.setStartsAutoCapture(false);
    preferences.setHapticsEnabled(false);
    EXPECT_EQ(defaults.getString("appearance", ""), "dark");
    EXPECT_EQ(defaults.getString("scan.patience", ""), "relaxed");
    EXPECT_EQ(defaults.getString("scan.defaultFilter", ""), "grayscale");
    // The fallback is true, so a key that was never written fails the check; the empty strings
    // above serve the same end.
    EXPECT_FALSE(defaults.getBool("scan.autoCapture", true));
    EXPECT_FALSE(navigation::ScanDefaults::autoCapture(defaults)) << "the camera's reader sees the choice";
    EXPECT_FALSE(navigation::HapticSettings::isEnabled(defaults));

    // A filter the camera set but the menu does not offer still reads as itself.
    defaults.set("scan.defaultFilter", "whiteboard");
    EXPECT_EQ(preferences.defaultFilter(), ScanFilter::whiteboard);
    EXPECT_EQ(std::count(kDefaultLookFilters.begin(), kDefaultLookFilters.end(), ScanFilter::whiteboard), 0);
    // The key stores the refusal, so true here reads as false in sharesUsage, and a missing key
    // reads as sharing.
    defaults.set("telemetry.disabled", true);
    EXPECT_FALSE(preferences.sharesUsage());
}

TEST_F(SettingsValuesTest, TheRecordLineCountsStampsAndPages)
{
    struct Case {
        const char* name;
        int stamps;
        std::int64_t pages;
        const char* want;
    };
    // Stamps decide first: with none, 40 pages still give "No stamps yet". Otherwise each number
    // picks its own plural, and zero pages take the plural form.
    for (const Case& c : {Case{"nothing yet", 0, 0, "No stamps yet"}, Case{"pages but no stamp", 0, 40, "No stamps yet"},
                          Case{"one of each", 1, 1, "1 stamp · 1 page off paper"},
                          Case{"stamps without pages", 2, 0, "2 stamps · 0 pages off paper"},
                          Case{"plural both", 3, 12, "3 stamps · 12 pages off paper"}}) {
        SCOPED_TRACE(c.name);
        record::RecordSnapshot snapshot;
        snapshot.pagesOffPaper = c.pages;
        // earned is keyed by id, so each stamp needs its own key; a repeated one would overwrite
        // an entry and lower the count.
        for (int i = 0; i < c.stamps; ++i)
            snapshot.earned["id" + std::to_string(i)] = foundation::Date{};
        EXPECT_EQ(recordSummary(snapshot), c.want);
    }
}

TEST_F(SettingsValuesTest, NotificationRowsFollowThePermission)
{
    struct Case {
        int status;
        const char* text;
        bool turnOn;
    };
    // Only 0 offers to turn notifications on; after a refusal the choice lies with the system
    // settings. Numbers on either side of 0 to 4 read as Unknown, with no offer.
    for (const Case& c : {Case{0, "Not asked yet", true}, Case{1, "Refused — only the system settings can change it", false},
                          Case{2, "Allowed", false}, Case{3, "Allowed quietly", false}, Case{4, "Allowed for now", false},
                          Case{9, "Unknown", false}, Case{-1, "Unknown", false}}) {
        SCOPED_TRACE(c.status);
        const auto row = notificationRow(c.status);
        EXPECT_EQ(row.statusText, c.text);
        EXPECT_EQ(row.offersTurnOn, c.turnOn);
    }
}

TEST_F(SettingsValuesTest, UsageBarFractionAndFill)
{
    struct Case {
        const char* name;
        std::int64_t documents;
        std::optional<std::int64_t> free;
        double fraction;
    };
    // The fraction is documents over documents plus free space: 250 / (250 + 750) = 0.25. Without
    // a free figure the documents stand alone, so 10 / 10 = 1, while an empty library must give 0
    // rather than divide zero by zero. The last case needs the sum taken outside int64, where
    // INT64_MAX twice would overflow.
    for (const Case& c : {Case{"empty and no free space", 0, std::nullopt, 0}, Case{"empty library", 0, 1000, 0},
                          Case{"a quarter", 250, 750, 0.25}, Case{"no free figure fills it", 10, std::nullopt, 1},
                          Case{"a full disk", 500, 0, 1}, Case{"huge values", INT64_MAX, INT64_MAX, 0.5}}) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(usageBarFraction(c.documents, c.free), c.fraction);
    }
    // The fill is fraction times width with a floor of 6: 0 × 300 is raised to 6, 0.02 × 300 is 6
    // and 0.5 × 300 is 150.
    EXPECT_EQ(usageBarFillWidth(0, 300), 6);
    EXPECT_EQ(usageBarFillWidth(0.02, 300), 6) << "6 points exactly keeps the minimum";
    EXPECT_EQ(usageBarFillWidth(0.5, 300), 150);
}

TEST_F(SettingsValuesTest, OnlyHttpsLinksOpenAndTheVersionLineNamesTheDomain)
{
    EXPECT_TRUE(isOpenableWebLink(MakerLinks::build().website));
    EXPECT_TRUE(isOpenableWebLink(MakerLinks::build().socialProfile));
    // The https prefix alone is not enough: two entries have nothing where the host belongs, two
    // carry a space or a line break, and the last has a character ahead of the scheme.
    for (const char* bad : {"http://quillo.example", "https://", "https:///etc/passwd", "javascript:alert(1)",
                            "https://quillo.example/a b", "https://x\n--help", "file:///tmp", "-https://x"})
        EXPECT_FALSE(isOpenableWebLink(bad)) << bad;
    EXPECT_EQ(versionLine(), "Quillo " + appVersion() + " (0) · " + MakerLinks::build().domain);
    // The line above builds its expectation from appVersion() too, so an empty version would match
    // there and is caught only here.
    EXPECT_FALSE(appVersion().empty());
}

TEST_F(SettingsValuesTest, GuidePicturesPreferTheirArabicVariantOnlyWhereItExists)
{
    // One name exists, the Arabic twin of guide-home-1. The last check shows that the language
    // counts as well: English keeps the plain picture although the twin is there.
    const auto exists = [](const std::string& name) { return name == "guide-home-1-ar"; };
    EXPECT_EQ(guidePicture("guide-home-1", "ar", exists), "guide-home-1-ar");
    EXPECT_EQ(guidePicture("guide-home-2", "ar", exists), "guide-home-2") << "a missing variant falls back";
    EXPECT_EQ(guidePicture("guide-home-1", "en", exists), "guide-home-1");
}

class NoRendering final : public storage::PageRendering {
public:
    concurrency::Task<std::vector<std::uint8_t>> renderPage(std::filesystem::path, int, double) override
    {
        throw std::runtime_error("no pages here");
        // Never reached, but its presence makes this function a coroutine: the throw then happens
        // inside the task and goes to its promise instead of leaving the call itself.
        co_return std::vector<std::uint8_t>{};
    }
};

// Adds whole numbers until the first token that is not one. From du's output, a size and then a
// path, that gives the size; from find's, one size per line, the total; from empty text, 0.
std::int64_t sumOf(const std::string& lines)
{
    std::int64_t sum = 0;
    std::istringstream in(lines);
    for (std::int64_t value = 0; in >> value;)
        sum += value;
    return sum;
}

TEST_F(SettingsValuesTest, StorageFiguresMatchDuAndDfAndClearingEmptiesTheCache)
{
    const storage::FileStore files{{home() / "Documents", home() / "workspace", home() / "Caches", home() / "Support",
                                    home() / "Group"}};
    NoRendering renderer;
    storage::ThumbnailStore thumbnails{files, renderer};

    // Nothing has been created yet, so missing folders must measure as 0 rather than as an error.
    const auto empty = concurrency::syncWait(measureStorage(files, thumbnails));
    EXPECT_EQ(empty.documentBytes, 0) << "no documents folder yet";
    EXPECT_EQ(empty.cacheBytes, 0);

    namespace fs = std::filesystem;
    fs::create_directories(home() / "Documents" / "Taxes" / ".hidden");
    foundation::files::writeFileAtomically(home() / "Documents" / "a.pdf", std::string(12345, 'a'));
    foundation::files::writeFileAtomically(home() / "Documents" / "Taxes" / "b.pdf", std::string(70000, 'b'));
    foundation::files::writeFileAtomically(home() / "Documents" / "Taxes" / ".hidden" / ".c", std::string(3, 'c'));
    fs::create_directories(thumbnails.folderURL());
    foundation::files::writeFileAtomically(thumbnails.folderURL() / "x-small-1.png", std::string(500, 'p'));
    foundation::files::writeFileAtomically(thumbnails.folderURL() / "y-large-1.png", std::string(1500, 'p'));

    const auto figures = concurrency::syncWait(measureStorage(files, thumbnails));
    const std::string documents = (home() / "Documents").string();
    // du -sb counts the folders' own entries too; the library's size is its files'.
    const std::int64_t du = sumOf(test::runTool({"du", "-sb", documents}).output);
    // find lists the start folder too, so the subtraction removes each folder entry that du
    // counted and leaves 82348 bytes of file content, the 3 in the hidden file included.
    const std::int64_t folders = sumOf(test::runTool({"find", documents, "-type", "d", "-printf", "%s\n"}).output);
    EXPECT_EQ(figures.documentBytes, du - folders);
    EXPECT_EQ(figures.documentBytes, 12345 + 70000 + 3);
    ASSERT_TRUE(figures.freeBytes);
    const auto df = test::runTool({"df", "-B1", "--output=avail", documents}).output;
    // df prints a heading first; the number follows its line break, and stoll skips the padding.
    const std::int64_t available = std::stoll(df.substr(df.find('\n') + 1));
    // Other programs write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(*figures.freeBytes), static_cast<double>(available), 256.0 * 1024 * 1024);
    EXPECT_EQ(figures.cacheBytes, 2000);

    // The settings screen measures its own copy of the folders, and may close
    // while the walk runs on the pool: the measure keeps what it walks.
    auto ownersCopy = std::make_unique<storage::FileStore>(files);
    auto measuring = measureStorage(*ownersCopy, thumbnails);
    // Gone before the task is awaited: a measure that kept only a reference to this store would
    // read freed memory, even if it first started inside syncWait.
    ownersCopy.reset();
    EXPECT_EQ(concurrency::syncWait(std::move(measuring)).documentBytes, 12345 + 70000 + 3);

    EXPECT_EQ(concurrency::syncWait(clearPreviews(thumbnails)), 0);
    EXPECT_FALSE(fs::exists(thumbnails.folderURL() / "x-small-1.png"));
}

}  // namespace
}  // namespace quillo::settings
