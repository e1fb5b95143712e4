#pragma once

// For the document layer's own code: the object-side helpers that more than
// one of Document's topic files uses (Document.cpp, DocumentAnnotations.cpp,
// DocumentComposition.cpp, DocumentInvisibleText.cpp, DocumentPages.cpp,
// DocumentWrite.cpp). qpdf only; the renderer's side never needs them.

#include "platform/pdf/DocumentState.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillo::pdfdoc {

class FileSource;

// A number as PDF content writes it: fixed notation, no exponent, trailing
// zeros of the fraction left out, and no locale.
void appendNumber(std::string& out, double value);

QPDFObjectHandle rectArray(const Rect& r);

// Puts a page before `index`, or at the end when the index is outside the document.
void placePage(QPDFPageDocumentHelper& pages, const std::vector<QPDFObjectHandle>& all, QPDFPageObjectHelper page,
               int index);

// Throws as qpdf does when the file cannot be read or parsed.
std::unique_ptr<QPDF> openQPDF(const std::shared_ptr<FileSource>& source, const std::string& password);
std::unique_ptr<QPDF> openQPDF(const std::filesystem::path& file, const std::string& password);

}  // namespace quillo::pdfdoc
