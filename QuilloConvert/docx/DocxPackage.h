#pragma once

#include "QuilloConvert/docx/DocxBody.h"
#include "platform/foundation/Files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The word-processing package around a body: the parts every converted
// document shares, one relationship and one PNG part per picture, stored in a
// ZIP archive in a fixed order. The shared parts carry no date or
// per-document value, so they are byte-identical for equal picture counts.
namespace quillo::convert::DocxWriter {

// The archive of "[Content_Types].xml", "_rels/.rels",
// "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml",
// "docProps/core.xml", "docProps/app.xml", "word/document.xml" (the body
// as given) and "word/media/image1.png"... (each picture's bytes as given).
// Throws ZipFailure only past the archive's limits (65,535 entries, 4 GiB).
std::vector<std::uint8_t> package(std::string_view documentXML, std::span<const ImageRegions::Extracted> media);

// A body kept in unnamed files beside the package it becomes, as it is
// written, so that a conversion holds one page's part of it whatever the
// page count; its package is then written from them, the bytes package()
// makes of the same body.
class SpooledBody final : public BodyOut {
public:
    // Spooled in the folder of `location`, which the package will replace.
    // Absent when that folder's file system has no unnamed files.
    static std::unique_ptr<SpooledBody> beside(const std::filesystem::path& location);
    ~SpooledBody() override;

    // Each throws foundation::files::FileError(write) naming the location
    // when the spool cannot take the bytes (a full disk).
    void write(std::string_view xml) override;
    std::int64_t place(const ImageRegions::Extracted& picture) override;

    // The package written at the location in one atomic write, with the
    // given protection. Throws what a write of the location throws, and
    // ZipFailure past the archive's limits; nothing is left written in part.
    void writePackage(foundation::files::FileProtection protection) const;

private:
    struct State;
    explicit SpooledBody(std::unique_ptr<State> state);
    std::unique_ptr<State> m;
};

// The parts' texts, the XML declaration and one line feed first.
std::string contentTypesXML(bool hasPictures);  // the png default only with pictures
std::string documentRelationships(std::size_t imageCount);
const std::string& packageRelationshipsXML();
const std::string& stylesXML();
const std::string& settingsXML();
const std::string& corePropertiesXML();
const std::string& appPropertiesXML();

}  // namespace quillo::convert::DocxWriter
