/*
 * Checks when AppLock asks the owner to authenticate, what each answer does to its unlocked flag,
 * and that isUnlockedChanged follows real changes alone. The fixture puts a scripted authenticator
 * behind a real lock and spies on the signal. A test sets the answer, runs the unlock task to its
 * end and then compares the flag, the number of questions and the number of signals.
 */
#include "quillo/kit/AppLock.h"

#include "platform/auth/OwnerAuthentication.h"

#include "platform/concurrency/Spawn.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillo::kit {
namespace {

using auth::AuthenticationResult;

// Answers as scripted and counts how often it was asked.
class ScriptedAuthentication final : public auth::OwnerAuthentication {
public:
    bool available = true;
    AuthenticationResult answer = AuthenticationResult::success;
    int asked = 0;
    std::string lastReason;

    bool canAuthenticate() override { return available; }
    concurrency::Task<AuthenticationResult> authenticate(std::string reason) override
    {
        // Counted before the answer is given, so a cancelled or failed attempt counts as much as a
        // successful one.
        ++asked;
        lastReason = std::move(reason);
        co_return answer;
    }
};

class AppLockTest : public ::testing::Test {
protected:
    bool unlock(std::string reason = "Open the vault")
    {
        return concurrency::syncWait(lock.unlock(std::move(reason)));
    }

    // Declared before the lock, which goes on reading it after construction: a test may change its
    // fields between two calls, and it is destroyed after the lock.
    ScriptedAuthentication authentication;
    AppLock lock{authentication};
    QSignalSpy changes{&lock, &AppLock::isUnlockedChanged};
};

TEST_F(AppLockTest, StartsLockedAndUnlocksAfterAuthentication)
{
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_TRUE(unlock("Show your locked files"));
    EXPECT_TRUE(lock.isUnlocked());
    EXPECT_EQ(authentication.asked, 1);
    EXPECT_EQ(authentication.lastReason, "Show your locked files");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AppLockTest, AnUnlockedVaultAsksNoOne)
{
    lock.setUnlocked(true);
    changes.clear();
    EXPECT_TRUE(unlock());
    EXPECT_EQ(authentication.asked, 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(AppLockTest, RefusalsLeaveItLocked)
{
    const struct {
        const char* name;
        bool available;
        AuthenticationResult answer;
        int wantAsked;
        UnlockOutcome outcome;
    } cases[] = {
        {"no password set", false, AuthenticationResult::success, 0, UnlockOutcome::unavailable},
        {"cancelled", true, AuthenticationResult::cancelled, 1, UnlockOutcome::refused},
        {"wrong password", true, AuthenticationResult::failed, 1, UnlockOutcome::refused},
        {"system could not ask", true, AuthenticationResult::unavailable, 1, UnlockOutcome::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        authentication.available = c.available;
        authentication.answer = c.answer;
        authentication.asked = 0;
        // Each row tries twice, once through unlock() and once through attemptUnlock(), hence
        // twice wantAsked below: 2 for a cancelled question, 0 where no password is set. The
        // signal count needs no clearing, since it stays at 0 through the whole table.
        EXPECT_FALSE(unlock());
        EXPECT_EQ(concurrency::syncWait(lock.attemptUnlock("Open the vault")), c.outcome);
        EXPECT_FALSE(lock.isUnlocked());
        EXPECT_EQ(authentication.asked, 2 * c.wantAsked);
        EXPECT_EQ(changes.count(), 0);
        // Only a password that cannot be checked has something to say.
        EXPECT_EQ(text(c.outcome).empty(), c.outcome != UnlockOutcome::unavailable);
    }
    EXPECT_NE(text(UnlockOutcome::unavailable).find("passwd"), std::string::npos) << "it says how to mend it";
    EXPECT_TRUE(text(UnlockOutcome::unlocked).empty());
}

TEST_F(AppLockTest, LockNotifiesOnlyARealChange)
{
    lock.lock();
    EXPECT_EQ(changes.count(), 0);
    lock.setUnlocked(false);
    EXPECT_EQ(changes.count(), 0);

    ASSERT_TRUE(unlock());
    lock.lock();
    EXPECT_FALSE(lock.isUnlocked());
    // One signal for the unlock and one for the lock; the two calls on the locked vault above
    // added none.
    EXPECT_EQ(changes.count(), 2);

    // Back from the background: the vault needs a new authentication.
    EXPECT_TRUE(unlock());
    EXPECT_EQ(authentication.asked, 2);
}

TEST_F(AppLockTest, TheFlagIsAPropertyForTheViews)
{
    // setProperty returns true only for a declared property that can be written, so an undeclared
    // name fails here instead of passing as a dynamic property.
    EXPECT_TRUE(lock.setProperty("isUnlocked", true));
    EXPECT_TRUE(lock.property("isUnlocked").toBool());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(lock.canAuthenticate());
    authentication.available = false;
    EXPECT_FALSE(lock.canAuthenticate());
}

}  // namespace
}  // namespace quillo::kit
