/*
 * Checks a key-value store that is kept in a JSON file: typed reading, saving, damaged files,
 * observers, threads and the standard file location. The tests work in the fixture's home folder,
 * and several open a second UserDefaults on the same path to see what really reached the disk.
 * Changes are saved as they are made, with no separate save call. Observers stay registered as
 * long as the handle returned by observe is held.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <sys/stat.h>

using namespace quillo::foundation;
using quillo::test::HomeTest;

namespace {

class UserDefaultsTest : public HomeTest {
protected:
    std::filesystem::path file() const { return home() / "Preferences" / "defaults.json"; }
};

// Restores an environment variable when the scope ends.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : m_name(name)
    {
        // The value is copied into a string, since the pointer from getenv may no longer be valid
        // once the variable is changed.
        if (const char* value = std::getenv(name))
            m_value = value;
    }
    ~EnvironmentGuard()
    {
        if (m_value)
            ::setenv(m_name, m_value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard. String literals do.
    const char* m_name;
    // Empty when the variable was not set, which differs from being set to an empty text: the
    // destructor then removes the variable instead of setting it.
    std::optional<std::string> m_value;
};

}  // namespace

TEST_F(UserDefaultsTest, GettersReturnTheDefaultForMissingKeysAndOtherTypes)
{
    UserDefaults defaults(file());
    defaults.set("haptics.enabled", true);
    defaults.set("scan.patience", std::int64_t{3});
    defaults.set("ratio", 0.75);
    defaults.set("appearance", "dark");
    defaults.set("search.recents", std::vector<std::string>{"tax", "lease"});
    defaults.setJson("mixed", Json::array({"a", 1}));

    // A row holds what all five getters return for one key. A value of another type is not
    // converted but gives the default, apart from an integer read as a double.
    struct Case {
        const char* key;
        bool asBool;
        std::int64_t asInt;
        double asDouble;
        std::string asString;
        std::vector<std::string> asList;
    };
    // Defaults used below: false, -1, -1.5, "fallback", {"d"}.
    const Case cases[] = {
        {"haptics.enabled", true, -1, -1.5, "fallback", {"d"}},
        {"scan.patience", false, 3, 3.0, "fallback", {"d"}},  // an integer also reads as a double
        {"ratio", false, -1, 0.75, "fallback", {"d"}},        // but a double never as an integer
        {"appearance", false, -1, -1.5, "dark", {"d"}},
        {"search.recents", false, -1, -1.5, "fallback", {"tax", "lease"}},
        {"mixed", false, -1, -1.5, "fallback", {"d"}},  // a list with a number is not a string list
        {"never.set", false, -1, -1.5, "fallback", {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.getBool(c.key, false), c.asBool);
        EXPECT_EQ(defaults.getInt(c.key, -1), c.asInt);
        EXPECT_EQ(defaults.getDouble(c.key, -1.5), c.asDouble);
        EXPECT_EQ(defaults.getString(c.key, "fallback"), c.asString);
        EXPECT_EQ(defaults.getStringList(c.key, {"d"}), c.asList);
    }
    EXPECT_TRUE(defaults.getJson("never.set").is_null());
    EXPECT_EQ(defaults.getJson("mixed"), Json::array({"a", 1}));
}

TEST_F(UserDefaultsTest, ChangesAreWrittenAtOnceAsOneOwnerOnlyFile)
{
    EXPECT_FALSE(files::exists(file()));
    {
        UserDefaults defaults(file());
        EXPECT_FALSE(files::exists(file())) << "reading must not create the file";
        defaults.set("onboarding.seen", true);
        defaults.set("onboarding.page", 2);
        defaults.set("translate.target", "de");
        // This key was stored a moment ago, so the removal must reach the file as well; the
        // comparison below would show it otherwise.
        defaults.remove("translate.target");
    }
    const Json saved = parseJson(files::readFile(file()));
    EXPECT_EQ(saved, (Json{{"onboarding.seen", true}, {"onboarding.page", 2}}));
    // No space anywhere means the JSON is written in compact form; the keys and values used here
    // contain none themselves.
    EXPECT_EQ(files::readFile(file()).find(' '), std::string::npos);

    struct stat st;
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& item : files::contents(file().parent_path()))
        EXPECT_EQ(item.path, file()) << "a scratch file was left behind";

    const UserDefaults reread(file());
    EXPECT_TRUE(reread.getBool("onboarding.seen", false));
    EXPECT_EQ(reread.getInt("onboarding.page", 0), 2);
    EXPECT_FALSE(reread.contains("translate.target"));
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideAtTheFirstChange)
{
    struct Case {
        const char* name;
        const char* contents;
    };
    // The first text lacks its closing brace. The second is valid JSON, but a list has no keys to
    // look up.
    const Case cases[] = {
        {"not JSON", "{\"scan.patience\": 3"},
        {"not an object", "[1,2,3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files::createFolder(file().parent_path());
        files::writeFileAtomically(file(), c.contents);
        auto kept = file();
        kept += ".unreadable";
        // Clears the copy left by the previous round, so the one read below can only come from
        // this round's change.
        files::removeIfPresent(kept);

        UserDefaults defaults(file());
        // The default 7 comes back although the damaged text mentions 3, so nothing is salvaged
        // from a broken file.
        EXPECT_EQ(defaults.getInt("scan.patience", 7), 7);
        EXPECT_EQ(files::readFile(file()), c.contents) << "untouched until a change";
        defaults.set("scan.patience", 4);
        EXPECT_EQ(files::readFile(kept), c.contents);
        EXPECT_EQ(UserDefaults(file()).getInt("scan.patience", 7), 4);
    }
}

TEST_F(UserDefaultsTest, ObserversHearRealChangesOnly)
{
    UserDefaults defaults(file());
    std::vector<std::string> heard;
    std::vector<std::string> heardAll;
    auto one = defaults.observe("appearance", [&](std::string_view key) {
        heard.emplace_back(key);
        (void)defaults.getString("appearance", "");  // reading back from an observer must not deadlock
    });
    // An empty key observes all keys.
    auto all = defaults.observe("", [&](std::string_view key) { heardAll.emplace_back(key); });

    defaults.set("appearance", "dark");
    defaults.set("appearance", "dark");   // same value: silent
    defaults.set("scan.autoCapture", true);
    defaults.remove("appearance");
    defaults.remove("appearance");        // already gone: silent
    defaults.set("count", 1);
    defaults.set("count", 1.0);           // same number, other type: a change
    // Two calls from four: the first set and the first remove. The observer of all keys also hears
    // the other key and both changes of count.
    EXPECT_EQ(heard, (std::vector<std::string>{"appearance", "appearance"}));
    EXPECT_EQ(heardAll, (std::vector<std::string>{"appearance", "scan.autoCapture", "appearance", "count", "count"}));

    // Dropping the handle ends the observation, so the next change leaves the count at two.
    one.reset();
    defaults.set("appearance", "light");
    EXPECT_EQ(heard.size(), 2u);

    // An observer may change the store itself.
    auto chained = defaults.observe("a", [&](std::string_view) { defaults.set("b", true); });
    // The observer runs inside this call and calls set again, so the store must not hold a plain
    // lock while it notifies.
    defaults.set("a", true);
    EXPECT_TRUE(defaults.getBool("b", false));
}

TEST_F(UserDefaultsTest, NonFiniteNumbersAreNotStored)
{
    UserDefaults defaults(file());
    defaults.set("ratio", 0.5);
    defaults.set("ratio", std::numeric_limits<double>::quiet_NaN());
    defaults.set("ratio", std::numeric_limits<double>::infinity());
    // Neither value has a JSON form. Both calls leave the earlier 0.5 in place rather than
    // removing the key.
    EXPECT_EQ(defaults.getDouble("ratio", 0), 0.5);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing)
{
    UserDefaults defaults(file());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. Together they
        // write 100 distinct keys, so no write replaces another.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                defaults.set("key." + std::to_string(t) + "." + std::to_string(i), i);
        });
    }
    // All threads must have finished before the file is read again.
    for (auto& writer : writers)
        writer.join();
    const UserDefaults reread(file());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reread.getInt("key." + std::to_string(t) + "." + std::to_string(i), -1), i);
    }
}

TEST_F(UserDefaultsTest, StandardLocationFollowsTheHomeOrTheConfigurationFolder)
{
    // The guards put the variables back when the test ends, so the changes below do not reach
    // later tests.
    const EnvironmentGuard quilloHome("QUILLO_HOME");
    const EnvironmentGuard configHome("XDG_CONFIG_HOME");
    const EnvironmentGuard userHome("HOME");
    EXPECT_EQ(UserDefaults::standardPath(), home() / "Preferences" / "defaults.json");

    ::unsetenv("QUILLO_HOME");
    ::setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), 1);
    // Without QUILLO_HOME the configuration folder is used, with a quillo subfolder in place of
    // Preferences.
    EXPECT_EQ(UserDefaults::standardPath(), home() / "config" / "quillo" / "defaults.json");

    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", home().c_str(), 1);
    // A relative XDG_CONFIG_HOME is passed over, and the path falls back to .config below HOME.
    EXPECT_EQ(UserDefaults::standardPath(), home() / ".config" / "quillo" / "defaults.json");
}
