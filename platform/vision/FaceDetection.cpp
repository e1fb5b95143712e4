#include "platform/vision/FaceDetection.h"

#include "platform/imageproc/CvImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace quillo::vision {

namespace {

// Faces are looked for on a copy of this long side at most: large enough
// for a face a twentieth of the picture, small enough to stay quick.
constexpr int kFaceWorkSide = 1000;
// The person mask is grown on a smaller copy and scaled back up.
constexpr int kMaskWorkSide = 360;
constexpr int kMaskIterations = 3;
// The second detector a face must pass: the tree-shaped frontal cascade,
// stricter than the first, asked with few neighbours since it looks only
// where the first found a face.
constexpr const char* kCheckCascade = "haarcascade_frontalface_alt_tree.xml";
constexpr int kCheckNeighbours = 2;

cv::Mat reduced(const cv::Mat& image, int longSide, double& scale)
{
    scale = std::min(1.0, static_cast<double>(longSide) / std::max(image.cols, image.rows));
    if (scale >= 1)
        return image;
    cv::Mat small;
    cv::resize(image, small,
               cv::Size(std::max(1, static_cast<int>(std::lround(image.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(image.rows * scale)))),
               0, 0, cv::INTER_AREA);
    return small;
}

std::vector<NormalizedPoint> outline(const cv::Rect& box, double width, double height)
{
    const double x0 = box.x / width, y0 = box.y / height;
    const double x1 = (box.x + box.width) / width, y1 = (box.y + box.height) / height;
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    return {{x0, my}, {mx, y0}, {x1, my}, {mx, y1}};
}

}  // namespace

struct FaceLandmarksRequest::Impl {
    cv::CascadeClassifier faces;
    cv::CascadeClassifier eyes;
    cv::CascadeClassifier check;
    bool loaded = false;
    std::once_flag loading;

    // At the first request, not when the request is made: the app makes
    // its face request with the camera's services, before its first frame.
    void load()
    {
        std::call_once(loading, [this] {
            const std::string folder = QUILLO_HAARCASCADE_DIR;
            loaded = faces.load(folder + "/haarcascade_frontalface_alt2.xml") &&
                     eyes.load(folder + "/haarcascade_eye.xml") && check.load(folder + "/" + kCheckCascade);
        });
    }

    // Whether the check detector finds a face of about the box's size
    // centred near the box's centre, in the box and a margin around it.
    bool confirms(const cv::Mat& grey, const cv::Rect& box)
    {
        const int margin = box.width / 3;
        const cv::Rect around = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin,
                                         box.height + 2 * margin) &
                                cv::Rect(0, 0, grey.cols, grey.rows);
        std::vector<cv::Rect> found;
        check.detectMultiScale(grey(around), found, 1.05, kCheckNeighbours, 0,
                               cv::Size(box.width * 2 / 3, box.height * 2 / 3),
                               cv::Size(box.width * 3 / 2, box.height * 3 / 2));
        const cv::Point2d centre(box.x + box.width / 2.0, box.y + box.height / 2.0);
        return std::any_of(found.begin(), found.end(), [&](const cv::Rect& f) {
            const cv::Point2d c(around.x + f.x + f.width / 2.0, around.y + f.y + f.height / 2.0);
            return std::abs(c.x - centre.x) < box.width / 4.0 && std::abs(c.y - centre.y) < box.height / 4.0;
        });
    }
};

FaceLandmarksRequest::FaceLandmarksRequest() : m_impl(std::make_unique<Impl>()) { }

FaceLandmarksRequest::~FaceLandmarksRequest() = default;

std::vector<FaceObservation> FaceLandmarksRequest::perform(const imaging::Image& image) const
{
    m_impl->load();
    if (!m_impl->loaded)
        throw VisionError("The face detectors could not be loaded.");
    if (image.isEmpty())
        return {};
    double scale = 1;
    const cv::Mat small = reduced(imageproc::toMat(image), kFaceWorkSide, scale);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    const int minSide = std::max(24, std::min(grey.cols, grey.rows) / 20);
    std::vector<cv::Rect> boxes;
    m_impl->faces.detectMultiScale(grey, boxes, 1.1, 4, 0, cv::Size(minSide, minSide));

    const double w = grey.cols, h = grey.rows;
    std::vector<FaceObservation> observations;
    for (const cv::Rect& box : boxes) {
        FaceObservation face;
        face.boundingBox = {box.x / w, box.y / h, box.width / w, box.height / h};
        // Eyes sit in the upper part of the box, one each side of its middle.
        const cv::Rect upper(box.x, box.y, box.width, box.height * 6 / 10);
        std::vector<cv::Rect> eyes;
        const int eyeSide = std::max(8, box.width / 10);
        m_impl->eyes.detectMultiScale(grey(upper), eyes, 1.05, 3, 0, cv::Size(eyeSide, eyeSide),
                                      cv::Size(box.width / 2, box.width / 2));
        const double middle = box.x + box.width / 2.0;
        for (cv::Rect eye : eyes) {
            eye.x += upper.x;
            eye.y += upper.y;
            auto& region = eye.x + eye.width / 2.0 < middle ? face.leftEye : face.rightEye;
            if (region.empty())
                region = outline(eye, w, h);
        }
        // The face detector alone takes many a patch of wood grain, print or
        // cloth for a face; a face it found is one only when a second,
        // stricter detector finds a face there too.
        if (!m_impl->confirms(grey, box))
            continue;
        observations.push_back(std::move(face));
    }
    return observations;
}

