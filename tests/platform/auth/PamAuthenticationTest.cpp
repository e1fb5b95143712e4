/*
 * Runs PAM authentication against rules written into the test home, with a scripted prompt in
 * place of a person. The fixture's constructor writes the rules and the password script,
 * authenticator() picks one rule file by its service name, and run() blocks until the result is
 * there. The tests then look at both the result and what the prompt recorded.
 */
#include "platform/auth/PamAuthentication.h"

#include "platform/auth/PasswordPrompt.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace quillo::auth {
namespace {

namespace fs = std::filesystem;

// Types a scripted answer, or cancels when it has none; remembers what it was
// asked and on which thread.
class ScriptedPrompt final : public PasswordPrompt {
public:
    // Without a value the prompt reports a cancel, which differs from an empty string: that is
    // handed on as an empty password.
    std::optional<std::string> answer;
    std::vector<PasswordRequest> requests;
    bool askedOnMainThread = true;

    concurrency::Task<std::optional<std::string>> askPassword(PasswordRequest request) override
    {
        // Once false it stays false, so a single question asked off the main thread is enough to
        // show. It starts true, so it means something only together with a check that a request
        // was made.
        askedOnMainThread = askedOnMainThread && concurrency::MainExecutor::shared().isMainThread();
        requests.push_back(std::move(request));
        co_return answer;
    }
};

// PAM rules of the test's own, read from a folder in the test home: the
// password check is a script that accepts one password, so the whole path
// from PAM's question through the prompt to the answer is exercised.
class PamAuthenticationTest : public quillo::test::HomeTest {
protected:
    PamAuthenticationTest()
    {
        const fs::path script = home() / "check-password";
        // pam_exec passes the password on standard input and takes the script's exit status as the
        // verdict, here that of the final comparison. IFS= and -r keep spaces and backslashes in
        // the password as typed.
        std::ofstream(script) << "#!/bin/sh\nIFS= read -r pw || true\n[ \"$pw\" = \"correct horse\" ]\n";
        // pam_exec runs the script as a program, so it needs the execute permission.
        fs::permissions(script, fs::perms::owner_all);
        fs::create_directories(home() / "pam.d");
        std::ofstream(home() / "pam.d" / "quillo-test")
            << "auth required pam_exec.so expose_authtok quiet " << script.string() << "\n";
        std::ofstream(home() / "pam.d" / "quillo-deny") << "auth required pam_deny.so\n";
    }

    PamAuthentication authenticator(const std::string& service)
    {
        return PamAuthentication(prompt, concurrency::MainExecutor::shared(),
                                 PamAuthentication::Settings{service, home() / "pam.d"});
    }

    AuthenticationResult run(PamAuthentication& pam)
    {
        return concurrency::syncWait(pam.authenticate("Open the vault"));
    }

    ScriptedPrompt prompt;
};

TEST_F(PamAuthenticationTest, TheRightPasswordAuthenticates)
{
    auto pam = authenticator("quillo-test");
    EXPECT_TRUE(pam.canAuthenticate());
    prompt.answer = "correct horse";
    EXPECT_EQ(run(pam), AuthenticationResult::success);
    ASSERT_EQ(prompt.requests.size(), 1u);
    EXPECT_EQ(prompt.requests[0].reason, "Open the vault");
    EXPECT_FALSE(prompt.requests[0].echo);
    EXPECT_FALSE(prompt.requests[0].message.empty());
    EXPECT_TRUE(prompt.askedOnMainThread);
}

TEST_F(PamAuthenticationTest, RefusalsAreNoSuccess)
{
    // The value unavailable in want marks rows where only the lack of success is checked; the
    // other rows must match exactly. The last row gives the right password, so the refusal comes
    // from the rules alone.
    const struct {
        const char* name;
        const char* service;
        std::optional<std::string> answer;
        AuthenticationResult want;
    } cases[] = {
        {"wrong password", "quillo-test", "battery staple", AuthenticationResult::unavailable},
        {"empty password", "quillo-test", "", AuthenticationResult::unavailable},
        {"cancelled prompt", "quillo-test", std::nullopt, AuthenticationResult::cancelled},
        {"rules that refuse everyone", "quillo-deny", "correct horse", AuthenticationResult::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pam = authenticator(c.service);
        prompt.answer = c.answer;
        const auto result = run(pam);
        EXPECT_NE(result, AuthenticationResult::success);
        if (c.want != AuthenticationResult::unavailable) {
            EXPECT_EQ(result, c.want) << text(result);
        }
    }
}

TEST_F(PamAuthenticationTest, ResumesWhereItWasAwaited)
{
    auto pam = authenticator("quillo-test");
    prompt.answer = "correct horse";
    concurrency::SerialExecutor service("test.service");
    auto check = [&]() -> concurrency::Task<bool> {
        // Moves the coroutine onto the service executor first, so isCurrent() after the second
        // co_await shows that authentication came back there, although the prompt is answered
        // through the main executor.
        co_await concurrency::on(service);
        const auto result = co_await pam.authenticate("why");
        co_return service.isCurrent() && result == AuthenticationResult::success;
    };
    EXPECT_TRUE(concurrency::syncWait(check()));
}

}  // namespace
}  // namespace quillo::auth
