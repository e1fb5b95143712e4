#pragma once

// The engine as the app has it, producer stamp included (every output pays
// for that small update there too), writing into one folder of the
// benchmark's: what the benchmark's programs share.

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"
#include "quillo/pdf/forms/PlatformResaver.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillo::bench {

inline pdf::PDFEngine makeBenchEngine(const std::filesystem::path& workspace)
{
    pdf::PDFEngine::setMetadataStamp([](const std::filesystem::path& file, const std::optional<std::string>& creator,
                                        const std::optional<std::string>& password, bool synced) {
        pdf::PDFMetadataWriter::stamp(file, creator, {&pdf::PlatformResaver::shared(), password, synced});
    });
    return pdf::PDFEngine([workspace](const std::string& name, const std::string& extension) {
        for (int n = 1;; ++n) {
            auto candidate = workspace / ((n == 1 ? name : name + " " + std::to_string(n)) + "." + extension);
            if (!std::filesystem::exists(candidate))
                return candidate;
        }
    });
}

// The page numbers the stamp comparison adds, on every page.
inline pdf::PageNumberConfig benchPageNumbers()
{
    return {"Page {n} of {total}", pdf::PageNumberPosition::bottomCenter, 12, false, graphics::Color::black(),
            std::nullopt, 20, 30, 1, pdf::PageScope::allPages()};
}

// The watermark the watermark comparison lays over every page.
inline pdf::WatermarkConfig benchWatermark()
{
    pdf::WatermarkConfig config;
    config.text = "CONFIDENTIAL";
    return config;
}

}  // namespace quillo::bench
