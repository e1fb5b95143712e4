#pragma once

#include "platform/concurrency/Task.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <string>

namespace quillo::auth {
class OwnerAuthentication;
}

namespace quillo::kit {

// How an attempt to open the vault ended.
enum class UnlockOutcome {
    unlocked,     // shown from now on
    refused,      // a wrong password, or the prompt closed
    unavailable,  // the login password cannot be checked here at all
};
// What the user is told of an outcome: "" for unlocked and refused (the
// shake says it), what happened and how to mend it for unavailable.
std::string text(UnlockOutcome outcome);

// Whether the vault may be shown. It guards what the screens show, not the
// files: the document store never asks it. Unlocked only after the device
// owner authenticated; the app locks it again whenever it leaves the
// foreground. Nothing is remembered across launches. Main thread only.
class AppLock final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one AppLock")
    Q_PROPERTY(bool isUnlocked READ isUnlocked WRITE setUnlocked NOTIFY isUnlockedChanged)

public:
    explicit AppLock(auth::OwnerAuthentication& authentication, QObject* parent = nullptr);

    bool isUnlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked);

    // True when the vault may be shown: at once when already unlocked,
    // otherwise after the owner authenticated with the prompt showing
    // `reason`. A refusal, a cancelled prompt or a device that cannot ask
    // gives false and leaves the state as it was. Overlapping calls each ask.
    concurrency::Task<bool> unlock(std::string reason);
    // The same, telling why it stayed locked.
    concurrency::Task<UnlockOutcome> attemptUnlock(std::string reason);
    Q_INVOKABLE void lock() { setUnlocked(false); }
    // Whether the owner can be asked at all; asks the system each time.
    Q_INVOKABLE bool canAuthenticate() const;

signals:
    void isUnlockedChanged();

private:
    auth::OwnerAuthentication& m_authentication;
    bool m_unlocked = false;
};

}  // namespace quillo::kit
