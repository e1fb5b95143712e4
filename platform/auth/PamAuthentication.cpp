#include "platform/auth/PamAuthentication.h"

#include "platform/auth/PasswordPrompt.h"

#include "platform/concurrency/Spawn.h"

#include <security/pam_appl.h>

#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillo::auth {

namespace concurrency = quillo::concurrency;
using concurrency::Task;

namespace {

// The account this process runs as, from the password database rather than
// from $USER, which anyone can set.
std::optional<std::string> currentUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

// Whether the account has a password at all, where the shadow database can
// be read (it can as root): an empty, "*" or "!" entry is none. Unknown
// elsewhere, where the system's check finds it out itself.
std::optional<bool> accountHasPassword(const std::string& user)
{
    std::vector<char> buffer(16384);
    spwd entry{};
    spwd* found = nullptr;
    if (::getspnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->sp_pwdp)
        return std::nullopt;
    const std::string_view hash(found->sp_pwdp);
    return !(hash.empty() || hash.front() == '*' || hash.front() == '!');
}

void wipe(std::string& secret)
{
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// What one PAM run shares with its conversation callback.
struct Conversation {
    PasswordPrompt& prompt;
    concurrency::Executor& promptExecutor;
    std::string reason;
    bool cancelled = false;
};

// Asks the prompt on its executor and blocks this (PAM's own) thread until
// the answer arrives. A prompt that fails or is dropped counts as cancelled.
std::optional<std::string> ask(Conversation& conversation, PasswordRequest request)
{
    auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = promise->get_future();
    concurrency::detach(concurrency::taskFrom([&prompt = conversation.prompt, promise,
                                               request = std::move(request)]() mutable -> Task<void> {
                            std::optional<std::string> typed;
                            try {
                                typed = co_await prompt.askPassword(std::move(request));
                            } catch (...) {
                                typed.reset();
                            }
                            promise->set_value(std::move(typed));
                        }),
                        &conversation.promptExecutor);
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

void freeResponses(pam_response* responses, int count)
{
    if (!responses)
        return;
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp) {
            ::explicit_bzero(responses[i].resp, std::strlen(responses[i].resp));
            std::free(responses[i].resp);
        }
    }
    std::free(responses);
}

extern "C" int converse(int count, const pam_message** messages, pam_response** out, void* data)
{
    auto& conversation = *static_cast<Conversation*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !out)
        return PAM_CONV_ERR;
    auto* responses = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!responses)
        return PAM_BUF_ERR;

    for (int i = 0; i < count; ++i) {
        const pam_message& message = *messages[i];
        switch (message.msg_style) {
        case PAM_PROMPT_ECHO_OFF:
        case PAM_PROMPT_ECHO_ON: {
            auto typed = ask(conversation, PasswordRequest{conversation.reason, message.msg ? message.msg : "",
                                                           message.msg_style == PAM_PROMPT_ECHO_ON});
            if (!typed) {
                conversation.cancelled = true;
                freeResponses(responses, count);
                return PAM_CONV_ERR;
            }
            responses[i].resp = ::strdup(typed->c_str());
            wipe(*typed);
            if (!responses[i].resp) {
                freeResponses(responses, count);
                return PAM_BUF_ERR;
            }
            break;
        }
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            // Nothing to answer; the prompt shows its own words.
            break;
        default:
            freeResponses(responses, count);
            return PAM_CONV_ERR;
        }
    }
    *out = responses;
    return PAM_SUCCESS;
}

AuthenticationResult runPam(const PamAuthentication::Settings& settings, const std::string& user,
                            Conversation& conversation)
{
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    const char* folder = settings.configDirectory ? settings.configDirectory->c_str() : nullptr;
    int status = ::pam_start_confdir(settings.service.c_str(), user.c_str(), &conv, folder, &handle);
    if (status != PAM_SUCCESS) {
        if (handle)
            ::pam_end(handle, status);
        return AuthenticationResult::unavailable;
    }

    status = ::pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    AuthenticationResult result = AuthenticationResult::unavailable;
    if (status == PAM_SUCCESS) {
        // A module may change the user; only the owner's own success counts.
        const void* item = nullptr;
        const bool sameUser = ::pam_get_item(handle, PAM_USER, &item) == PAM_SUCCESS && item
                              && user == static_cast<const char*>(item);
        result = sameUser ? AuthenticationResult::success : AuthenticationResult::failed;
    } else if (conversation.cancelled) {
        result = AuthenticationResult::cancelled;
    } else {
        switch (status) {
        case PAM_AUTH_ERR:
        case PAM_CRED_INSUFFICIENT:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
            result = AuthenticationResult::failed;
            break;
        default:
            result = AuthenticationResult::unavailable;
            break;
        }
    }
    ::pam_end(handle, status);
    return result;
}

// Runs blocking work on a thread of its own, so that neither the caller's
// executor nor a shared pool thread waits on the user; the awaiting task then
// continues on the executor it was on.
template <class Work>
class OnOwnThread {
public:
    using Result = std::invoke_result_t<Work&>;

    explicit OnOwnThread(Work work) : m_work(std::move(work)) { }

    bool await_ready() const noexcept { return false; }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle)
    {
        concurrency::Executor* back = concurrency::currentExecutor();
        const auto* chain = concurrency::detail::chainOf(handle);
        std::thread([this, handle, back, context = chain ? *chain : concurrency::detail::ChainContext{}] {
            try {
                m_result.emplace(m_work());
            } catch (...) {
                m_error = std::current_exception();
            }
            // The awaiting frame, and this awaiter in it, may be gone as soon
            // as the resumption is scheduled: touch nothing after it.
            concurrency::detail::scheduleResume(back, handle, context);
        }).detach();
    }

    Result await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_result);
    }

private:
    Work m_work;
    std::optional<Result> m_result;
    std::exception_ptr m_error;
};

}  // namespace

PamAuthentication::PamAuthentication(PasswordPrompt& prompt, concurrency::Executor& promptExecutor)
    : PamAuthentication(prompt, promptExecutor, Settings{})
{
}

PamAuthentication::PamAuthentication(PasswordPrompt& prompt, concurrency::Executor& promptExecutor,
                                     Settings settings)
    : m_prompt(prompt), m_promptExecutor(promptExecutor), m_settings(std::move(settings))
{
}

bool PamAuthentication::canAuthenticate()
{
    const auto user = currentUserName();
    if (!user)
        return false;
    // The system's rules check the account's own password: an account
    // without one cannot be asked. Rules of one's own may check anything.
    if (!m_settings.configDirectory && accountHasPassword(*user) == false)
        return false;
    const pam_conv conv{&converse, nullptr};
    pam_handle_t* handle = nullptr;
    const char* folder = m_settings.configDirectory ? m_settings.configDirectory->c_str() : nullptr;
    const int status = ::pam_start_confdir(m_settings.service.c_str(), user->c_str(), &conv, folder, &handle);
    if (handle)
        ::pam_end(handle, status);
    return status == PAM_SUCCESS;
}

Task<AuthenticationResult> PamAuthentication::authenticate(std::string reason)
{
    const auto user = currentUserName();
    if (!user)
        co_return AuthenticationResult::unavailable;
    // A named awaiter: it must stay put in the frame while its thread runs.
    OnOwnThread check([this, reason = std::move(reason), user = *user] {
        Conversation conversation{m_prompt, m_promptExecutor, reason};
        return runPam(m_settings, user, conversation);
    });
    co_return co_await check;
}

}  // namespace quillo::auth
