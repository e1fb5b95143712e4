/*
 * Holds the fixed tables of ID-photo sizes, localisation keys and background colours, and works
 * out where to crop a source picture for a size. Labels, raw values and titles are read from these
 * tables or from switches, and the reverse lookups search through the forward ones. The crop
 * functions are pure arithmetic: headCrop() places the window by a measured head, and
 * centredCrop() needs only the image size. A hash over the format's fields closes the file.
 */
#include "quillo/capture/IDPhotoSpec.h"

#include "platform/foundation/Localized.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace quillo::capture {

namespace {

using F = IDPhotoSpec::Family;

// Each row gives the name, the size in millimetres, the head's share of the height and the family.
// Order matters, because kPopular picks rows by index, and names must stay unique since they serve
// as identity.
const IDPhotoSpec kCatalogue[] = {
    {"25 \u00D7 35 mm", {25, 35}, 0.7, F::common},
    {"35 \u00D7 45 mm", {35, 45}, 0.7, F::common},
    {"35 \u00D7 49 mm", {35, 49}, 0.7, F::common},
    {"30 \u00D7 40 mm", {30, 40}, 0.7, F::common},
    {"33 \u00D7 48 mm", {33, 48}, 0.7, F::common},
    {"40 \u00D7 50 mm", {40, 50}, 0.68, F::common},
    {"40 \u00D7 60 mm", {40, 60}, 0.66, F::common},
    {"50 \u00D7 70 mm", {50, 70}, 0.66, F::common},
    {"35 \u00D7 35 mm", {35, 35}, 0.62, F::common},
    {"38 \u00D7 38 mm", {38, 38}, 0.62, F::common},
    {"US Passport", {50.8, 50.8}, 0.6, F::visa},
    {"US Visa", {50.8, 50.8}, 0.6, F::visa},
    {"Schengen Visa", {35, 45}, 0.72, F::visa},
    {"UK Passport", {35, 45}, 0.7, F::visa},
    {"Canada Visa", {50, 70}, 0.45, F::visa},
    {"India Visa", {51, 51}, 0.65, F::visa},
    {"China Visa", {33, 48}, 0.7, F::visa},
    {"Indonesia Visa", {35, 45}, 0.7, F::visa},
    {"Japan Visa", {45, 45}, 0.65, F::visa},
    {"Australia Visa", {35, 45}, 0.7, F::visa},
    {"UAE ID", {35, 45}, 0.7, F::id},
    {"Saudi ID", {40, 60}, 0.66, F::id},
    {"Driving Licence", {35, 45}, 0.7, F::id},
    {"Student Card", {25, 35}, 0.7, F::id},
    {"Work Permit", {30, 40}, 0.7, F::id},
};

// Copies of the rows for 25 × 35, 35 × 45, US Passport, Schengen Visa and 40 × 60. Inserting or
// moving a catalogue row means adjusting these indices, and the array must stay below kCatalogue
// so that it is initialised after it.
const IDPhotoSpec kPopular[] = {kCatalogue[0], kCatalogue[1], kCatalogue[10], kCatalogue[12], kCatalogue[6]};

struct NameKey {
    std::string_view name;
    std::string_view key;
};

// The names must equal the catalogue's to the letter; a renamed format without its row here would
// no longer be localised.
constexpr NameKey kNameKeys[] = {
    {"US Passport", "idPhoto.name.usPassport"},       {"US Visa", "idPhoto.name.usVisa"},
    {"Schengen Visa", "idPhoto.name.schengenVisa"},   {"UK Passport", "idPhoto.name.ukPassport"},
    {"Canada Visa", "idPhoto.name.canadaVisa"},       {"India Visa", "idPhoto.name.indiaVisa"},
    {"China Visa", "idPhoto.name.chinaVisa"},         {"Indonesia Visa", "idPhoto.name.indonesiaVisa"},
    {"Japan Visa", "idPhoto.name.japanVisa"},         {"Australia Visa", "idPhoto.name.australiaVisa"},
    {"UAE ID", "idPhoto.name.uaeId"},                 {"Saudi ID", "idPhoto.name.saudiId"},
    {"Driving Licence", "idPhoto.name.drivingLicence"}, {"Student Card", "idPhoto.name.studentCard"},
    {"Work Permit", "idPhoto.name.workPermit"},
};

struct BackgroundRow {
    std::string_view raw;
    std::string_view title;
    std::optional<RGB> colour;
};

// Rows follow the order of IDPhotoBackground, because row() uses the enumerator's value as the
// index. A new background needs its row at the same position.
const BackgroundRow kBackgrounds[] = {
    {"white", "White", RGB{1.0, 1.0, 1.0}},
    {"offWhite", "Off White", RGB{0.96, 0.96, 0.96}},
    {"cream", "Cream", RGB{0.98, 0.96, 0.90}},
    {"lightGray", "Light Grey", RGB{0.85, 0.85, 0.85}},
    {"gray", "Grey", RGB{0.70, 0.70, 0.70}},
    {"lightBlue", "Light Blue", RGB{0.80, 0.87, 0.94}},
    {"blue", "Blue", RGB{0.60, 0.73, 0.89}},
    {"red", "Red", RGB{0.86, 0.30, 0.28}},
    {"keepOriginal", "Keep Original", std::nullopt},
};

const BackgroundRow& row(IDPhotoBackground background) { return kBackgrounds[static_cast<int>(background)]; }

}  // namespace

