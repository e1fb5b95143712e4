/*
 * Keeps one flag for whether the vault may be shown and turns it on after the system has checked
 * the owner. unlock() is attemptUnlock() reduced to yes or no, and both change the flag through
 * setUnlocked(), which signals real changes only.
 */
#include "quillo/kit/AppLock.h"

#include "platform/auth/OwnerAuthentication.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

namespace quillo::kit {

AppLock::AppLock(auth::OwnerAuthentication& authentication, QObject* parent)
    : QObject(parent), m_authentication(authentication)
{
}

void AppLock::setUnlocked(bool unlocked)
{
    if (m_unlocked == unlocked)
        return;
    m_unlocked = unlocked;
    emit isUnlockedChanged();
}

bool AppLock::canAuthenticate() const { return m_authentication.canAuthenticate(); }

std::string text(UnlockOutcome outcome)
{
    switch (outcome) {
    case UnlockOutcome::unlocked:
    case UnlockOutcome::refused: return {};
    case UnlockOutcome::unavailable:
        return foundation::localized(
            "appLock.unavailable",
            "The vault opens with your login password, and it can't be checked on this computer: your account "
            "has no password, or the system's password check (PAM) refuses to run. Set a password for your "
            "account with \"passwd\", or ask your administrator to allow the service \"quillo\" in /etc/pam.d, "
            "then try again.");
    }
    return {};
}

concurrency::Task<bool> AppLock::unlock(std::string reason)
{
    co_return co_await attemptUnlock(std::move(reason)) == UnlockOutcome::unlocked;
}

concurrency::Task<UnlockOutcome> AppLock::attemptUnlock(std::string reason)
{
    // The flag is read and its signal sent on the main executor, so the coroutine moves there
    // first, wherever it was started.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    if (m_unlocked)
        co_return UnlockOutcome::unlocked;
    if (!m_authentication.canAuthenticate())
        co_return UnlockOutcome::unavailable;
    // The flag can change while the prompt is up. If two overlapping calls both succeed, the
    // second finds it already set in setUnlocked() and no second signal goes out.
    const auto result = co_await m_authentication.authenticate(std::move(reason));
    if (result == auth::AuthenticationResult::unavailable)
        co_return UnlockOutcome::unavailable;
    if (result != auth::AuthenticationResult::success)
        co_return UnlockOutcome::refused;
    setUnlocked(true);
    co_return UnlockOutcome::unlocked;
}

}  // namespace quillo::kit
