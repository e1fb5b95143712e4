// Saving, compressing and merging on a nearly full disk: each either succeeds
// with a whole file or shows its error and leaves the library exactly as it was.

#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/Files.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/storage/SharedInbox.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace quillo::editor::test {
namespace {

using quillo::test::fileDigests;
using quillo::test::runTool;

// The volume comes first, so that the library made on it goes before it.
class OnASmallVolume {
protected:
    quillo::test::SmallVolume volume{32u << 20};
};

class FullDiskTest : public OnASmallVolume, public EditorTest {
protected:
    FullDiskTest() : EditorTest(volume.path()) { }

    void SetUp() override
    {
        if (!volume.mounted())
            GTEST_SKIP() << volume.refusal();
    }

    // What an operation left: the library file it wrote, or the error it showed.
    struct Outcome {
        std::optional<std::filesystem::path> file;
        std::string error;
    };

    // A library document and the file it imported, through the store as the tool flows do.
    Outcome imported(const std::filesystem::path& workFile, const std::string& name)
    {
        const auto document = syncWait(documentStore.importFile(workFile, name, true));
        return {libraryFile(document), {}};
    }
};

TEST_F(FullDiskTest, EveryToolSucceedsWholeOrShowsItsErrorAndLeavesTheLibrary)
{
    quillo::test::pdf::writeNoisePDF(documents() / "Scan.pdf", 4, 200, 1);
    quillo::test::pdf::writeNoisePDF(documents() / "Notes.pdf", 2, 200, 2);
    pdf::test::writeSampleForm(documents() / "Form.pdf");
    const auto scan = documentAt("Scan.pdf");
    const auto notes = documentAt("Notes.pdf");
    const auto form = documentAt("Form.pdf");
    // Encrypted, it is re-saved in the clear, filled, and protected again.
    pdf::test::writeEncryptedSampleForm(documents() / "Locked form.pdf");
    const auto lockedForm = documentAt("Locked form.pdf");

    using Operation = std::function<Outcome()>;
    std::unique_ptr<EditorSession> session;
    storage::SharedInbox inbox(documentStore);
    const struct {
        const char* name;
        std::function<void()> prepare;  // with room to spare, before the disk is filled
        Operation run;
        bool writes = true;  // false: it only moves files, and a full disk cannot stop it
    } operations[] = {
        {"an editor save",
         [&] { session = open(scan); },
         [&]() -> Outcome {
             session->commit({textItem("Approved", {0.5, 0.2})}, 0);
             syncWait(session->document().save());
             if (session->errorMessage())
                 return {std::nullopt, *session->errorMessage()};
             return {libraryFile(scan), {}};
         }},
        {"a compress", {},
         [&]() -> Outcome {
             const auto result = syncWait(engine.compress(libraryFile(scan), pdf::CompressionLevel::balanced,
                                                          "Scan compressed", std::nullopt));
             return imported(result.url, "Scan compressed");
         }},
        {"a merge", {},
         [&]() -> Outcome {
             const auto merged = syncWait(engine.merge({libraryFile(scan), libraryFile(notes)}, "Merged"));
             return imported(merged, "Merged");
         }},
        {"a form filled", {},
         [&]() -> Outcome {
             pdf::FormFilling filling;
             filling.text = {{"name", "Ada Lovelace"}, {"colour", "Green"}};
             filling.fields = pdf::PDFEngine::formFields(libraryFile(form), std::nullopt);
             const auto filled = syncWait(engine.fillForm(libraryFile(form), std::move(filling), std::nullopt, false,
                                                          "Form \u2014 Filled"));
             return imported(filled, "Form \u2014 Filled");
         }},
        {"an encrypted form filled", {},
         [&]() -> Outcome {
             pdf::FormFilling filling;
             filling.text = {{"name", "Ada Lovelace"}};
             filling.fields = pdf::PDFEngine::formFields(libraryFile(lockedForm), std::string("user"));
             const auto filled = syncWait(engine.fillForm(libraryFile(lockedForm), std::move(filling),
                                                          std::string("user"), false, "Locked form filled"));
             return imported(filled, "Locked form filled");
         }},
        {"an import from the Inbox",
         [&] {
             const auto folder = *inbox.inboxURL();
             foundation::files::createFolder(folder);
             quillo::test::pdf::writeNoisePDF(folder / "Handed over.pdf", 2, 200, 3);
         },
         [&]() -> Outcome {
             const auto drained = syncWait(inbox.drain());
             if (!drained.failures.empty())
                 return {std::nullopt, drained.failures.front().message};
             if (drained.imported.size() != 1)
                 return {std::nullopt, "nothing imported"};
             return {libraryFile(drained.imported.front()), {}};
         },
         false},
    };
    const std::uint64_t levels[] = {0, 8 * 1024, 24 * 1024, 32 * 1024, 64 * 1024, 400 * 1024, 2u << 20};
    for (const auto& operation : operations) {
        for (const std::uint64_t level : levels) {
            SCOPED_TRACE(std::string(operation.name) + " with " + std::to_string(level) + " bytes free");
            volume.leaveFree(8u << 20);
            fileStore.clearWorkspace();
            if (operation.prepare)
                operation.prepare();
            volume.leaveFree(level);
            const auto before = fileDigests(documents());
            Outcome outcome;
            try {
                outcome = operation.run();
            } catch (const std::exception& error) {
                outcome.error = design::userMessage(error);
            }
            if (outcome.file) {
                // The encrypted form's password; qpdf takes no notice of it on an open file.
                const auto check = runTool({"qpdf", "--check", "--password=user", outcome.file->string()});
                EXPECT_EQ(check.exitCode, 0) << check.output;
            } else {
                EXPECT_FALSE(outcome.error.empty()) << "a failure is shown";
                EXPECT_EQ(fileDigests(documents()), before) << outcome.error;
                // The disk is the cause, and the user is told so, not that
                // the document is at fault.
                EXPECT_NE(outcome.error.find("not be enough free space"), std::string::npos) << outcome.error;
                EXPECT_EQ(outcome.error.find(volume.path().string()), std::string::npos)
                    << "no internal path: " << outcome.error;
            }
            if (level == 0 && operation.writes) {
                EXPECT_FALSE(outcome.file) << "nothing fits on a full disk";
            }
            if (level == 2u << 20) {
                EXPECT_TRUE(outcome.file) << "there is room: " << outcome.error;
            }
        }
    }
    // Every save kept the untouched original the edits lie on.
    ASSERT_TRUE(session && session->originalURL());
    EXPECT_EQ(runTool({"qpdf", "--check", session->originalURL()->string()}).exitCode, 0);
}

}  // namespace
}  // namespace quillo::editor::test
