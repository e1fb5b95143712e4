/*
 * Makes PDFs of known text inside the test's own library and hands back records that describe
 * them. The text, scanned and locked makers each create the folder, write the file and end in
 * documentAt, which reads size and time from disk, so a record matches its file at that moment.
 * Such a record can be turned into index JSON, and the index file is written and read at the path
 * the index itself reports.
 */
#include "tests/quillo/storage/IndexFixture.h"

#include "platform/foundation/Files.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/platform/vision/fixtures/TextImages.h"

#include <stdexcept>

namespace quillo::storage::test {

namespace files = foundation::files;
using foundation::Json;

IndexTest::IndexTest()
    : store(FileStore::fromEnvironment()),
      engine([this](const std::string& name, const std::string& extension) {
          // Reads `store` at call time through `this`, which works because `store` is declared
          // before `engine` and so is built first and destroyed later.
          return store.temporaryURL(name, extension);
      })
{
    FileStore::ensureDirectory(store.documentsURL());
}

StoredDocument IndexTest::documentAt(const std::string& relativePath) const
{
    const Path location = store.documentsURL() / relativePath;
    const auto info = files::info(location);
    if (!info)
        throw std::runtime_error("fixture: no file at " + location.string());
    // The page count stays 0 whatever the file holds, and "Work/a.pdf" gets the name "a".
    return {relativePath, location.stem().string(), 0, static_cast<std::int64_t>(info->size), info->modified};
}

StoredDocument IndexTest::textDocument(const std::string& relativePath, const std::vector<std::string>& pages) const
{
    const Path location = store.documentsURL() / relativePath;
    FileStore::ensureDirectory(location.parent_path());
    quillo::test::pdf::writeTextPDF(location, pages);
    return documentAt(relativePath);
}

StoredDocument IndexTest::scannedDocument(const std::string& relativePath,
                                          const std::vector<std::string>& pages) const
{
    namespace vision = quillo::test::vision;
    const Path location = store.documentsURL() / relativePath;
    FileStore::ensureDirectory(location.parent_path());
    std::vector<vision::ScanPage> scans;
    for (const auto& text : pages) {
        std::vector<vision::TextLine> lines;
        // An empty text adds no line, but its page is still pushed below: {"a", ""} gives two
        // pages, the second blank.
        if (!text.empty())
            lines.push_back({text, {80, 200}});
        scans.push_back({vision::textImage(1000, 500, lines, vision::kLatinFamily, 64), {360, 180}, 0});
    }
    vision::writeScanPDF(location, scans);
    return documentAt(relativePath);
}

StoredDocument IndexTest::lockedDocument(const std::string& relativePath) const
{
    const Path plain = home() / "plain.pdf";
    quillo::test::pdf::writeTextPDF(plain, std::vector<std::string>{"Confidential salary review for everyone"});
    const Path location = store.documentsURL() / relativePath;
    FileStore::ensureDirectory(location.parent_path());
    quillo::test::pdf::writeEncryptedCopy(plain, location, "secret", "owner");
    return documentAt(relativePath);
}

void IndexTest::writeIndexFile(const Json& json) const
{
    // The constructor makes only the documents folder, so the caches folder has to be created
    // before the write.
    FileStore::ensureDirectory(store.cachesURL());
    files::writeFileAtomically(index.fileURL(), foundation::encodeJson(json));
}

Json IndexTest::readIndexFile() const { return foundation::parseJson(files::readFile(index.fileURL())); }

Json IndexTest::entryFor(const StoredDocument& document, const std::vector<std::string>& pages, bool wasRecognised)
{
    return Json{{"pages", pages},
                {"byteCount", document.byteCount},
                {"modified", foundation::encodeDate(document.modified)},
                {"wasRecognised", wasRecognised}};
}

}  // namespace quillo::storage::test
