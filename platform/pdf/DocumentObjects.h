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

// qpdf's writer puts a /Size into the trailer it writes only where the
// trailer it read had one: a trailer that lost it (a damaged file, repaired on
// reading) gets one back, whose value the writer then sets to the real count.
void restoreTrailerSize(QPDF& qpdf);

// Throws as qpdf does when the file cannot be read or parsed; the trailer's
// /Size restored.
std::unique_ptr<QPDF> openQPDF(const std::shared_ptr<FileSource>& source, const std::string& password);
std::unique_ptr<QPDF> openQPDF(const std::filesystem::path& file, const std::string& password);

}  // namespace quillo::pdfdoc
