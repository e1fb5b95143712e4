#pragma once

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/foundation/Json.h"
#include "tests/support/TestHome.h"

#include <string>
#include <vector>

namespace quillo::storage::test {

// A library in the test's own home with an index and an engine over it, and
// documents of known text made by code.
class IndexTest : public quillo::test::HomeTest {
protected:
    IndexTest();

    // The record a listing would give for the file at the relative path.
    StoredDocument documentAt(const std::string& relativePath) const;

    // A PDF with a text layer, one page per text.
    StoredDocument textDocument(const std::string& relativePath, const std::vector<std::string>& pages) const;
    // A PDF of page pictures only, one page per line of text drawn on it
    // (an empty line gives a blank page).
    StoredDocument scannedDocument(const std::string& relativePath, const std::vector<std::string>& pages) const;
    // A text document locked with a user password.
    StoredDocument lockedDocument(const std::string& relativePath) const;

    // Writes the index file as given.
    void writeIndexFile(const foundation::Json& json) const;
    foundation::Json readIndexFile() const;
    // One entry of the index file, current for `document` unless changed.
    static foundation::Json entryFor(const StoredDocument& document, const std::vector<std::string>& pages,
                                     bool wasRecognised = false);

    FileStore store;
    pdf::PDFEngine engine;
    DocumentIndex index{store, engine};
};

}  // namespace quillo::storage::test
