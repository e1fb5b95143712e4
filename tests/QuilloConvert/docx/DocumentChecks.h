#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillo::test::docx {

// What a validating reader would reject in the text of "word/document.xml",
// one message per fault; empty when there is none:
// - text that is not well-formed XML;
// - a child element out of its parent's sequence, or one the sequence does
//   not have, for the parents of the table in DocumentChecks.cpp (the
//   ECMA-376 sequences of paragraphs, runs, tables, sections, anchors,
//   shapes and pictures);
// - a table cell without a paragraph, or whose last block is not one;
// - two `wp:docPr` (or two `pic:cNvPr`) with the same id, or an id that is
//   not a positive integer.
std::vector<std::string> documentFaults(std::string_view documentXML);

// A whole document around body XML: the document element with the prefixes
// both engines declare, the body, an A4 section.
std::string documentAround(std::string_view body);

}  // namespace quillo::test::docx
