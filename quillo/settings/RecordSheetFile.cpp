/*
 * Turns a record snapshot into a PDF on disk: it copies the figures the sheet needs, draws them on
 * a single page, finishes the file and then adds the metadata.
 */
#include "quillo/settings/RecordSheetFile.h"

#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/record/RecordSheet.h"
#include "quillo/storage/FileStore.h"

#include <system_error>

namespace quillo::settings {

std::filesystem::path writeRecordSheet(const record::RecordSnapshot& snapshot, const storage::FileStore& files,
                                       foundation::Date today)
{
    // Filled by position: the first two fields have the same type, so swapping them would still
    // compile.
    const record::sheet::Inputs inputs{snapshot.pagesOffPaper, snapshot.minutesSaved, snapshot.earned};
    const std::filesystem::path location = files.temporaryURL("My Quillo Record", "pdf");
    graphics::PDFContext pdf(location, record::sheet::kPageSize);
    if (!pdf.isValid())
        throw std::filesystem::filesystem_error("The record sheet could not be written", location,
                                                std::make_error_code(std::errc::io_error));
    record::sheet::drawRecordSheet(inputs, pdf.beginPage(record::sheet::kPageSize), record::sheet::kPageSize, today);
    // A failure can also show only at the end, so finish() is checked as well as isValid().
    if (!pdf.finish())
        throw std::filesystem::filesystem_error("The record sheet could not be written", location,
                                                std::make_error_code(std::errc::io_error));
    // Comes after finish() because it works on the file at `location`, not on the open context.
    pdf::PDFMetadataWriter::stamp(location, "Quillo");
    return location;
}

}  // namespace quillo::settings
