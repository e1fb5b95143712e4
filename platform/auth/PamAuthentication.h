#pragma once

#include "platform/auth/OwnerAuthentication.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillo::concurrency {
class Executor;
}

namespace quillo::auth {

class PasswordPrompt;

// Checks the current user's own password through PAM. The service "quillo"
// falls back to the system's "other" rules unless the administrator installs
// rules of its own. Empty passwords are refused even where the rules accept
// them: a vault that opens without a password protects nothing.
//
// PAM blocks while it works (and waits on purpose after a wrong password), so
// each check runs on a thread of its own; its questions go to the prompt on
// `promptExecutor`. Passwords are wiped from memory once handed over and are
// never logged.
class PamAuthentication final : public OwnerAuthentication {
public:
    struct Settings {
        std::string service = "quillo";
        // Where the service's rules are read from; the system's folder when
        // empty. Tests point it at rules of their own.
        std::optional<std::filesystem::path> configDirectory;
    };

    PamAuthentication(PasswordPrompt& prompt, concurrency::Executor& promptExecutor);
    PamAuthentication(PasswordPrompt& prompt, concurrency::Executor& promptExecutor, Settings settings);

    // False when PAM cannot start the service, and, under the system's
    // rules, for an account the shadow database shows without a password.
    bool canAuthenticate() override;
    concurrency::Task<AuthenticationResult> authenticate(std::string reason) override;

private:
    PasswordPrompt& m_prompt;
    concurrency::Executor& m_promptExecutor;
    Settings m_settings;
};

}  // namespace quillo::auth
