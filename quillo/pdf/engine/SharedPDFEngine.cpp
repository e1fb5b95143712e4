#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/record/RecordEvent.h"

#include "quillo/pdf/forms/PlatformResaver.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/storage/FileStore.h"

namespace quillo::pdf {

PDFEngine& PDFEngine::shared()
{
    static const std::unique_ptr<PDFEngine> engine = makeSharedPDFEngine();
    return *engine;
}

std::unique_ptr<PDFEngine> makeSharedPDFEngine()
{
    // Every output of the app carries the app's producer stamp; the
    // platform re-saver lets it reach files with cross-reference streams and
    // encrypted files too.
    PDFEngine::setMetadataStamp([](const std::filesystem::path& file, const std::optional<std::string>& creator,
                                   const std::optional<std::string>& password, bool synced) {
        PDFMetadataWriter::stamp(file, creator, {&PlatformResaver::shared(), password, synced});
    });
    return std::make_unique<PDFEngine>(
        [](const std::string& name, const std::string& extension) {
            return storage::FileStore::shared().temporaryURL(name, extension);
        },
        [](const record::RecordEvent& event) { record::AchievementStore::post(event); });
}

}  // namespace quillo::pdf
