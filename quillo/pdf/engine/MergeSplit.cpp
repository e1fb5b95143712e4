// Merging documents, splitting one into several, and page edit plans.

#include "quillo/pdf/engine/PDFEngine.h"

#include "quillo/pdf/engine/EngineFiles.h"

#include <algorithm>

namespace quillo::pdf {

std::filesystem::path PDFEngine::mergeNow(const std::vector<std::filesystem::path>& files, const std::string& outputName,
                                          const ProgressHandler& progress,
                                          const concurrency::CancellationToken& cancellation)
{
    if (files.empty())
        throw PDFEngineFailure::noInputProvided();

    // Every input is checked before anything is written, a single one too:
    // a file that is not a readable, unlocked PDF with pages never passes as
    // a merged document. No password is tried.
    std::vector<std::unique_ptr<pdfdoc::Document>> inputs;
    inputs.reserve(files.size());
    double total = 0;
    for (const auto& file : files) {
        inputs.push_back(openDocument(file, std::nullopt));
        total += inputs.back()->pageCount();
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
    for (const auto& input : inputs) {
        cancellation.check();
        const int count = input->pageCount();
        for (int i = 0; i < count; ++i) {
            cancellation.check();
            if (const auto page = input->page(i))
                output->insertPage(*page, output->pageCount());
            done += 1;
            concurrency::report(progress, done / std::max(total, 1.0) * 0.95);
        }
    }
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
    const auto document = openDocument(file, password);
    const auto groups = mode.pageGroups(document->pageCount());
    if (groups.empty())
        throw PDFEngineFailure::emptyPageSelection();

    std::vector<std::filesystem::path> written;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        co_await concurrency::checkCancellation();
        const auto part = pdfdoc::Document::create();
        for (const int index : groups[g])
            if (const auto page = document->page(index))
                part->insertPage(*page, part->pageCount());
        if (part->pageCount() == 0)
            continue;
        const auto location = temporaryURL(baseName + mode.fileSuffix(groups[g], static_cast<int>(g)), "pdf");
        write(*part, *document, location, password);
        written.push_back(location);
        concurrency::report(progress, double(g + 1) / double(groups.size()));
    }
    if (written.empty())
        throw PDFEngineFailure::emptyPageSelection();
    co_return written;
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
    for (std::size_t p = 0; p < plan.placements.size(); ++p) {
        co_await concurrency::checkCancellation();
        const PagePlacement& placement = plan.placements[p];
        if (placement.sourceIndex < 0 || placement.sourceIndex >= count)
            continue;
        if (const auto page = document->page(placement.sourceIndex)) {
            const int at = output->pageCount();
            output->insertPage(*page, at);
            // Turned from the source's rotation: a repeated page is its own
            // copy, but it starts out as the copy made before it.
            if (auto copy = output->page(at); copy && placement.rotationDelta != 0)
                copy->setRotation(rotatedBy(page->rotation(), placement.rotationDelta));
        }
        concurrency::report(progress, double(p + 1) / n * 0.95);
    }
    if (output->pageCount() == 0)
        throw PDFEngineFailure::emptyPageSelection();
    const auto location = temporaryURL(outputName, "pdf");
    write(*output, *document, location, password);
    concurrency::report(progress, 1.0);
    co_return location;
}

}  // namespace quillo::pdf
