#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/crypto/SHA256.h"
#include "platform/imaging/Image.h"
#include "platform/vision/FaceDetection.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/capture/IDPhotoSpec.h"
#include "quillo/storage/FileStore.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillo::capture {

// Where the copies of an ID photo go on a print sheet: a grid as large as
// fits inside the margin, centred on the page (at least one copy).
struct PrintSheetLayout {
    SizeF pageSize;                     // points
    std::vector<graphics::Rect> copies; // points, top-left origin, row by row
};

// Turns a portrait into an ID photo of a chosen size: finds the head, puts a
// flat colour behind the person, optionally softens the picture, crops it so
// that the head has the size's height and place, and scales it to the printed
// size. Also lays copies of a finished photo out on printable pages.
//
// The work that does not depend on the size, the framing or the resolution
// (decoding, finding the head and the person, the background, the softening)
// is kept for the last picture, so an editor that re-renders on every change
// of those pays only for a crop, a scale and an encoding. The picture is
// recognised by the SHA-256 of its bytes. Operations run one at a time.
class PortraitStudio {
public:
    explicit PortraitStudio(storage::FileStore store);
    PortraitStudio(const PortraitStudio&) = delete;
    PortraitStudio& operator=(const PortraitStudio&) = delete;

    static PortraitStudio& shared();

    // Throws ImagePipelineFailure: unreadableImage (nothing is kept then),
    // renderFailed, encodeFailed; CancellationError, doing nothing, when its
    // task was cancelled before the studio took it up.
    concurrency::Task<IDPhotoResult> render(std::vector<std::uint8_t> data, IDPhotoSpec format,
                                            IDPhotoBackground background, bool beauty, IDPhotoAdjustment adjustment,
                                            double dpi);
    // A one-page PDF of copies of the photo, with grey cut guides, in the
    // temporary workspace. `spacingMM` and `marginMM` are non-negative.
    // Throws ImagePipelineFailure unreadableImage, or the file store's and
    // the write's foundation::files::FileError.
    concurrency::Task<std::filesystem::path> printSheet(std::vector<std::uint8_t> photo, IDPhotoSpec format,
                                                        PaperSize paper, std::string name, double spacingMM,
                                                        double marginMM);
    // Two pages: one copy on a page of its own size, then the sheet.
    concurrency::Task<std::filesystem::path> printPack(std::vector<std::uint8_t> photo, IDPhotoSpec format,
                                                       PaperSize paper, std::string name, double spacingMM,
                                                       double marginMM);

    // The head of the face with the largest box (the first of equal ones), in
    // pixels of an image of `imageSize`: from the eyes and the face outline
    // when both were found (the crown as far above the eyes as the chin is
    // below them), otherwise from the box (the crown 0.28 of its height above
    // its top, the chin at its bottom). Nothing without a face.
    static std::optional<HeadMeasurement> measureHead(const std::vector<vision::FaceObservation>& faces,
                                                      SizeF imageSize);
    // The head from a person mask sampled on every fourth row and column: the
    // crown at the first row with enough of the person in it, the chin 0.36 of
    // the way from there to the bottom, the centre at the person's mean column.
    static std::optional<HeadMeasurement> measureFromMask(const vision::ForegroundMask& mask, SizeF imageSize);
    // The copies of a photo of `format` on `paper`.
    static PrintSheetLayout printSheetLayout(const IDPhotoSpec& format, PaperSize paper, double spacingMM,
                                             double marginMM);

    // The preparation held, for the editor's tests: whether one is held and
    // what was found in it.
    bool hasPreparation() const { return m_preparedImage.has_value(); }
    const std::optional<HeadMeasurement>& preparedMeasurement() const { return m_preparedMeasurement; }
    SizeF preparedPixelSize() const { return m_preparedPixelSize; }
    bool preparedBackgroundReplaced() const { return m_preparedBackgroundReplaced; }
    // How many pictures were prepared from scratch (not taken from the preparation held).
    int preparations() const { return m_preparations; }
    // How many renders the studio took up (those cancelled while waiting are not counted).
    int renders() const { return m_renders.load(); }

private:
    struct PreparedKey {
        crypto::SHA256Digest dataHash;
        IDPhotoBackground background;
        bool beauty;
        friend bool operator==(const PreparedKey&, const PreparedKey&) = default;
    };

    std::optional<HeadMeasurement> measureHead(const imaging::Image& bitmap, std::vector<vision::FaceObservation>& faces);
    std::optional<imaging::Image> replaceBackground(const imaging::Image& bitmap,
                                                    const std::vector<vision::FaceObservation>& faces, RGB colour);
    static imaging::Image beautify(const imaging::Image& image);
    std::filesystem::path writeSheets(const std::vector<std::uint8_t>& photo, const IDPhotoSpec& format, PaperSize paper,
                                      const std::string& name, double spacingMM, double marginMM, bool withSingle);

    storage::FileStore m_store;
    vision::FaceLandmarksRequest m_faces;
    vision::ForegroundInstanceMaskRequest m_masks;
    std::optional<PreparedKey> m_preparedKey;
    std::optional<imaging::Image> m_preparedImage;
    SizeF m_preparedPixelSize;
    std::optional<HeadMeasurement> m_preparedMeasurement;
    bool m_preparedBackgroundReplaced = false;
    int m_preparations = 0;
    std::atomic<int> m_renders = 0;
    concurrency::SerialExecutor m_executor{"PortraitStudio"};
};

}  // namespace quillo::capture
