#pragma once

#include "quillo/pdf/forms/FormDocumentSource.h"
#include "quillo/pdf/forms/PDFFormField.h"

#include <vector>

namespace quillo::pdfdoc {
class Document;
}

// Lists the form fields of an opened document, one per widget annotation, in
// page order and reading order within a page, and guesses a label from the
// page text beside a widget that carries no description. Reads only; never
// fails: what cannot be read falls back to empty values.
namespace quillo::pdf::PDFFormReader {

std::vector<PDFFormField> fields(const FormDocumentSource& document);
std::vector<PDFFormField> fields(const pdfdoc::Document& document);

// True at the first widget annotation of any size.
bool hasFields(const FormDocumentSource& document);
bool hasFields(const pdfdoc::Document& document);

// The cleaned text of a label probe: leader runs and line breaks become
// spaces, edge punctuation goes, and a long text keeps its last seven words.
std::string cleanedLabel(std::string_view text);

}  // namespace quillo::pdf::PDFFormReader
