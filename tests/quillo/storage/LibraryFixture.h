#pragma once

#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "tests/quillo/storage/MinimalPdf.h"

#include "platform/concurrency/Spawn.h"

#include "tests/support/TestHome.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillo::storage::test {

// Writes `bytes` to `path`, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The real page counter, counting how often it opened each file: for its
// pages, and for the check every file passes on its way into the library
// (on its own or together with the count).
class CountingPageCounter final : public PageCounting {
public:
    std::optional<std::int64_t> pageCount(const std::filesystem::path& file) override;
    bool opensAsPDF(const std::filesystem::path& file) override;
    Facts facts(const std::filesystem::path& file) override;
    int opens(const std::filesystem::path& file) const;
    int totalOpens() const;
    int checks() const;

private:
    void counted(const std::filesystem::path& file);
    QpdfPageCounter m_real;
    int m_checks = 0;
    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, int> m_opens;
};

// Records what the store asked of the edit sidecars, and whether the
// document's file still existed at that moment.
class RecordingSidecars final : public EditSidecars {
public:
    explicit RecordingSidecars(std::filesystem::path documents) : m_documents(std::move(documents)) { }

    struct Discard {
        std::string relativePath;
        bool fileExisted = false;
    };
    struct Move {
        std::string from;
        std::string to;
    };

    concurrency::Task<void> discardEdits(StoredDocument document) override;
    concurrency::Task<void> moveEdits(StoredDocument from, StoredDocument to) override;

    std::vector<Discard> discards() const;
    std::vector<Move> moves() const;

private:
    std::filesystem::path m_documents;
    mutable std::mutex m_mutex;
    std::vector<Discard> m_discards;
    std::vector<Move> m_moves;
};

// Every test gets its own QUILLO_HOME with an empty library, a store over
// it with the real page counter, recording sidecars and a recording usage sink.
class LibraryTest : public quillo::test::HomeTest {
protected:
    LibraryTest();

    const std::filesystem::path& documents() const { return files.documentsURL(); }
    // Puts a PDF of `pages` pages at the relative path.
    std::filesystem::path addPdf(const std::string& relativePath, int pages = 1);
    // A PDF in the workspace, as an engine operation would leave it.
    std::filesystem::path workspacePdf(const std::string& name, int pages = 1);
    // The store's record of the document at the relative path (a failure
    // when there is none).
    StoredDocument recordOf(const std::string& relativePath);
    // Relative paths of every item below the home, for "nothing changed" checks.
    std::vector<std::string> snapshot() const;
    std::vector<record::RecordEvent> usageEvents();

    template <class T>
    T wait(concurrency::Task<T> task)
    {
        return concurrency::syncWait(std::move(task));
    }

    FileStore files;
    CountingPageCounter pages;
    RecordingSidecars sidecars;
    std::vector<record::RecordEvent> usage;
    DocumentStore store;
};

}  // namespace quillo::storage::test
