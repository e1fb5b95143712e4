#pragma once

#include "quillo/design/LocalizedException.h"

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

namespace quillo::design {

// An error value with user-facing texts. An area makes its error enum (or the
// struct that carries the enum with its context) one by declaring, next to it,
//     quillo::design::ErrorTexts errorTexts(const MyError&);
// which is found by argument-dependent lookup.
template <class E>
concept LocalizedError = requires(const E& e) {
    { errorTexts(e) } -> std::same_as<ErrorTexts>;
};

// The readable name of a type, the default text of an error value that has
// no description.
std::string typeName(const std::type_info& type);

// Throws `error` so that it can be caught as itself (`catch (const ErrorOf<E>&)`)
// or as a std::exception, keeping its texts for userMessage().
template <LocalizedError E>
class ErrorOf final : public LocalizedException {
public:
    explicit ErrorOf(E error)
        : m_error(std::move(error)), m_texts(errorTexts(m_error)),
          m_what(m_texts.description ? *m_texts.description : typeName(typeid(E)))
    {
    }

    const E& error() const noexcept { return m_error; }
    ErrorTexts texts() const override { return m_texts; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    E m_error;
    ErrorTexts m_texts;
    std::string m_what;
};

template <LocalizedError E>
[[noreturn]] void throwError(E error)
{
    throw ErrorOf<E>(std::move(error));
}

// The one text a screen shows for a caught error: the description, one space
// and the failure reason when there is one; "Cancelled." for a cancellation;
// for a file error (the file manager's or the standard library's) its texts,
// which name the file but not its folders, the full text logged; otherwise
// the error's own default text (what()). Thread-safe.
std::string userMessage(const std::exception& error);
std::string userMessage(const std::exception_ptr& error);

// The same rule for a texts record, with the text to fall back on when it has
// no description.
std::string userMessage(const ErrorTexts& texts, std::string_view fallback);

template <LocalizedError E>
std::string userMessage(const E& error)
{
    return userMessage(errorTexts(error), typeName(typeid(E)));
}

}  // namespace quillo::design
