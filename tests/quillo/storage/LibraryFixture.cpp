#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/concurrency/Spawn.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace quillo::storage::test {

std::string minimalPdf(int pages)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");

    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::optional<std::int64_t> CountingPageCounter::pageCount(const std::filesystem::path& file)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_opens[file];
    }
    return m_real.pageCount(file);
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

LibraryTest::LibraryTest()
    : files(FileStore::fromEnvironment()),
      sidecars(files.documentsURL()),
      store(files, pages, sidecars, [this](const MadeDocumentUsage& event) { usage.push_back(event); })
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

std::vector<std::string> LibraryTest::snapshot() const
{
    std::vector<std::string> items;
    for (auto it = std::filesystem::recursive_directory_iterator(home());
         it != std::filesystem::recursive_directory_iterator(); ++it)
        items.push_back(std::filesystem::relative(it->path(), home()).generic_string());
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<MadeDocumentUsage> LibraryTest::usageEvents()
{
    concurrency::MainExecutor::shared().runUntilIdle();
    return usage;
}

}  // namespace quillo::storage::test
