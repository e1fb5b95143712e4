/*
 * Builds a library on disk for each test and records what the store does to it. Counters and
 * sidecars keep their tallies under a mutex and hand out copies or totals, so a test can read them
 * while other threads still work. PDFs are written straight to disk, past the store, and recordOf
 * then finds them through the store's own listing. Usage events collect in a vector that is read
 * after the main executor has run dry.
 */
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/concurrency/Spawn.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace quillo::storage::test {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void CountingPageCounter::counted(const std::filesystem::path& file)
{
    std::lock_guard lock(m_mutex);
    ++m_opens[file];
}

std::optional<std::int64_t> CountingPageCounter::pageCount(const std::filesystem::path& file)
{
    counted(file);
    return m_real.pageCount(file);
}

bool CountingPageCounter::opensAsPDF(const std::filesystem::path& file)
{
    {
        // The inner braces free the mutex before the PDF is read, so the lock covers just the
        // tally.
        std::lock_guard lock(m_mutex);
        ++m_checks;
    }
    return m_real.opensAsPDF(file);
}

PageCounting::Facts CountingPageCounter::facts(const std::filesystem::path& file)
{
    {
        // This lock must end before counted() takes the same mutex, since std::mutex can't be
        // locked twice by one thread. One call here adds both a check and an open.
        std::lock_guard lock(m_mutex);
        ++m_checks;
    }
    counted(file);
    return m_real.facts(file);
}

int CountingPageCounter::checks() const
{
    std::lock_guard lock(m_mutex);
    return m_checks;
}

int CountingPageCounter::opens(const std::filesystem::path& file) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_opens.find(file);
    return found == m_opens.end() ? 0 : found->second;
}

int CountingPageCounter::totalOpens() const
{
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [file, count] : m_opens)
        total += count;
    return total;
}

concurrency::Task<void> RecordingSidecars::discardEdits(StoredDocument document)
{
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(m_documents / document.relativePath));
    std::lock_guard lock(m_mutex);
    m_discards.push_back(Discard{document.relativePath, existed});
    co_return;
}

concurrency::Task<void> RecordingSidecars::moveEdits(StoredDocument from, StoredDocument to)
{
    std::lock_guard lock(m_mutex);
    m_moves.push_back(Move{from.relativePath, to.relativePath});
    co_return;
}

std::vector<RecordingSidecars::Discard> RecordingSidecars::discards() const
{
    std::lock_guard lock(m_mutex);
    return m_discards;
}

std::vector<RecordingSidecars::Move> RecordingSidecars::moves() const
{
    std::lock_guard lock(m_mutex);
    return m_moves;
}

// Members are built in declaration order: `files` first, as `sidecars` needs its documents path,
// and `usage` before `store`, whose callback appends to it.
LibraryTest::LibraryTest()
    : files(FileStore::fromEnvironment()),
      sidecars(files.documentsURL()),
      store(files, pages, sidecars, [this](const record::RecordEvent& event) { usage.push_back(event); })
{
    std::filesystem::create_directories(files.documentsURL());
}

std::filesystem::path LibraryTest::addPdf(const std::string& relativePath, int pageCount)
{
    const auto path = documents() / relativePath;
    writeFile(path, minimalPdf(pageCount));
    return path;
}

std::filesystem::path LibraryTest::workspacePdf(const std::string& name, int pageCount)
{
    const auto path = files.preparedWorkspace() / name;
    writeFile(path, minimalPdf(pageCount));
    return path;
}

StoredDocument LibraryTest::recordOf(const std::string& relativePath)
{
    for (const auto& document : wait(store.documents("")))
        if (document.relativePath == relativePath)
            return document;
    // ADD_FAILURE marks the test failed but lets it run on, so the caller gets an empty record.
    ADD_FAILURE() << "no document " << relativePath;
    return {};
}

std::vector<std::string> LibraryTest::snapshot() const
{
    std::vector<std::string> items;
    for (auto it = std::filesystem::recursive_directory_iterator(home());
         it != std::filesystem::recursive_directory_iterator(); ++it)
        items.push_back(std::filesystem::relative(it->path(), home()).generic_string());
    // Directory iteration has no fixed order, so two snapshots compare equal only once sorted.
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<record::RecordEvent> LibraryTest::usageEvents()
{
    // Runs the work queued on the main executor first, so events still waiting there reach `usage`
    // before the copy.
    concurrency::MainExecutor::shared().runUntilIdle();
    return usage;
}

}  // namespace quillo::storage::test
