#include "platform/pdf/ImageRecompression.h"

#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/SpoolFile.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/PageGeometry.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <qpdf/Pipeline.hh>

namespace quillo::pdfdoc {

namespace {

// Bigger pictures are left alone rather than decoded.
constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

enum class Encoding { raw, flate, jpeg };

using foundation::files::SpoolFile;

// A re-encoded picture that waits in the spool until the writer copies it
// into the output, so that memory holds one picture at a time whatever the
// page count. The spool is gone with its last reader.
class SpooledData : public QPDFObjectHandle::StreamDataProvider {
public:
    SpooledData(std::shared_ptr<const SpoolFile> spool, std::uint64_t at, std::size_t length)
        : m_spool(std::move(spool)), m_at(at), m_length(length)
    {
    }

    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        const bool whole = m_spool->copy(m_at, m_length, [&](std::span<const std::uint8_t> part) {
            pipeline->write(part.data(), part.size());
        });
        if (!whole)
            throw std::runtime_error("a re-encoded picture could not be read back");
        pipeline->finish();
    }

private:
    std::shared_ptr<const SpoolFile> m_spool;
    std::uint64_t m_at;
    std::size_t m_length;
};

struct Candidate {
    QPDFObjectHandle stream;
    double maxLongSide = 0;  // pixels the largest page showing it needs; 0: no limit
};

int componentsOf(QPDFObjectHandle colorSpace)
{
    if (colorSpace.isName()) {
        const std::string name = colorSpace.getName();
        if (name == "/DeviceRGB")
            return 3;
        if (name == "/DeviceGray")
            return 1;
        return 0;
    }
    // [/ICCBased stream] with /N 1 or 3.
    if (colorSpace.isArray() && colorSpace.getArrayNItems() == 2 && colorSpace.getArrayItem(0).isName()
        && colorSpace.getArrayItem(0).getName() == "/ICCBased" && colorSpace.getArrayItem(1).isStream()) {
        auto n = colorSpace.getArrayItem(1).getDict().getKey("/N");
        int value = 0;
        if (n.getValueAsInt(value) && (value == 1 || value == 3))
            return value;
    }
    return 0;
}

std::optional<Encoding> encodingOf(QPDFObjectHandle dict)
{
    auto filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (filter.isNull())
        return Encoding::raw;
    if (!filter.isName())
        return std::nullopt;
    if (filter.getName() == "/FlateDecode")
        return Encoding::flate;
    if (filter.getName() == "/DCTDecode")
        return Encoding::jpeg;
    return std::nullopt;
}

// A picture this pass re-encodes, as read from the file: its stored JPEG
// bytes or its decoded samples. Reading is the document's and so happens on
// one thread; decoding and encoding need nothing of it.
struct Picture {
    std::shared_ptr<Buffer> data;
    bool jpeg = false;
    int width = 0;
    int height = 0;
    int components = 0;
    std::size_t oldLength = 0;
    double maxLongSide = 0;
};

struct Encoded {
    std::vector<std::uint8_t> jpeg;  // deflated when `deflated`
    int width = 0;
    int height = 0;
    bool grey = false;
    bool deflated = false;
};

// A JPEG's entropy-coded bytes still repeat wherever blocks do (the blank
// paper of a scan, a flat sky), so deflate takes a further few per cent off
// many pictures; every reader undoes it before the JPEG decoder. Kept only
// when that saves at least one byte in a hundred, since each view of the
// page pays for the inflating.
constexpr double kLeastWorthwhileDeflate = 0.99;

std::optional<std::vector<std::uint8_t>> deflatedIfSmaller(const std::vector<std::uint8_t>& jpeg)
{
    std::string out;
    Pl_String sink("deflated picture", nullptr, out);
    Pl_Flate flate("deflate picture", &sink, Pl_Flate::a_deflate);
    flate.write(jpeg.data(), jpeg.size());
    flate.finish();
    if (double(out.size()) >= double(jpeg.size()) * kLeastWorthwhileDeflate)
        return std::nullopt;
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

// The stored length of a stream, read from its dictionary when that holds it.
std::size_t storedLength(QPDFObjectHandle stream)
{
    long long length = 0;
    if (stream.getDict().getKey("/Length").getValueAsInt(length) && length >= 0)
        return std::size_t(length);
    return stream.getRawStreamData()->getSize();
}

// Absent when the stream is not a picture this pass re-encodes.
std::optional<Picture> readPicture(const Candidate& candidate)
{
    QPDFObjectHandle stream = candidate.stream;
    auto dict = stream.getDict();
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return std::nullopt;
    if (dict.hasKey("/Mask") || dict.hasKey("/Decode"))
        return std::nullopt;  // colour keys and inverted samples do not survive JPEG
    int width = 0, height = 0, bits = 0;
    if (!dict.getKey("/Width").getValueAsInt(width) || !dict.getKey("/Height").getValueAsInt(height)
        || !dict.getKey("/BitsPerComponent").getValueAsInt(bits) || bits != 8 || width <= 0 || height <= 0)
        return std::nullopt;
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPicturePixels)
        return std::nullopt;
    const int components = componentsOf(dict.getKey("/ColorSpace"));
    const auto encoding = encodingOf(dict);
    if (components == 0 || !encoding)
        return std::nullopt;
    Picture picture{nullptr, *encoding == Encoding::jpeg, width, height, components, storedLength(stream),
                    candidate.maxLongSide};
    picture.data = picture.jpeg ? stream.getRawStreamData() : stream.getStreamData(qpdf_dl_generalized);
    if (!picture.jpeg && picture.data->getSize() < std::size_t(width) * std::size_t(height) * std::size_t(components))
        return std::nullopt;
    return picture;
}

// The picture's pixels as stored (a reader of the PDF ignores a JPEG's own
// orientation, so must we), at least `wanted` of them: a JPEG is decoded no
// larger than that needs. Absent when they cannot be had.
std::optional<imaging::Image> decodePicture(const Picture& picture, int wantedWidth, int wantedHeight)
{
    std::span<const std::uint8_t> bytes(picture.data->getBuffer(), picture.data->getSize());
    if (picture.jpeg) {
        const auto info = imaging::probe(bytes);
        // CMYK and Adobe-inverted JPEGs are not ours to touch.
        if (!info || info->components != picture.components || info->width != picture.width
            || info->height != picture.height)
            return std::nullopt;
        auto decoded = imaging::decodeJPEGAtLeast(bytes, wantedWidth, wantedHeight);
        if (!decoded || decoded->width < wantedWidth || decoded->height < wantedHeight
            || decoded->width > picture.width || decoded->height > picture.height)
            return std::nullopt;
        return decoded;
    }
    imaging::Image image(picture.width, picture.height);
    const std::uint8_t* p = bytes.data();
    for (std::size_t i = 0, n = std::size_t(picture.width) * std::size_t(picture.height); i < n; ++i) {
        std::uint32_t r, g, b;
        if (picture.components == 3) {
            r = p[0], g = p[1], b = p[2];
            p += 3;
        } else {
            r = g = b = p[0];
            p += 1;
        }
        image.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    return image;
}

// How far a picture is brought down. By a whole factor n, every output pixel
// is the average of its own n × n block (the last row and column of blocks
// may be narrower): the grid stays aligned and no block mixes with the next.
// By any other ratio, a tent as wide as the ratio weighs the source pixels
// around each output pixel's centre, so nothing aliases and no pixel's
// position shifts, as it would with whole-pixel boxes of uneven widths.
struct Taps {
    int first = 0;
    std::vector<float> weights;  // summing to 1
};

std::vector<Taps> tapsFor(int sourceLength, int length, int wholeFactor)
{
    std::vector<Taps> taps(static_cast<std::size_t>(length));
    const double ratio = double(sourceLength) / length;
    for (int i = 0; i < length; ++i) {
        Taps& t = taps[static_cast<std::size_t>(i)];
        int last = 0;
        if (wholeFactor > 1) {
            t.first = i * wholeFactor;
            last = std::min(sourceLength, t.first + wholeFactor) - 1;
            t.weights.assign(static_cast<std::size_t>(std::max(1, last - t.first + 1)), 1.0f);
        } else {
            const double centre = (i + 0.5) * ratio, radius = std::max(1.0, ratio);
            t.first = std::max(0, int(std::floor(centre - radius)));
            last = std::min(sourceLength - 1, int(std::ceil(centre + radius)));
            for (int j = t.first; j <= last; ++j)
                t.weights.push_back(float(std::max(0.0, 1 - std::abs(j + 0.5 - centre) / radius)));
        }
        float sum = 0;
        for (const float w : t.weights)
            sum += w;
        for (float& w : t.weights)
            w = sum > 0 ? w / sum : 1.0f / float(t.weights.size());
    }
    return taps;
}

// The picture at w × h (each side at most the source's), by blocks of
// `wholeFactor` when that is over 1, by a tent otherwise. Rows are filtered
// down first into one row of sums, then across, so one row is held besides
// the two pictures.
imaging::Image reduced(const imaging::Image& source, int w, int h, int wholeFactor)
{
    imaging::Image out(w, h);
    const auto across = tapsFor(source.width, w, wholeFactor), down = tapsFor(source.height, h, wholeFactor);
    std::vector<float> row(std::size_t(source.width) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const Taps& t = down[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const float weight = t.weights[k];
            const std::uint32_t* line = source.pixels.data() + std::size_t(t.first + int(k)) * std::size_t(source.width);
            for (int x = 0; x < source.width; ++x) {
                const std::uint32_t p = line[x];
                float* sum = row.data() + std::size_t(x) * 3;
                sum[0] += weight * float((p >> 16) & 0xFF);
                sum[1] += weight * float((p >> 8) & 0xFF);
                sum[2] += weight * float(p & 0xFF);
            }
        }
        for (int x = 0; x < w; ++x) {
            const Taps& a = across[static_cast<std::size_t>(x)];
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < a.weights.size(); ++k) {
                const float* sum = row.data() + std::size_t(a.first + int(k)) * 3;
                r += a.weights[k] * sum[0];
                g += a.weights[k] * sum[1];
                b += a.weights[k] * sum[2];
            }
            const auto channel = [](float v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
            out.at(x, y) = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    return out;
}

// The mean squared difference per sample between `reference` and
// `candidate` drawn up to the reference's size (bilinear): what a picture
// lost, blur and encoding alike, seen at the pixels it had.
double meanSquaredError(const imaging::Image& reference, const imaging::Image& candidate)
{
    struct Span {
        int from = 0, to = 0;
        float t = 0;
    };
    const auto spans = [](int length, int candidateLength) {
        std::vector<Span> out(static_cast<std::size_t>(length));
        const double ratio = double(candidateLength) / length;
        for (int i = 0; i < length; ++i) {
            const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, double(candidateLength - 1));
            const int from = int(at);
            out[static_cast<std::size_t>(i)] = {from, std::min(candidateLength - 1, from + 1), float(at - from)};
        }
        return out;
    };
    const auto across = spans(reference.width, candidate.width), down = spans(reference.height, candidate.height);
    double total = 0;
    for (int y = 0; y < reference.height; ++y) {
        const Span& v = down[static_cast<std::size_t>(y)];
        const std::uint32_t* top = candidate.pixels.data() + std::size_t(v.from) * std::size_t(candidate.width);
        const std::uint32_t* bottom = candidate.pixels.data() + std::size_t(v.to) * std::size_t(candidate.width);
        double line = 0;
        for (int x = 0; x < reference.width; ++x) {
            const Span& u = across[static_cast<std::size_t>(x)];
            const std::uint32_t p = reference.at(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                const auto c = [shift](std::uint32_t q) { return float((q >> shift) & 0xFF); };
                const float upper = c(top[u.from]) + u.t * (c(top[u.to]) - c(top[u.from]));
                const float lower = c(bottom[u.from]) + u.t * (c(bottom[u.to]) - c(bottom[u.from]));
                const float d = upper + v.t * (lower - upper) - c(p);
                line += double(d) * double(d);
            }
        }
        total += line;
    }
    return total / (3.0 * double(reference.width) * double(reference.height));
}

// A picture is scaled down only when that takes at least a fifth off its
// sides (over a third of its pixels): a smaller step blurs every pixel for a
// saving the re-encoding alone nearly makes (150 to 144 dpi saves 4 %).
constexpr double kSmallestWorthwhileShrink = 0.8;

// The lowest quality the full-size candidate of a picture is tried at. On a
// page seen whole, a coarse encoding of every pixel often loses less than
// the blur of the scaled-down picture the strongest level's bytes buy, so
// the search goes that low; the loss comparison still decides.
constexpr double kLowestQuality = 0.1;

// The highest quality a scaled-down candidate of the strongest level is
// tried at: past it JPEG's bytes grow fast for little.
constexpr double kHighestReducedQuality = 0.9;

// A candidate encoding: its JPEG, and that JPEG deflated when deflate
// saves enough. Candidates are weighed by what they would take in the file.
struct Stored {
    std::vector<std::uint8_t> jpeg;
    std::optional<std::vector<std::uint8_t>> deflated;

    std::size_t size() const { return deflated ? deflated->size() : jpeg.size(); }
};

std::optional<Stored> encodedAs(const imaging::Image& picture, double quality, bool grey)
{
    auto jpeg = imaging::encodeJPEG(picture, imaging::JPEGEncoding{quality, grey, true});
    if (!jpeg)
        return std::nullopt;
    auto deflated = deflatedIfSmaller(*jpeg);
    return Stored{std::move(*jpeg), std::move(deflated)};
}

// The full-size picture at the highest quality (to about a fortieth) that
// takes no more than `budget` bytes stored; absent when even the lowest
// quality takes more.
std::optional<Stored> bestWithin(const imaging::Image& picture, bool grey, double highest, std::size_t budget)
{
    auto best = encodedAs(picture, kLowestQuality, grey);
    if (!best || best->size() > budget)
        return std::nullopt;
    double low = kLowestQuality, high = highest;
    for (int step = 0; step < 4 && high - low > 0.02; ++step) {
        const double middle = (low + high) / 2;
        auto candidate = encodedAs(picture, middle, grey);
        if (candidate && candidate->size() <= budget) {
            best = std::move(candidate);
            low = middle;
        } else {
            high = middle;
        }
    }
    return best;
}

// The size a picture is scaled down to for pages that need at most
// `maxLongSide` pixels on its longest side, with the whole factor its blocks
// are averaged by (1 when the ratio is not whole); absent when that would
// take off too little to be worth the blur.
struct Reduction {
    int width = 0, height = 0, wholeFactor = 1;
};

std::optional<Reduction> reductionFor(int width, int height, double maxLongSide)
{
    const int longest = std::max(width, height);
    if (!(maxLongSide > 0) || maxLongSide > longest * kSmallestWorthwhileShrink)
        return std::nullopt;
    const double ratio = longest / maxLongSide;
    const int whole = int(std::floor(ratio));
    if (whole >= 2)
        return Reduction{(width + whole - 1) / whole, (height + whole - 1) / whole, whole};
    return Reduction{std::max(1, int(std::lround(width / ratio))), std::max(1, int(std::lround(height / ratio))), 1};
}

double psnrOfError(double mse)
{
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : std::numeric_limits<double>::infinity();
}

// The PSNR in dB of a stored candidate against `reference`, drawn up to the
// reference's size where it is smaller; 0 when it cannot be decoded.
double psnrOf(const imaging::Image& reference, const Stored& candidate)
{
    const auto back = imaging::decodeAsStored(candidate.jpeg);
    return back ? psnrOfError(meanSquaredError(reference, *back)) : 0;
}

// A picture seen two ways: at its own pixels, and averaged over blocks of
// 3 × 3, about as a page seen whole on a screen shows a scan (a 300 dpi
// page at 100). Noise and grain weigh on the first; on the second, what
// the eye takes in of type, shapes and a photo's detail, which the grain of
// the first view would drown.
struct Loss {
    double own = 0, seen = 0;  // PSNR in dB, 0 when the candidate cannot be decoded

    // Whether this loses no more than `tolerance` dB beyond `reference` in either view.
    bool within(const Loss& reference, double tolerance) const
    {
        return own >= reference.own - tolerance && seen >= reference.seen - tolerance;
    }
};

class Views {
public:
    explicit Views(const imaging::Image& picture)
        : m_picture(picture), m_seen(reduced(picture, seenLength(picture.width), seenLength(picture.height), kSeenBlock))
    {
    }

    Loss lossOf(const Stored& candidate) const
    {
        auto back = imaging::decodeAsStored(candidate.jpeg);
        if (!back)
            return {};
        const double own = psnrOfError(meanSquaredError(m_picture, *back));
        // A scaled-down candidate is brought to the seen size as well as it
        // can be, or drawn up to it where it is smaller still.
        const bool fullSize = back->width == m_picture.width && back->height == m_picture.height;
        if (fullSize || (back->width > m_seen.width && back->height > m_seen.height))
            back = reduced(*back, m_seen.width, m_seen.height, fullSize ? kSeenBlock : 1);
        return {own, psnrOfError(meanSquaredError(m_seen, *back))};
    }

private:
    static constexpr int kSeenBlock = 3;
    static int seenLength(int length) { return (length + kSeenBlock - 1) / kSeenBlock; }

    const imaging::Image& m_picture;
    imaging::Image m_seen;
};

// The smallest encoding that keeps the picture within `toleranceDB` of its
// full-size encoding at `quality`, in both views. The quality that keeps
// it is found by halving (a lower quality loses more, to within the
// encoder's rounding); a scaled-down copy is weighed by the same bar, so a
// picture is scaled down only where that saves more than it loses.
std::optional<std::pair<Stored, std::optional<Reduction>>> smallestWithin(const imaging::Image& picture, bool grey,
                                                                          double quality, double toleranceDB,
                                                                          double maxLongSide)
{
    auto reference = encodedAs(picture, quality, grey);
    if (!reference)
        return std::nullopt;
    const Views views(picture);
    const Loss bar = views.lossOf(*reference);
    std::pair<Stored, std::optional<Reduction>> best{std::move(*reference), std::nullopt};
    double low = kLowestQuality, high = quality;
    for (int step = 0; step < 5 && high - low > 0.01; ++step) {
        const double middle = (low + high) / 2;
        auto candidate = encodedAs(picture, middle, grey);
        if (candidate && views.lossOf(*candidate).within(bar, toleranceDB)) {
            if (candidate->size() < best.first.size())
                best.first = std::move(*candidate);
            high = middle;
        } else {
            low = middle;
        }
    }
    // Scaled down, the picture may take a higher quality than the level's
    // and still be far smaller: the lowest that holds the bar, if any does.
    if (const auto reduction = reductionFor(picture.width, picture.height, maxLongSide)) {
        const imaging::Image smaller = reduced(picture, reduction->width, reduction->height, reduction->wholeFactor);
        const auto holding = [&](double q) -> std::optional<Stored> {
            auto candidate = encodedAs(smaller, q, grey);
            if (candidate && candidate->size() < best.first.size() && views.lossOf(*candidate).within(bar, toleranceDB))
                return candidate;
            return std::nullopt;
        };
        auto kept = holding(kHighestReducedQuality);
        for (double lower = quality, upper = kHighestReducedQuality; kept && upper - lower > 0.02;) {
            const double middle = (lower + upper) / 2;
            if (auto candidate = holding(middle)) {
                kept = std::move(candidate);
                upper = middle;
            } else {
                lower = middle;
            }
        }
        if (kept)
            best = {std::move(*kept), reduction};
    }
    return best;
}

// The new encoding, grey where the picture has no colour; absent when it
// would not be smaller. With a loss tolerance, the smallest encoding within
// it (above). Otherwise a picture much finer than its pages need has two
// candidates of about the same stored bytes: scaled down at the quality
// asked for, and at its own size at the highest quality those bytes allow.
// The one that loses less, measured against the picture's own pixels, is
// kept, so a picture is scaled down only where the blur costs less than the
// coarser encoding would: a smooth photograph usually, a scan's grain and
// type seldom.
std::optional<Encoded> encodePicture(const Picture& source, const ImageRecompression& options)
{
    auto picture = decodePicture(source, source.width, source.height);
    if (!picture)
        return std::nullopt;
    const bool grey = source.components == 1 || imaging::isGrey(*picture);
    std::optional<Stored> chosen;
    int width = picture->width, height = picture->height;
    if (options.lossToleranceDB) {
        auto within = smallestWithin(*picture, grey, options.jpegQuality, *options.lossToleranceDB,
                                     source.maxLongSide);
        if (!within)
            return std::nullopt;
        chosen = std::move(within->first);
        if (within->second)
            width = within->second->width, height = within->second->height;
    } else if (const auto reduction = reductionFor(picture->width, picture->height, source.maxLongSide)) {
        const imaging::Image smaller = reduced(*picture, reduction->width, reduction->height, reduction->wholeFactor);
        chosen = encodedAs(smaller, options.jpegQuality, grey);
        if (!chosen)
            return std::nullopt;
        width = reduction->width, height = reduction->height;
        if (auto full = bestWithin(*picture, grey, options.jpegQuality, chosen->size())) {
            if (psnrOf(*picture, *full) >= psnrOf(*picture, *chosen)) {
                chosen = std::move(full);
                width = picture->width, height = picture->height;
            }
        }
    } else {
        chosen = encodedAs(*picture, options.jpegQuality, grey);
    }
    if (!chosen || chosen->size() >= source.oldLength)
        return std::nullopt;
    const bool deflated = chosen->deflated.has_value();
    return Encoded{deflated ? std::move(*chosen->deflated) : std::move(chosen->jpeg), width, height, grey, deflated};
}

void replacePicture(Candidate& candidate, Encoded& encoded, const std::shared_ptr<SpoolFile>& spool)
{
    auto dict = candidate.stream.getDict();
    const auto at = spool ? spool->append(encoded.jpeg) : std::nullopt;
    QPDFObjectHandle filter = QPDFObjectHandle::newName("/DCTDecode");
    if (encoded.deflated)
        filter = QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/FlateDecode"), filter});
    if (at)
        candidate.stream.replaceStreamData(std::make_shared<SpooledData>(spool, *at, encoded.jpeg.size()), filter,
                                           QPDFObjectHandle::newNull());
    else
        candidate.stream.replaceStreamData(std::string(encoded.jpeg.begin(), encoded.jpeg.end()), filter,
                                           QPDFObjectHandle::newNull());
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(encoded.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(encoded.height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // A grey encoding has one component, a colour one three: a colour space
    // (an ICC profile, say) of that many components still fits it.
    const int components = componentsOf(dict.getKey("/ColorSpace"));
    if (encoded.grey && components != 1)
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    else if (!encoded.grey && components != 3)
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.removeKey("/DecodeParms");
}

}  // namespace

void recompressImages(QPDF& qpdf, const ImageRecompression& options, const std::filesystem::path& spoolFolder)
{
    const std::shared_ptr<SpoolFile> spool = SpoolFile::in(spoolFolder);
    std::map<QPDFObjGen, Candidate> candidates;
    for (QPDFObjectHandle page : qpdf.getAllPages()) {
        double limit = 0;
        if (options.maximumDPI && *options.maximumDPI > 0) {
            graphics::Rect media{0, 0, 612, 792};
            QPDFObjectHandle box = page.getKey("/MediaBox");
            if (box.isRectangle()) {
                const auto r = box.getArrayAsRectangle();
                media = graphics::Rect{r.llx, r.lly, r.urx - r.llx, r.ury - r.lly}.standardized();
            }
            limit = std::max(media.width, media.height) / 72 * *options.maximumDPI;
        }
        try {
            QPDFPageObjectHelper(page).forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
                auto [entry, fresh] = candidates.try_emplace(image.getObjGen(), Candidate{image, limit});
                // A picture shown on several pages keeps what the largest needs.
                if (!fresh && (limit == 0 || entry->second.maxLongSide == 0))
                    entry->second.maxLongSide = 0;
                else if (!fresh)
                    entry->second.maxLongSide = std::max(entry->second.maxLongSide, limit);
            });
        } catch (const std::exception&) {
            // A page whose resources cannot be walked keeps its pictures.
        }
    }
    // A few pictures at a time: read in order, decoded and encoded side by
    // side on the pool, then put back in order. Memory holds a batch's
    // stored bytes and one picture per worker at a time.
    std::vector<Candidate*> order;
    order.reserve(candidates.size());
    for (auto& [id, candidate] : candidates)
        order.push_back(&candidate);
    const unsigned helpers = concurrency::parallelHelpers(order.size());
    const std::size_t batch = 4 * (std::size_t(helpers) + 1);
    for (std::size_t start = 0; start < order.size(); start += batch) {
        const std::size_t end = std::min(order.size(), start + batch);
        std::vector<std::optional<Picture>> pictures(end - start);
        for (std::size_t i = start; i < end; ++i) {
            try {
                pictures[i - start] = readPicture(*order[i]);
            } catch (const std::exception&) {
                // A picture whose data cannot be read stays as it was.
            }
        }
        std::vector<std::optional<Encoded>> encoded(pictures.size());
        concurrency::parallelFor(pictures.size(), helpers, [&](std::size_t i, unsigned) {
            if (!pictures[i])
                return;
            try {
                encoded[i] = encodePicture(*pictures[i], options);
            } catch (const std::exception&) {
            }
            pictures[i].reset();
        });
        for (std::size_t i = start; i < end; ++i) {
            if (!encoded[i - start])
                continue;
            try {
                replacePicture(*order[i], *encoded[i - start], spool);
            } catch (const std::exception&) {
            }
        }
    }
}

}  // namespace quillo::pdfdoc
