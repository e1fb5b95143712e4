#include "platform/pdf/ImageRecompression.h"

#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/SpoolFile.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/PageGeometry.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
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
    std::vector<std::uint8_t> jpeg;
    int width = 0;
    int height = 0;
    bool grey = false;
};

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

// An area average down to w × h (each side at most the source's). The
// columns each output pixel covers are worked out once, not for every row.
imaging::Image scaledDown(const imaging::Image& source, int w, int h)
{
    imaging::Image out(w, h);
    const double sx = double(source.width) / w, sy = double(source.height) / h;
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const int x0 = int(x * sx);
        columns[static_cast<std::size_t>(x)] = {x0, std::max(x0 + 1, std::min(source.width, int((x + 1) * sx)))};
    }
    for (int y = 0; y < h; ++y) {
        const int y0 = int(y * sy), y1 = std::max(y0 + 1, std::min(source.height, int((y + 1) * sy)));
        for (int x = 0; x < w; ++x) {
            const auto [x0, x1] = columns[static_cast<std::size_t>(x)];
            std::uint64_t r = 0, g = 0, b = 0;
            for (int yy = y0; yy < y1; ++yy) {
                const std::uint32_t* row = source.pixels.data() + std::size_t(yy) * std::size_t(source.width);
                for (int xx = x0; xx < x1; ++xx) {
                    const std::uint32_t p = row[xx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
            out.at(x, y) = 0xFF000000u | std::uint32_t((r / n) << 16) | std::uint32_t((g / n) << 8) | std::uint32_t(b / n);
        }
    }
    return out;
}

// A picture is scaled down only when that takes at least a fifth off its
// sides (over a third of its pixels): a smaller step blurs every pixel for a
// saving the re-encoding alone nearly makes (150 to 144 dpi saves 4 %).
constexpr double kSmallestWorthwhileShrink = 0.8;

// The new encoding, scaled down where the picture is much finer than its
// pages need and grey where it has no colour; absent when it would not be smaller.
std::optional<Encoded> encodePicture(const Picture& source, const ImageRecompression& options)
{
    int w = source.width, h = source.height;
    const int longest = std::max(w, h);
    if (source.maxLongSide > 0 && source.maxLongSide <= longest * kSmallestWorthwhileShrink) {
        const double shrink = source.maxLongSide / longest;
        w = std::max(1, int(std::lround(source.width * shrink)));
        h = std::max(1, int(std::lround(source.height * shrink)));
    }
    auto picture = decodePicture(source, w, h);
    if (!picture)
        return std::nullopt;
    if (picture->width != w || picture->height != h)
        picture = scaledDown(*picture, w, h);
    Encoded out{{}, picture->width, picture->height, source.components == 1 || imaging::isGrey(*picture)};
    auto jpeg = imaging::encodeJPEG(*picture, imaging::JPEGEncoding{options.jpegQuality, out.grey, true});
    if (!jpeg || jpeg->size() >= source.oldLength)
        return std::nullopt;
    out.jpeg = std::move(*jpeg);
    return out;
}

void replacePicture(Candidate& candidate, Encoded& encoded, const std::shared_ptr<SpoolFile>& spool)
{
    auto dict = candidate.stream.getDict();
    const auto at = spool ? spool->append(encoded.jpeg) : std::nullopt;
    if (at)
        candidate.stream.replaceStreamData(std::make_shared<SpooledData>(spool, *at, encoded.jpeg.size()),
                                           QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    else
        candidate.stream.replaceStreamData(std::string(encoded.jpeg.begin(), encoded.jpeg.end()),
                                           QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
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
