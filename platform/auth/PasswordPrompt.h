#pragma once

#include "platform/concurrency/Task.h"

#include <optional>
#include <string>

namespace quillo::auth {

// One question of the system's password check.
struct PasswordRequest {
    std::string reason;   // the app's own words: why it asks
    std::string message;  // the system's prompt text, e.g. "Password: "
    bool echo = false;    // false for secrets: hide what is typed
};

// The screen that asks the owner for their password. It runs on the executor
// the authenticator was given (the main thread in the app).
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The typed answer, or nothing when the owner cancelled.
    virtual concurrency::Task<std::optional<std::string>> askPassword(PasswordRequest request) = 0;
};

}  // namespace quillo::auth