std::string IDPhotoSpec::displayName() const
{
    for (const NameKey& entry : kNameKeys)
        if (entry.name == name)
            return foundation::localized(entry.key, name);
    return name;
}

std::string IDPhotoSpec::sizeLabel() const
{
    // Rounding shows in the 50.8 mm formats, which read "51 × 51 mm".
    return std::to_string(std::lround(sizeMM.width)) + " \u00D7 " + std::to_string(std::lround(sizeMM.height)) +
           " mm";
}

std::string IDPhotoSpec::inchLabel() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f \u00D7 %.1f in", sizeMM.width / 25.4, sizeMM.height / 25.4);
    return text;
}

std::span<const IDPhotoSpec> IDPhotoSpec::all() { return kCatalogue; }
std::span<const IDPhotoSpec> IDPhotoSpec::popular() { return kPopular; }

std::string_view rawValue(IDPhotoSpec::Family family)
{
    switch (family) {
    case F::common: return "common";
    case F::visa: return "visa";
    case F::id: return "id";
    }
    return "common";
}

std::optional<IDPhotoSpec::Family> idPhotoFamilyFromRawValue(std::string_view raw)
{
    // Searching through rawValue() keeps both directions in step; the match is case-sensitive, and
    // an unknown text gives no family.
    for (const F family : kAllIDPhotoFamilies)
        if (rawValue(family) == raw)
            return family;
    return std::nullopt;
}

std::string title(IDPhotoSpec::Family family)
{
    switch (family) {
    case F::common: return foundation::localized("idPhoto.family.common", "Common");
    case F::visa: return foundation::localized("idPhoto.family.visa", "Visa");
    case F::id: return foundation::localized("idPhoto.family.id", "ID");
    }
    return {};
}

std::string_view rawValue(IDPhotoBackground background) { return row(background).raw; }

std::optional<IDPhotoBackground> idPhotoBackgroundFromRawValue(std::string_view raw)
{
    for (const IDPhotoBackground background : kAllIDPhotoBackgrounds)
        if (rawValue(background) == raw)
            return background;
    return std::nullopt;
}

std::string_view title(IDPhotoBackground background) { return row(background).title; }
std::optional<RGB> rgb(IDPhotoBackground background) { return row(background).colour; }

namespace IDPhotoGeometry {

graphics::Rect headCrop(const IDPhotoSpec& format, const HeadMeasurement& m, graphics::Size imageSize,
                        const IDPhotoAdjustment& adjustment)
{
    const double W = imageSize.width, H = imageSize.height;
    const double aspect = format.sizeMM.width / std::max(format.sizeMM.height, 1.0);
    // The crop height at which the head fills its share: a crown at 400 and a chin at 1100 with a
    // share of 0.7 give 1000. The floors keep a zero or reversed head measurement, or a zero
    // share, from producing a zero, negative or infinite height.
    const double base = std::max(m.chinY - m.crownY, 1.0) / std::max(format.headHeightFraction, 0.1);
    double ch = base * std::max(adjustment.scale, 0.2);
    double cw = ch * aspect;
    // Both sides shrink by the larger excess, which keeps the aspect. At 35 × 45, a height of 1000
    // needs a width of 778; in an image 700 wide and 1200 high k is 1.11 and the window becomes
    // 700 × 900. The head then takes more than its share.
    const double k = std::max(cw / W, ch / H);
    if (k > 1) {
        cw /= k;
        ch /= k;
    }
    const double x = std::min(std::max(W - cw, 0.0), std::max(m.centreX - cw / 2, 0.0));
    // Margin and offset are fractions of the height after shrinking. Continuing the example, 400 -
    // 0.07 × 900 is 337, but a 900 high window in a 1200 high image can start no lower than 300,
    // so y is 300.
    const double y =
        std::min(std::max(H - ch, 0.0), std::max(m.crownY - crownMargin * ch + adjustment.offsetY * ch, 0.0));
    return {x, y, cw, ch};
}

graphics::Rect centredCrop(const IDPhotoSpec& format, graphics::Size imageSize)
{
    const double W = imageSize.width, H = imageSize.height;
    const double aspect = format.sizeMM.width / std::max(format.sizeMM.height, 1.0);
    double w = W, h = W / aspect;
    // Starts from the full width and switches to the full height when that would be too tall. A
    // 3000 × 4000 image at 35 × 45 keeps its width, with a height of 3857 and about 71 pixels cut
    // off above and below.
    if (H < W / aspect) {
        w = H * aspect;
        h = H;
    }
    return {(W - w) / 2, (H - h) / 2, w, h};
}

}  // namespace IDPhotoGeometry

}  // namespace quillo::capture

// Covers the name, both sides, the head share and the family, so formats that compare equal hash
// alike. The mixing depends on order, so exchanging width and height normally changes the result.
std::size_t std::hash<quillo::capture::IDPhotoSpec>::operator()(const quillo::capture::IDPhotoSpec& format) const noexcept
{
    std::size_t h = std::hash<std::string>()(format.name);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<double>()(format.sizeMM.width));
    mix(std::hash<double>()(format.sizeMM.height));
    mix(std::hash<double>()(format.headHeightFraction));
    mix(static_cast<std::size_t>(format.family));
    return h;
}
