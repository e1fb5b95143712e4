#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Canvas.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/storage/FileStore.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// One block of a photographed question sheet: its place in reading order
// (from 1), its lines joined with single spaces, the union of their frames
// (fractions of the photo, origin top left) and whether it opens with a
// question number.
struct QuestionItem {
    int id = 0;
    std::string text;
    pdf::NormalizedRect frame;
    bool startedWithNumber = false;

    friend bool operator==(const QuestionItem&, const QuestionItem&) = default;
};

// Finds the numbered questions on a photographed page and lays chosen ones,
// cut from the photo, one under another on new pages, each followed by
// writing space and a ruled line. Operations run one at a time on its own
// queue.
class QuestionSetter {
public:
    explicit QuestionSetter(storage::FileStore store);
    QuestionSetter(const QuestionSetter&) = delete;
    QuestionSetter& operator=(const QuestionSetter&) = delete;

    // The app's setter over the shared file store, made on first use.
    static QuestionSetter& shared();

    // The question blocks of the photo (encoded image data), possibly none.
    // Recognition runs on the engine's executor; its failures pass through
    // unchanged (pdf::PDFEngineFailure unreadableImage for data that does not
    // decode).
    concurrency::Task<std::vector<QuestionItem>> detectQuestions(std::vector<std::uint8_t> photo,
                                                                 std::vector<std::string> languages);

    // JPEG (quality 0.92) of the photo with every item marked in `tint`.
    // ImagePipelineFailure unreadableImage or encodeFailed.
    concurrency::Task<std::vector<std::uint8_t>> previewImage(std::vector<std::uint8_t> photo,
                                                              std::vector<QuestionItem> questions,
                                                              graphics::Color tint);

    // A PDF in the workspace named `outputName` (taken as given) with the
    // items in the given order; `answerSpace` is the writing space under each
    // block as a factor of the block's height (negative counts as 0).
    // ImagePipelineFailure unreadableImage; pdf::PDFEngineFailure
    // emptyPageSelection when no item has a crop inside the photo; a failed
    // write throws the file system's error.
    concurrency::Task<std::filesystem::path> composeSheet(std::vector<std::uint8_t> photo,
                                                          std::vector<QuestionItem> questions, PaperSize paper,
                                                          std::string outputName, double answerSpace);

    // Whether a line opens with a question number: one or two number
    // characters (any script), optionally after "(" or "[", followed by one of
    // ".)]:、".
    static bool startsWithNumber(std::string_view line);
    // The lines grouped into blocks: a numbered line, or a gap of more than
    // 1.4 median line heights, starts a new one.
    static std::vector<QuestionItem> groupQuestions(std::vector<pdf::RecognizedText> lines);

private:
    storage::FileStore m_store;
    concurrency::SerialExecutor m_executor{"QuestionSetter"};
};

}  // namespace quillo::capture
