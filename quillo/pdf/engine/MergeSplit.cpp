// Merging documents, splitting one into several, and page edit plans.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"

#include "quillo/pdf/engine/EngineFiles.h"

#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/Files.h"
#include "platform/pdf/CheckedPDF.h"
#include "platform/pdf/PageLabels.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/pdf/objects/PageCopy.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <set>

namespace quillo::pdf {

namespace {

// The pages `add` puts into a writer, as a new file at `location` carrying
// the producer entry, checked and in place but not yet synced: the caller
// makes it durable. PDFFormWriter::Failure when a page cannot be copied as
// it is stored (nothing is then left at `location`); writeFailed when the
// file cannot be written.
void writeCopiedPages(const std::filesystem::path& location, const std::function<void(PageCopyWriter&)>& add)
{
    try {
        pdfdoc::writeCheckedPDF(location, foundation::files::Durability::deferred, [&](const pdfdoc::ByteSink& sink) {
            PageCopyWriter writer(sink);
            add(writer);
            writer.finish(PDFMetadataWriter::producer());
        });
    } catch (const foundation::files::FileError&) {
        throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    }
}

}  // namespace

std::optional<std::filesystem::path> PDFEngine::mergeCopies(
    const std::vector<std::filesystem::path>& files, const std::vector<std::shared_ptr<const PageCopySource>>& copies,
    const std::string& outputName, const ProgressHandler& progress, const concurrency::CancellationToken& cancellation,
    bool keepsFirstsInformation)
{
    const std::filesystem::path location = temporaryURL(outputName, "pdf");
    if (files.size() == 1) {
        // One input is the merge: its bytes as they are, unstamped.
        files::copy(files.front(), location);
        concurrency::report(progress, 1.0);
        return location;
    }
    double total = 0;
    for (const auto& copy : copies)
        total += static_cast<double>(copy->pageCount());
    try {
        writeCopiedPages(location, [&](PageCopyWriter& writer) {
            double done = 0;
            pdfdoc::PageLabelComposer labels;
            for (const auto& copy : copies) {
                cancellation.check();
                for (std::size_t i = 0; i < copy->pageCount(); ++i) {
                    cancellation.check();
                    writer.addPage(copy, i);
                    labels.add(copy->pageLabels(), static_cast<std::int64_t>(i));
                    done += 1;
                    concurrency::report(progress, done / std::max(total, 1.0) * 0.95);
                }
            }
            writer.setPageLabels(labels.labels());
            if (keepsFirstsInformation)
                writer.keepInformationOf(copies.front());
        });
    } catch (const PDFFormWriter::Failure&) {
        return std::nullopt;  // a page the document layer reads instead
    }
    stampMetadata(location, std::nullopt, std::nullopt, false);
    makeDurable({&location, 1});
    concurrency::report(progress, 1.0);
    return location;
}

std::filesystem::path PDFEngine::mergeNow(const std::vector<std::filesystem::path>& files, const std::string& outputName,
                                          const ProgressHandler& progress,
                                          const concurrency::CancellationToken& cancellation,
                                          bool keepsFirstsInformation)
{
    if (files.empty())
        throw PDFEngineFailure::noInputProvided();

    // Plain files have their pages copied as they are stored; when every
    // input is one, that reading is also the check that each is a readable,
    // unlocked PDF with pages.
    std::vector<std::shared_ptr<const PageCopySource>> copies(files.size());
    concurrency::parallelFor(files.size(), concurrency::parallelHelpers(files.size() / 4), [&](std::size_t i, unsigned) {
        copies[i] = PageCopySource::open(files[i]);
    });
    if (std::all_of(copies.begin(), copies.end(), [](const auto& copy) { return copy != nullptr; })) {
        if (auto merged = mergeCopies(files, copies, outputName, progress, cancellation, keepsFirstsInformation))
            return *merged;
    }

    // Every input is checked before anything is written, a single one too:
    // a file that is not a readable, unlocked PDF with pages never passes as
    // a merged document. No password is tried.
    // The inputs are read side by side, each a document of its own; the
    // failure reported is that of the first input that fails, as when they
    // are read one after another.
    std::vector<std::unique_ptr<pdfdoc::Document>> inputs(files.size());
    std::vector<std::exception_ptr> failures(files.size());
    concurrency::parallelFor(files.size(), concurrency::parallelHelpers(files.size() / 4), [&](std::size_t i, unsigned) {
        try {
            inputs[i] = openDocument(files[i], std::nullopt);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    double total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (failures[i])
            std::rethrow_exception(failures[i]);
        total += inputs[i]->pageCount();
    }

    const std::filesystem::path location = temporaryURL(outputName, "pdf");
    if (files.size() == 1) {
        // One input is the merge: its bytes as they are, unstamped.
        files::copy(files.front(), location);
        concurrency::report(progress, 1.0);
        return location;
    }

    // The inputs stay open until the output is written: it reads their streams.
    const auto output = pdfdoc::Document::create();
    double done = 0;
    pdfdoc::PageLabelComposer labels;
    for (const auto& input : inputs) {
        cancellation.check();
        const int count = input->pageCount();
        const pdfdoc::PageLabels inputLabels = input->pageLabels();
        for (int i = 0; i < count; ++i) {
            cancellation.check();
            if (const auto page = input->page(i)) {
                output->insertPage(*page, output->pageCount());
                labels.add(inputLabels, i);
            }
            done += 1;
            concurrency::report(progress, done / std::max(total, 1.0) * 0.95);
        }
    }
    output->setPageLabels(labels.labels());
    if (keepsFirstsInformation)
        output->keepInformationOf(*inputs.front());
    // Inputs open without a password, so a protected one only restricts
    // what its readers may do; the merge keeps the first one's restrictions.
    const auto protectedInput = std::find_if(inputs.begin(), inputs.end(),
                                             [](const auto& input) { return input->isEncrypted(); });
    write(*output, protectedInput != inputs.end() ? **protectedInput : *output, location, std::nullopt);
    concurrency::report(progress, 1.0);
    return location;
}

Task<std::filesystem::path> PDFEngine::merge(std::vector<std::filesystem::path> files, std::string outputName,
                                             ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    co_return mergeNow(files, outputName, progress, cancellation);
}

Task<std::vector<std::filesystem::path>> PDFEngine::split(std::filesystem::path file, SplitMode mode,
                                                          std::string baseName, std::optional<std::string> password,
                                                          ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    co_return splitNow(file, mode, baseName, password, progress, cancellation);
}

std::vector<std::filesystem::path> PDFEngine::splitNow(const std::filesystem::path& file, const SplitMode& mode,
                                                       const std::string& baseName,
                                                       const std::optional<std::string>& password,
                                                       const ProgressHandler& progress,
                                                       const concurrency::CancellationToken& cancellation)
{
    // A plain file's pages are copied as they are stored, every worker
    // reading the one reading of it; any other file, or a page that cannot
    // be copied that way, goes through the document layer.
    const auto copies = PageCopySource::open(file);
    std::unique_ptr<pdfdoc::Document> document = copies ? nullptr : openDocument(file, password);
    const int pageCount = copies ? static_cast<int>(copies->pageCount()) : document->pageCount();
    const auto groups = mode.pageGroups(pageCount);
    if (groups.empty())
        throw PDFEngineFailure::emptyPageSelection();

    // Every part's place first, in order. Parts named alike take their
    // places one after another, each once the one before it exists.
    std::vector<std::filesystem::path> locations;
    locations.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        locations.push_back(temporaryURL(baseName + mode.fileSuffix(groups[g], static_cast<int>(g)), "pdf"));
    const bool distinct = std::set<std::filesystem::path>(locations.begin(), locations.end()).size() == locations.size();

    // A part is written on its own: the parts are written side by side, each
    // worker reading the source through a document of its own (when it needs
    // one), since one document is never shared between threads.
    const unsigned helpers = distinct ? concurrency::parallelHelpers(groups.size() / 8) : 0;
    std::vector<std::unique_ptr<pdfdoc::Document>> sources(helpers + 1);
    std::vector<char> writtenPart(groups.size(), 0);
    std::atomic<std::size_t> finished{0};
    // The parts are written without their syncs and flushed to disk together
    // at the end, the workspace folder once, before the split returns them:
    // no part is handed out before it is on disk whole.
    const auto writtenLocations = [&] {
        std::vector<std::filesystem::path> written;
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (writtenPart[g])
                written.push_back(locations[g]);
        return written;
    };
    try {
        concurrency::parallelFor(groups.size(), helpers, [&](std::size_t g, unsigned worker) {
            cancellation.check();
            const auto place = [&] {
                const auto& location = distinct ? locations[g]
                    : temporaryURL(baseName + mode.fileSuffix(groups[g], static_cast<int>(g)), "pdf");
                if (!distinct)
                    locations[g] = location;
                return location;
            };
            bool copied = false;
            if (copies) {
                std::vector<std::size_t> pages;
                for (const int index : groups[g])
                    if (index >= 0 && index < pageCount)
                        pages.push_back(static_cast<std::size_t>(index));
                if (pages.empty()) {
                    copied = true;  // nothing to write, as when no page can be taken
                } else {
                    const auto location = place();
                    try {
                        writeCopiedPages(location, [&](PageCopyWriter& writer) {
                            pdfdoc::PageLabelComposer labels;
                            for (const std::size_t index : pages) {
                                writer.addPage(copies, index);
                                labels.add(copies->pageLabels(), static_cast<std::int64_t>(index));
                            }
                            writer.setPageLabels(labels.labels());
                        });
                        stampMetadata(location, std::nullopt, password, false);
                        writtenPart[g] = 1;
                        copied = true;
                    } catch (const PDFFormWriter::Failure&) {
                    }
                }
            }
            if (!copied) {
                auto& source = sources[worker];
                if (!source && (worker != 0 || !document))
                    source = openDocument(file, password);
                const pdfdoc::Document& from = source ? *source : *document;
                const auto part = pdfdoc::Document::create();
                const pdfdoc::PageLabels fromLabels = from.pageLabels();
                pdfdoc::PageLabelComposer labels;
                for (const int index : groups[g])
                    if (const auto page = from.page(index)) {
                        part->insertPage(*page, part->pageCount());
                        labels.add(fromLabels, index);
                    }
                part->setPageLabels(labels.labels());
                if (part->pageCount() > 0) {
                    const auto location = copies ? locations[g] : place();
                    write(*part, from, location, password, true);
                    writtenPart[g] = 1;
                }
            }
            const std::size_t done = finished.fetch_add(1) + 1;
            // Progress is reported on the engine's executor only; the whole, once
            // the parts are on disk.
            if (worker == 0 && done < groups.size())
                concurrency::report(progress, double(done) / double(groups.size()));
        });
    } catch (...) {
        // The parts written before the failure stay, on disk as any other.
        try {
            makeDurable(writtenLocations());
        } catch (const std::exception&) {
        }
        throw;
    }
    std::vector<std::filesystem::path> written = writtenLocations();
    if (written.empty())
        throw PDFEngineFailure::emptyPageSelection();
    makeDurable(written);
    concurrency::report(progress, 1.0);
    return written;
}

Task<std::filesystem::path> PDFEngine::applyEditPlan(std::filesystem::path file, PageEditPlan plan,
                                                     std::string outputName, std::optional<std::string> password,
                                                     ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    if (plan.placements.empty())
        throw PDFEngineFailure::emptyPageSelection();

    const int count = document->pageCount();
    const double n = static_cast<double>(plan.placements.size());
    const auto output = pdfdoc::Document::create();
    const pdfdoc::PageLabels sourceLabels = document->pageLabels();
    pdfdoc::PageLabelComposer labels;
    for (std::size_t p = 0; p < plan.placements.size(); ++p) {
        co_await concurrency::checkCancellation();
        const PagePlacement& placement = plan.placements[p];
        if (placement.sourceIndex < 0 || placement.sourceIndex >= count)
            continue;
        if (const auto page = document->page(placement.sourceIndex)) {
            const int at = output->pageCount();
            output->insertPage(*page, at);
            labels.add(sourceLabels, placement.sourceIndex);
            // Turned from the source's rotation: a repeated page is its own
            // copy, but it starts out as the copy made before it.
            if (auto copy = output->page(at); copy && placement.rotationDelta != 0)
                copy->setRotation(rotatedBy(page->rotation(), placement.rotationDelta));
        }
        concurrency::report(progress, double(p + 1) / n * 0.95);
    }
    if (output->pageCount() == 0)
        throw PDFEngineFailure::emptyPageSelection();
    output->setPageLabels(labels.labels());
    // The same document with its pages rearranged: its information stays.
    output->keepInformationOf(*document);
    const auto location = temporaryURL(outputName, "pdf");
    write(*output, *document, location, password);
    concurrency::report(progress, 1.0);
    co_return location;
}

}  // namespace quillo::pdf
