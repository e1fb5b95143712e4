#pragma once

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "tests/support/TestHome.h"

#include <filesystem>

namespace quillo::test {

// The file store's roots below a test's home: "Documents", "workspace",
// "Caches", "Support" and "Group".
quillo::storage::FileStore::Roots rootsBelow(const std::filesystem::path& home);

// A fixture for tests of what works on a library: a file store over the
// roots below the test's home, with its documents folder made, a PDF engine
// whose files go to its workspace, and a document store that counts pages
// with qpdf and keeps no edits. Binds the main executor to the test's thread.
class LibraryHomeTest : public HomeTest {
protected:
    LibraryHomeTest();

    quillo::storage::FileStore files_;
    quillo::storage::QpdfPageCounter pages_;
    quillo::storage::NoEditSidecars sidecars_;
    quillo::pdf::PDFEngine engine_;
    quillo::storage::DocumentStore store_;
};

}  // namespace quillo::test
