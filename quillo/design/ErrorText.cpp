#include "quillo/design/ErrorText.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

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
    // A file error's own text holds the whole path, inside the app's
    // container as often as not: the user reads what failed on which file
    // and why, the path goes to the log.
    if (const auto* file = dynamic_cast<const foundation::files::FileError*>(&error)) {
        foundation::Logger("Errors").warning(file->what());
        return file->description() + ' ' + file->failureReason();
    }
    if (const auto* system = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        foundation::Logger("Errors").warning(system->what());
        const foundation::files::FileError told(foundation::files::FileOperation::read, system->code(), system->path1());
        return told.description() + ' ' + told.failureReason();
    }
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
