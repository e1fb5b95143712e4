#include "quillo/design/ErrorText.h"

#include "platform/concurrency/Cancellation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo::design::sample {

// A stand-in for an area's error enum with a table of texts.
enum class SampleError { both, descriptionOnly, emptyReason, reasonOnly };

ErrorTexts errorTexts(SampleError e)
{
    switch (e) {
    case SampleError::both:
        return {"This file is already about as small as it gets.",
                "Compressing it produced a larger file, so nothing was changed.", "Try another file."};
    case SampleError::descriptionOnly:
        return {"The file could not be read.", std::nullopt, std::nullopt};
    case SampleError::emptyReason:
        return {"Nothing to do.", "", std::nullopt};
    case SampleError::reasonOnly:
        return {std::nullopt, "A reason nobody shows.", std::nullopt};
    }
    return {};
}

static_assert(LocalizedError<SampleError>);

}  // namespace quillo::design::sample

namespace quillo::design {
namespace {

using sample::SampleError;

TEST(ErrorTextTest, LocalizedErrorsJoinDescriptionAndReason)
{
    struct Case {
        const char* name;
        SampleError error;
        std::string want;
    };
    const Case cases[] = {
        {"description and reason, joined by one space", SampleError::both,
         "This file is already about as small as it gets. "
         "Compressing it produced a larger file, so nothing was changed."},
        {"description alone", SampleError::descriptionOnly, "The file could not be read."},
        {"an empty reason still adds the space", SampleError::emptyReason, "Nothing to do. "},
        {"a reason without a description is not used", SampleError::reasonOnly,
         "quillo::design::sample::SampleError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userMessage(c.error), c.want) << "as a value";
        try {
            throwError(c.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(userMessage(e), c.want) << "as a thrown error";
            EXPECT_EQ(userMessage(std::current_exception()), c.want) << "as a caught exception_ptr";
        }
    }
}

TEST(ErrorTextTest, ThrownErrorsKeepTheirValue)
{
    try {
        throwError(SampleError::emptyReason);
        FAIL() << "throwError returned";
    } catch (const ErrorOf<SampleError>& e) {
        EXPECT_EQ(e.error(), SampleError::emptyReason);
        EXPECT_STREQ(e.what(), "Nothing to do.");
        EXPECT_FALSE(e.texts().recoverySuggestion);
    }
}

TEST(ErrorTextTest, CancellationReadsCancelled)
{
    const concurrency::CancellationError cancelled;
    EXPECT_EQ(userMessage(cancelled), "Cancelled.");
    EXPECT_EQ(userMessage(std::make_exception_ptr(cancelled)), "Cancelled.");
}

TEST(ErrorTextTest, OtherErrorsUseTheirOwnText)
{
    EXPECT_EQ(userMessage(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(userMessage(std::make_exception_ptr(std::invalid_argument("bad page range"))), "bad page range");
    EXPECT_EQ(userMessage(std::make_exception_ptr(42)), "An unknown error occurred.");
    EXPECT_EQ(userMessage(std::exception_ptr()), "");
}

}  // namespace
}  // namespace quillo::design
