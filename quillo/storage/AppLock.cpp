/*
 * Keeps an unlocked flag that starts a signal when it changes, and sets it once the owner has
 * authenticated. A refused or impossible authentication leaves the flag as it was.
 */
#include "quillo/storage/AppLock.h"

#include "platform/auth/OwnerAuthentication.h"

#include "platform/concurrency/Executor.h"

namespace quillo::storage {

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

concurrency::Task<bool> AppLock::unlock(std::string reason)
{
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // An open lock answers at once, without asking the owner again. The hop above makes this check
    // run on the main executor.
    if (m_unlocked)
        co_return true;
    if (!m_authentication.canAuthenticate())
        co_return false;
    const auto result = co_await m_authentication.authenticate(std::move(reason));
    if (result != auth::AuthenticationResult::success)
        co_return false;
    setUnlocked(true);
    co_return true;
}

}  // namespace quillo::storage
