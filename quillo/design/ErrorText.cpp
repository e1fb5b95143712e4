#include "quillo/design/ErrorText.h"

#include "platform/concurrency/Cancellation.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quillo::design {

std::string typeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string userMessage(const ErrorTexts& texts, std::string_view fallback)
{
    if (!texts.description)
        return std::string(fallback);
    if (!texts.failureReason)
        return *texts.description;
    return *texts.description + ' ' + *texts.failureReason;
}

std::string userMessage(const std::exception& error)
{
    if (const auto* localized = dynamic_cast<const LocalizedException*>(&error)) {
        ErrorTexts texts = localized->texts();
        if (texts.description)
            return userMessage(texts, {});
        // A localized error without a description falls through to the
        // cancellation check and then to its default text; its reason is unused.
    }
    if (dynamic_cast<const concurrency::CancellationError*>(&error))
        return "Cancelled.";
    return error.what();
}

std::string userMessage(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userMessage(e);
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace quillo::design