ForegroundInstanceMaskRequest::ForegroundInstanceMaskRequest() = default;
ForegroundInstanceMaskRequest::~ForegroundInstanceMaskRequest() = default;

std::optional<ForegroundMask> ForegroundInstanceMaskRequest::perform(const imaging::Image& image) const
{
    if (!m_faces)
        m_faces = std::make_unique<FaceLandmarksRequest>();
    return perform(image, m_faces->perform(image));
}

std::optional<ForegroundMask> ForegroundInstanceMaskRequest::perform(const imaging::Image& image,
                                                                     const std::vector<FaceObservation>& faces) const
{
    if (faces.empty() || image.isEmpty())
        return std::nullopt;
    double scale = 1;
    const cv::Mat small = reduced(imageproc::toMat(image), kMaskWorkSide, scale);
    const int W = small.cols, H = small.rows;

    // Seeds for the colour model: around each face, the head and the
    // shoulders below it probably belong to the person, the face's middle
    // surely does; the top edge above the heads and the sides next to them
    // surely do not; everything else is left to the colours.
    cv::Mat mask(H, W, CV_8U, cv::Scalar(cv::GC_PR_BGD));
    for (const FaceObservation& face : faces) {
        const double fx = face.boundingBox.x * W, fy = face.boundingBox.y * H;
        const double fw = face.boundingBox.width * W, fh = face.boundingBox.height * H;
        const double cx = fx + fw / 2;
        const int top = static_cast<int>(fy - 0.6 * fh);
        if (top > 0)
            mask(cv::Rect(0, 0, W, top)).setTo(cv::GC_BGD);
        const int shoulders = std::clamp(static_cast<int>(fy + 1.1 * fh), 0, H);
        const int left = std::clamp(static_cast<int>(cx - 1.9 * fw), 0, W);
        const int right = std::clamp(static_cast<int>(cx + 1.9 * fw), 0, W);
        if (left > 0 && shoulders > 0)
            mask(cv::Rect(0, 0, left, shoulders)).setTo(cv::GC_BGD);
        if (right < W && shoulders > 0)
            mask(cv::Rect(right, 0, W - right, shoulders)).setTo(cv::GC_BGD);
    }
    for (const FaceObservation& face : faces) {
        const double fx = face.boundingBox.x * W, fy = face.boundingBox.y * H;
        const double fw = face.boundingBox.width * W, fh = face.boundingBox.height * H;
        const cv::Point2d c(fx + fw / 2, fy + fh / 2);
        cv::ellipse(mask, cv::Point(static_cast<int>(c.x), static_cast<int>(fy + 0.4 * fh)),
                    cv::Size(static_cast<int>(0.65 * fw), static_cast<int>(0.85 * fh)), 0, 0, 360,
                    cv::Scalar(cv::GC_PR_FGD), -1);
        const cv::Rect torso = cv::Rect(static_cast<int>(c.x - 1.3 * fw), static_cast<int>(fy + 1.15 * fh),
                                        static_cast<int>(2.6 * fw), H) &
                               cv::Rect(0, 0, W, H);
        if (!torso.empty())
            mask(torso).setTo(cv::GC_PR_FGD);
        const cv::Rect neck = cv::Rect(static_cast<int>(c.x - 0.3 * fw), static_cast<int>(fy + 0.8 * fh),
                                       static_cast<int>(0.6 * fw), static_cast<int>(0.5 * fh)) &
                              cv::Rect(0, 0, W, H);
        if (!neck.empty())
            mask(neck).setTo(cv::GC_PR_FGD);
        cv::ellipse(mask, cv::Point(static_cast<int>(c.x), static_cast<int>(c.y)),
                    cv::Size(std::max(1, static_cast<int>(0.3 * fw)), std::max(1, static_cast<int>(0.38 * fh))), 0,
                    0, 360, cv::Scalar(cv::GC_FGD), -1);
    }

    try {
        cv::Mat background, foreground;
        cv::grabCut(small, mask, cv::Rect(), background, foreground, kMaskIterations, cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return std::nullopt;  // too few seeds of one kind to model its colours
    }
    cv::Mat person = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);  // 255 or 0
    if (cv::countNonZero(person) == 0)
        return std::nullopt;
    cv::Mat full;
    cv::resize(person, full, cv::Size(image.width, image.height), 0, 0, cv::INTER_LINEAR);
    const double soften = std::max(1.0, 0.75 / scale);
    cv::GaussianBlur(full, full, cv::Size(0, 0), soften);

    ForegroundMask out;
    out.width = full.cols;
    out.height = full.rows;
    out.values.resize(static_cast<std::size_t>(full.cols) * static_cast<std::size_t>(full.rows));
    for (int y = 0; y < full.rows; ++y)
        std::copy_n(full.ptr<std::uint8_t>(y), full.cols, out.values.begin() + static_cast<std::ptrdiff_t>(y) * full.cols);
    return out;
}

}  // namespace quillo::vision
