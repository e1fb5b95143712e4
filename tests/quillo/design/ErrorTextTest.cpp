/*
 * Checks how errors become the text a user reads, whether they arrive as an enum value, a caught
 * std::exception or an exception_ptr. A small sample enum drives the cases that have a table of
 * texts; cancellation, file errors, standard exceptions and a thrown int cover the other routes
 * through userMessage. The expected messages are compared whole, so a change of wording, spacing
 * or quotation marks fails here.
 */
#include "quillo/design/ErrorText.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/foundation/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quillo::design::sample {

// A stand-in for an area's error enum with a table of texts.
enum class SampleError { both, descriptionOnly, emptyReason, reasonOnly };

// Lives in the enum's own namespace, where argument-dependent lookup finds it from code in other
// namespaces. The three texts are description, reason and recovery suggestion, in that order.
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
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

// Checked at compile time, so a sample enum that no longer meets the concept stops the build
// before a test can run.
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
    // A reason is joined when it is present, not when it has content: the empty one turns "Nothing
    // to do." into the same text plus one trailing space. With no description the message falls
    // back to the enum's qualified type name, even though a reason exists. The suggestion "Try
    // another file." is not part of the first message.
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
            // The exception is still being handled inside this block, so current_exception()
            // returns it; after the block it would be null, which reads as an empty message.
            EXPECT_EQ(userMessage(std::current_exception()), c.want) << "as a caught exception_ptr";
        }
    }
}

TEST(ErrorTextTest, ThrownErrorsKeepTheirValue)
{
    try {
        throwError(SampleError::emptyReason);
        // The checks sit in the catch block, so without this line a throwError that returned would
        // pass unnoticed.
        FAIL() << "throwError returned";
    } catch (const ErrorOf<SampleError>& e) {
        EXPECT_EQ(e.error(), SampleError::emptyReason);
        // what() lacks the trailing space that userMessage gives for the same value, so the two
        // texts are not interchangeable.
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

// A file error tells what failed on which file and why, in the app's words,
// without the folders it lies in (the container's, the workspace's).
TEST(ErrorTextTest, FileErrorsNameTheFileButNotItsFolders)
{
    namespace files = foundation::files;
    // The folder named workspace is what the last check in the loop searches for, while Scan.pdf
    // has to appear in each message.
    const std::filesystem::path inside = "/home/user/.local/share/quillo/workspace/3F2A/Scan.pdf";
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string want;
    };
    // The verb follows the operation: write reads as "saved" and copy as "copied". The standard
    // library's error carries no such operation and reads as "opened"; its own "cannot copy" and
    // its second path are left out of the message.
    const Case cases[] = {
        {"the file manager's, out of space",
         std::make_exception_ptr(files::FileError(files::FileOperation::write, std::make_error_code(std::errc::no_space_on_device), inside)),
         "The file “Scan.pdf” couldn’t be saved. The volume is out of space."},
        {"the file manager's, gone",
         std::make_exception_ptr(files::FileError(files::FileOperation::copy, std::make_error_code(std::errc::no_such_file_or_directory), inside)),
         "“Scan.pdf” couldn’t be copied. No such file or folder exists."},
        {"the standard library's",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot copy", inside, "/tmp/x", std::make_error_code(std::errc::no_such_file_or_directory))),
         "The file “Scan.pdf” couldn’t be opened. No such file or folder exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string told = userMessage(c.error);
        EXPECT_EQ(told, c.want);
        EXPECT_EQ(told.find("workspace"), std::string::npos) << told;
    }
}

TEST(ErrorTextTest, OtherErrorsUseTheirOwnText)
{
    EXPECT_EQ(userMessage(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(userMessage(std::make_exception_ptr(std::invalid_argument("bad page range"))), "bad page range");
    // An int is no std::exception and has no text of its own, so the general message stands in.
    EXPECT_EQ(userMessage(std::make_exception_ptr(42)), "An unknown error occurred.");
    // A null pointer means there is no error, which gives an empty text and not the general
    // message.
    EXPECT_EQ(userMessage(std::exception_ptr()), "");
}

}  // namespace
}  // namespace quillo::design
