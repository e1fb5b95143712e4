#include "platform/pdf/Document.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/ImageRecompression.h"
#include "platform/pdf/PDFOutput.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Writing: the document (its pictures re-encoded in a copy when asked, its
// protection kept, changed or cleared) written beside the file and moved in.

namespace quillo::pdfdoc {

bool Document::write(const std::filesystem::path& file, const WriteOptions& options) const
{
    if (!m_state->qpdf)
        return false;
    // Written beside the destination, checked and moved into place: the
    // destination may be the very file qpdf is still reading pages from, and
    // a failed write must leave whatever was there.
    try {
        // Pictures are re-encoded in a copy, so that the document (and
        // whatever renders from it) keeps its own: the file opened once more
        // when the document is as it was read, else a copy made through
        // memory.
        std::shared_ptr<Buffer> copyBytes;  // read by the copy until it is written
        std::unique_ptr<QPDF> recompressed;
        if (options.images) {
            if (!m_state->modified && !m_state->file.empty()) {
                recompressed = openQPDF(m_state->file, m_state->password);
            } else {
                QPDFWriter copier(*m_state->qpdf);
                copier.setOutputMemory();
                copier.setPreserveEncryption(false);
                copier.write();
                copyBytes = copier.getBufferSharedPointer();
                recompressed = std::make_unique<QPDF>();
                recompressed->setSuppressWarnings(true);
                recompressed->processMemoryFile("recompressed", reinterpret_cast<const char*>(copyBytes->getBuffer()),
                                                copyBytes->getSize());
            }
            // The re-encoding reads each page's own media box.
            recompressed->pushInheritedAttributesToPage();
            recompressImages(*recompressed, *options.images, file.parent_path());
        }
        QPDF& written = recompressed ? *recompressed : *m_state->qpdf;
        PDFOutput output(file, options.defersSync ? foundation::files::Durability::deferred
                                                  : foundation::files::Durability::synced);
        QPDFWriter writer(written);
        writer.setOutputPipeline(&output);
        writer.setPreserveEncryption(false);
        if (recompressed) {
            writer.setCompressStreams(true);
            writer.setObjectStreamMode(qpdf_o_generate);
        }
        // The protection a copy carries over is the source's encryption
        // dictionary and file key, as the source was opened: no password is
        // needed for it, and the owner's restrictions stay as they were.
        QPDF* protection = options.protectionOf ? options.protectionOf->m_state->qpdf.get() : m_state->qpdf.get();
        if (options.clear || options.setsPassword() || !protection || !protection->isEncrypted())
            protection = nullptr;
        if (protection)
            writer.copyEncryptionParameters(*protection);
        if (options.setsPassword()) {
            const std::string user = options.userPassword.value_or("");
            const std::string owner = options.ownerPassword.value_or(user);
            const std::uint32_t bits = options.accessPermissions.value_or(access::all);
            const qpdf_r3_print_e print = (bits & access::highQualityPrinting) ? qpdf_r3p_full
                : (bits & access::lowQualityPrinting)                          ? qpdf_r3p_low
                                                                                : qpdf_r3p_none;
            writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), (bits & access::contentAccessibility) != 0,
                                             (bits & access::contentCopying) != 0, (bits & access::documentAssembly) != 0,
                                             (bits & access::commenting) != 0, (bits & access::formFieldEntry) != 0,
                                             (bits & access::documentChanges) != 0, print, true);
        }
        writer.write();
        output.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillo::pdfdoc
