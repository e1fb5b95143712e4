#include "platform/pdf/PageCount.h"

#include "platform/pdf/FileSource.h"
#include "platform/pdf/PageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

namespace quillo::pdfdoc {

PageCount countPages(const std::filesystem::path& file)
{
    try {
        QPDF document;
        // A damaged file is still counted; its warnings say nothing a caller could act on.
        document.setSuppressWarnings(true);
        // Read through a block of our own: qpdf's own file source asks the
        // system at every seek, one for each line of a cross-reference table.
        const auto source = FileSource::open(file);
        if (!source)
            return {};
        document.processInputSource(source);
        // The root's count where the tree holds together, else the walk's.
        if (const auto counted = countedPages(document))
            return {*counted, false};
        if (pageTreeLoops(document))
            return {};
        return {static_cast<std::int64_t>(QPDFPageDocumentHelper(document).getAllPages().size()), false};
    } catch (const QPDFExc& error) {
        return {std::nullopt, error.getErrorCode() == qpdf_e_password};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace quillo::pdfdoc
