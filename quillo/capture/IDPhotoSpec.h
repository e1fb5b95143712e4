#pragma once

#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// One ID-photo size a user can choose: a millimetre label or a document's
// English name (also its identity), the printed size, and how much of the
// photo's height the head (crown to chin) takes.
struct IDPhotoSpec {
    enum class Family { common, visa, id };

    std::string name;
    graphics::Size sizeMM;
    double headHeightFraction = 0.7;
    Family family = Family::common;

    const std::string& id() const { return name; }
    // The localised document name; the millimetre labels are returned as they are.
    std::string displayName() const;
    // "35 × 45 mm", the sides rounded to whole millimetres; not localised.
    std::string sizeLabel() const;
    // "1.4 × 1.8 in"; not localised.
    std::string inchLabel() const;

    // The catalogue, in display order, and the editor's five quick choices.
    static std::span<const IDPhotoSpec> all();
    static std::span<const IDPhotoSpec> popular();

    friend bool operator==(const IDPhotoSpec&, const IDPhotoSpec&) = default;
};

inline constexpr std::array<IDPhotoSpec::Family, 3> kAllIDPhotoFamilies{
    IDPhotoSpec::Family::common, IDPhotoSpec::Family::visa, IDPhotoSpec::Family::id};

std::string_view rawValue(IDPhotoSpec::Family family);
// Exactly "common", "visa" or "id".
std::optional<IDPhotoSpec::Family> idPhotoFamilyFromRawValue(std::string_view raw);
std::string title(IDPhotoSpec::Family family);

// The user's own framing: a shift of the crop window (a fraction of its
// height; positive moves it down the source, so the head sits higher) and a
// factor on its height (above 1 shows more around the head; below 0.2 counts
// as 0.2).
struct IDPhotoAdjustment {
    double offsetY = 0;
    double scale = 1;

    static IDPhotoAdjustment identity() { return {}; }
    bool isIdentity() const { return offsetY == 0 && scale == 1; }
    friend bool operator==(const IDPhotoAdjustment&, const IDPhotoAdjustment&) = default;
};

enum class IDPhotoBackground { white, offWhite, cream, lightGray, gray, lightBlue, blue, red, keepOriginal };

inline constexpr std::array<IDPhotoBackground, 9> kAllIDPhotoBackgrounds{
    IDPhotoBackground::white,     IDPhotoBackground::offWhite, IDPhotoBackground::cream,
    IDPhotoBackground::lightGray, IDPhotoBackground::gray,     IDPhotoBackground::lightBlue,
    IDPhotoBackground::blue,      IDPhotoBackground::red,      IDPhotoBackground::keepOriginal};

struct RGB {
    double red = 0, green = 0, blue = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};

std::string_view rawValue(IDPhotoBackground background);
std::optional<IDPhotoBackground> idPhotoBackgroundFromRawValue(std::string_view raw);
// A plain English text, not looked up.
std::string_view title(IDPhotoBackground background);
// The fill colour; none for keepOriginal.
std::optional<RGB> rgb(IDPhotoBackground background);

// Where a head is in a source picture, in its pixels (top-left origin): the
// top of the head, the bottom of the chin and the face's horizontal centre.
struct HeadMeasurement {
    double crownY = 0;
    double chinY = 0;
    double centreX = 0;
    friend bool operator==(const HeadMeasurement&, const HeadMeasurement&) = default;
};

// One finished ID photo.
struct IDPhotoResult {
    std::vector<std::uint8_t> imageData;  // JPEG
    IDPhotoSpec spec;  // the size it was rendered for
    graphics::Size pixelSize;
    bool faceDetected = false;       // the crop was placed by a measured head
    bool backgroundReplaced = false;
};

// The crop window of an ID photo, in source pixels with a top-left origin.
namespace IDPhotoGeometry {

// The gap above the crown, as a fraction of the crop height.
inline constexpr double crownMargin = 0.07;

// The window that gives the head the format's share of the height, the crown
// `crownMargin` below the top, centred on the face; shrunk (keeping the
// format's aspect) and moved so that it stays inside the image.
graphics::Rect headCrop(const IDPhotoSpec& format, const HeadMeasurement& measurement, graphics::Size imageSize,
                        const IDPhotoAdjustment& adjustment);
// The largest window of the format's aspect, centred, when no head was found.
graphics::Rect centredCrop(const IDPhotoSpec& format, graphics::Size imageSize);

}  // namespace IDPhotoGeometry

}  // namespace quillo::capture

template <>
struct std::hash<quillo::capture::IDPhotoSpec> {
    std::size_t operator()(const quillo::capture::IDPhotoSpec& format) const noexcept;
};
