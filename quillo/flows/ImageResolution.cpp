/*
 * Gives each image resolution its raw name, pixel density and localized texts. The raw name is the
 * key for turning stored or passed text back into a value, while dpi supplies the number for both
 * the label and callers that compute pixel sizes.
 */
#include "quillo/flows/ImageResolution.h"

#include "platform/foundation/Localized.h"

namespace quillo::flows {

// The switches have no default case, so a compiler can warn when a new enumerator is left out. The
// return after each switch covers values outside the enumeration.
std::string_view rawValue(ImageResolution resolution)
{
    switch (resolution) {
    case ImageResolution::screen: return "screen";
    case ImageResolution::good: return "good";
    case ImageResolution::print: return "print";
    }
    return {};
}

// Searches through rawValue itself, so the two directions cannot drift apart; matching is exact,
// and "Print" finds nothing.
std::optional<ImageResolution> imageResolutionFromRawValue(std::string_view raw)
{
    for (const auto resolution : kAllImageResolutions)
        if (rawValue(resolution) == raw)
            return resolution;
    return std::nullopt;
}

int dpi(ImageResolution resolution)
{
    switch (resolution) {
    case ImageResolution::screen: return 96;
    case ImageResolution::good: return 150;
    case ImageResolution::print: return 300;
    }
    // Falls back to the density of good rather than zero, which would collapse any size scaled by
    // it.
    return 150;
}

std::string title(ImageResolution resolution)
{
    switch (resolution) {
    case ImageResolution::screen: return foundation::localized("flow.export.resolution.screen.title", "Screen");
    case ImageResolution::good: return foundation::localized("flow.export.resolution.good.title", "Good");
    case ImageResolution::print: return foundation::localized("flow.export.resolution.print.title", "Print");
    }
    return {};
}

std::string detail(ImageResolution resolution)
{
    switch (resolution) {
    case ImageResolution::screen:
        return foundation::localized("flow.export.resolution.screen.detail", "Small files, fine on a phone");
    case ImageResolution::good:
        return foundation::localized("flow.export.resolution.good.detail", "Sharp enough to email or post");
    case ImageResolution::print:
        return foundation::localized("flow.export.resolution.print.detail", "Full detail, large files");
    }
    return {};
}

std::string dpiLabel(ImageResolution resolution)
{
    return foundation::localizedFormat("flow.export.dpiLabel", "%lld dpi", static_cast<long long>(dpi(resolution)));
}

}  // namespace quillo::flows
