#pragma once

#include "QuilloConvert/docx/DocxBody.h"

#include <cstddef>
#include <cstdint>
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

// The parts' texts, the XML declaration and one line feed first.
std::string contentTypesXML(bool hasPictures);  // the png default only with pictures
std::string documentRelationships(std::size_t imageCount);
const std::string& packageRelationshipsXML();
const std::string& stylesXML();
const std::string& settingsXML();
const std::string& corePropertiesXML();
const std::string& appPropertiesXML();

}  // namespace quillo::convert::DocxWriter
