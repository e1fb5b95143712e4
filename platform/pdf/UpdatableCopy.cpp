/*
 * Rewrites a PDF through qpdf so that later changes can be appended to it. The input is parsed,
 * its trailer size restored, the encryption settled, and the writer's bytes then go into a
 * PDFOutput, which is committed only once writing has finished. Failures travel as exceptions and
 * are sorted at the end.
 */
#include "platform/pdf/UpdatableCopy.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/FileSource.h"
#include "platform/pdf/PDFOutput.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <system_error>

namespace quillo::pdfdoc {

namespace {

std::shared_ptr<FileSource> opened(const std::filesystem::path& file)
{
    auto source = FileSource::open(file);
    // Turns a null source into an exception, so the caller's general handler answers it with
    // false.
    if (!source)
        QUtil::throw_system_error("open " + file.string());
    return source;
}

}  // namespace

bool writeUpdatableCopy(const std::filesystem::path& input, const std::filesystem::path& output,
                        const std::optional<std::string>& password,
                        const std::optional<std::filesystem::path>& protectionOf)
{
    try {
        const std::string key = password.value_or("");
        QPDF source;
        source.setSuppressWarnings(true);
        source.processInputSource(opened(input), key.c_str());
        restoreTrailerSize(source);
        // Opened only for its encryption; the writer reads it while writing.
        QPDF protection;
        protection.setSuppressWarnings(true);
        if (protectionOf)
            protection.processInputSource(opened(*protectionOf), key.c_str());

        PDFOutput out(output);
        QPDFWriter writer(source);
        writer.setOutputPipeline(&out);
        // Object streams need a cross-reference stream; without them qpdf can write a classic
        // table.
        writer.setObjectStreamMode(qpdf_o_disable);
        // qpdf keeps the input's own encryption by default, so the open case must switch that off
        // explicitly.
        if (protectionOf && protection.isEncrypted())
            writer.copyEncryptionParameters(protection);
        else
            writer.setPreserveEncryption(false);
        writer.write();
        out.commit();
        return true;
    } catch (const foundation::files::FileError&) {
        // Handlers are tried in order, so this one stays ahead of the general one.
        throw;  // the disk's reason, for the caller to tell
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillo::pdfdoc
