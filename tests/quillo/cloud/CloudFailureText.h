#pragma once

#include "quillo/cloud/CloudConvert.h"

#include "platform/concurrency/Spawn.h"

#include <exception>
#include <string>
#include <utility>

namespace quillo::test {

// What a conversion client call ended with: the client's own failure text,
// "other: …" for any other exception, or "no failure".
template <class T>
std::string failureText(concurrency::Task<T> task)
{
    try {
        concurrency::syncWait(std::move(task));
    } catch (const cloud::CloudConvert::Failure& failure) {
        return failure.message();
    } catch (const std::exception& other) {
        return std::string("other: ") + other.what();
    }
    return "no failure";
}

}  // namespace quillo::test
