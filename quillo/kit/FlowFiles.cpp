/*
 * Moves files between the workspace, the PDF engine and the library for the flows. Picked pictures
 * are copied, made into one PDF and then imported; a tool's finished file is imported first and
 * then moved if its source is protected. The coroutines hold the store and the engine by reference
 * across suspensions, so both must outlive the task, while paths, names and records are taken by
 * value.
 */
#include "quillo/kit/FlowFiles.h"

#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Localized.h"

#include <QUuid>

#include <algorithm>
#include <cctype>
#include <exception>

#include <QUrl>

namespace quillo::kit {

namespace {

// Copies a picked image into a fresh workspace file, keeping its type.
std::filesystem::path copyIntoWorkspace(const storage::DocumentStore& store, const std::filesystem::path& image)
{
    std::string extension = image.extension().string();
    // extension() includes the leading dot, which is dropped to match the "jpg" fallback: ".PNG"
    // ends up as "png".
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The random name keeps two pictures with equal file names apart; copy_file() without options
    // throws when its target exists.
    const auto target = store.store().temporaryURL(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                                                   extension.empty() ? "jpg" : extension);
    std::filesystem::copy_file(image, target);
    return target;
}

}  // namespace

std::filesystem::path documentFile(const storage::DocumentStore& store, const storage::StoredDocument& document)
{
    return store.store().documentsURL() / document.relativePath;
}

concurrency::Task<std::vector<graphics::Size>> pageSizes(pdf::PDFEngine& engine, std::filesystem::path file)
{
    // Has to come before the read, as it is what takes the coroutine to the engine's executor.
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pageSizes(file, std::nullopt);
}

concurrency::Task<storage::StoredDocument> importResult(storage::DocumentStore& store, std::filesystem::path file,
                                                        std::string name, storage::StoredDocument source,
                                                        std::vector<storage::StoredDocument> lockedDocuments)
{
    auto imported = co_await store.importFile(file, name, true);
    const bool fromLockedFolder =
        source.isInVault()
        || std::any_of(lockedDocuments.begin(), lockedDocuments.end(),
                       [&](const storage::StoredDocument& d) { return d.relativePath == source.relativePath; });
    if (!fromLockedFolder)
        co_return imported;
    // co_await is not allowed inside a catch handler, so the error is kept, the import is deleted
    // after the handler and the error is thrown on. A successful move returns from the try block
    // and never gets past it.
    std::exception_ptr failure;
    try {
        co_return co_await store.move(imported, source.folderPath());
    } catch (...) {
        failure = std::current_exception();
    }
    co_await store.deleteDocument(imported);
    std::rethrow_exception(failure);
}

concurrency::Task<std::optional<storage::StoredDocument>> photosDocument(storage::DocumentStore& store,
                                                                         pdf::PDFEngine& engine,
                                                                         std::vector<std::filesystem::path> images)
{
    // Cut before any picture is looked at: with 14 picked and the second one gone, 11 are copied
    // and the 13th does not take its place.
    if (images.size() > kMaxPhotos)
        images.resize(kMaxPhotos);
    // Named by how many were picked, not by how many could be read.
    const std::string name = images.size() == 1 ? foundation::localized("flow.common.photoName.single", "Image")
                                                : foundation::localized("flow.common.photoName.plural", "Images");
    std::vector<std::filesystem::path> copies;
    for (const auto& image : images) {
        if (!std::filesystem::is_regular_file(image))
            continue;  // an item that cannot be loaded is skipped
        copies.push_back(copyIntoWorkspace(store, image));
    }
    // Also covers an empty pick, which skips the loop, so the engine is not asked for a PDF
    // without pages.
    if (copies.empty())
        co_return std::nullopt;
    pdf::ImageToPDFConfig config;
    config.sizing = pdf::PDFPageSizing::fitImage();
    config.marginFraction = 0;
    config.imageQuality = 0.85;
    const auto pdfFile = co_await engine.makePDF(copies, config, name);
    // Reached once the PDF is made, so an error from makePDF() leaves the library without a new
    // document.
    co_return co_await store.importFile(pdfFile, name, true);
}

}  // namespace quillo::kit
