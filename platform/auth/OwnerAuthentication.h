#pragma once

#include "platform/concurrency/Task.h"

#include <string>
#include <string_view>

namespace quillo::auth {

enum class AuthenticationResult {
    success,      // the device owner proved who they are
    failed,       // a wrong answer
    cancelled,    // the owner or the system closed the prompt
    unavailable,  // the system could not ask (no password set, service broken)
};

std::string_view text(AuthenticationResult result);  // "success", "failed", ... for logs

// Asks the device owner - the user this process runs as - to prove who they
// are. The app uses the system's password check; tests replace it.
class OwnerAuthentication {
public:
    virtual ~OwnerAuthentication() = default;

    // Whether the owner can be asked at all; asks the system each time.
    virtual bool canAuthenticate() = 0;
    // Shows the prompt with `reason` and waits for the answer. Resumes on the
    // caller's executor; never throws for a refusal.
    virtual concurrency::Task<AuthenticationResult> authenticate(std::string reason) = 0;
};

// An owner who cannot be asked, for tools and previews that open nothing
// locked: every request answers unavailable.
class UnavailableOwner final : public OwnerAuthentication {
public:
    bool canAuthenticate() override { return false; }
    concurrency::Task<AuthenticationResult> authenticate(std::string) override
    {
        co_return AuthenticationResult::unavailable;
    }
};

}  // namespace quillo::auth
