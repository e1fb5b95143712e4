#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::test::docx {

std::size_t occurrences(const std::string& text, const std::string& needle);

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// How far a check reads into an archive.
enum class Reading {
    archive,   // the ZIP structure and every entry's bytes
    parts,     // and every .xml and .rels part as XML
    document,  // and the whole as a word-processing document
};

// Reads a written archive back with outside tools and records a failure for
// anything they reject: `unzip -t`; `zipinfo -v` (every entry stored,
// version 20 to make and to extract); the system Python's zipfile (every
// entry read, its CRC recomputed); then `xmllint --noout` on every .xml and
// .rels part, and python-docx opening it. Returns the entry names in
// archive order.
std::vector<std::string> checkArchive(const std::filesystem::path& file, Reading reading);

// One entry's bytes as the system's unzip gives them.
std::string entryText(const std::filesystem::path& file, const std::string& name);

}  // namespace quillo::test::docx
