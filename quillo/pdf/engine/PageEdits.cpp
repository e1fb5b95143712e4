/*
 * Works out which source pages go into which output file and how far each page is turned, without
 * touching a document. A SplitMode built by one of its factories yields page groups from
 * pageGroups(), and each group then goes to fileSuffix() for its part of the file name.
 * PageEditPlan describes a single rearranged document instead. Indexes are 0-based throughout and
 * become 1-based only in the suffix text. The hashes at the end feed the same values that equality
 * compares.
 */
#include "quillo/pdf/engine/PageEdits.h"

#include <algorithm>

namespace quillo::pdf {

namespace {

// Depends on the seed so far, so the same values fed in another order generally give another hash.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

// Widened before adding 1, so that INT_MAX does not overflow.
std::string pageNumber(int index) { return std::to_string(static_cast<long long>(index) + 1); }

}  // namespace

SplitMode SplitMode::chunks(int pagesPerFile)
{
    SplitMode mode(Kind::chunks);
    mode.m_pagesPerFile = pagesPerFile;
    return mode;
}

SplitMode SplitMode::selection(std::set<int> indexes)
{
    SplitMode mode(Kind::selection);
    mode.m_indexes = std::move(indexes);
    return mode;
}

SplitMode SplitMode::ranges(std::vector<PageRange> ranges)
{
    SplitMode mode(Kind::ranges);
    mode.m_ranges = std::move(ranges);
    return mode;
}

std::vector<std::vector<int>> SplitMode::pageGroups(int pageCount) const
{
    std::vector<std::vector<int>> groups;
    if (pageCount <= 0)
        return groups;
    switch (m_kind) {
    case Kind::eachPage:
        for (int i = 0; i < pageCount; ++i)
            groups.push_back({i});
        break;
    case Kind::chunks: {
        const int k = std::max(m_pagesPerFile, 1);
        // Steps by what is left when that is less than k, and compares i - start rather than start
        // + k, so a huge chunk size cannot overflow an int. Seven pages in chunks of 3 give 0-2,
        // 3-5 and 6.
        for (int start = 0; start < pageCount; start += std::min(k, pageCount - start)) {
            std::vector<int> group;
            for (int i = start; i < pageCount && i - start < k; ++i)
                group.push_back(i);
            groups.push_back(std::move(group));
        }
        break;
    }
    case Kind::selection: {
        std::vector<int> group;
        // The set is sorted: lower_bound skips negative indexes and the walk stops at the first
        // one past the document.
        for (auto i = m_indexes.lower_bound(0); i != m_indexes.end() && *i < pageCount; ++i)
            group.push_back(*i);
        if (!group.empty())
            groups.push_back(std::move(group));
        break;
    }
    case Kind::ranges:
        for (const PageRange& range : m_ranges) {
            // Intersected first, so a range to INT_MAX costs what the document has.
            const int first = std::max(range.lowerBound, 0);
            // pageCount is at least 1 here. With 5 pages, a range from 2 to INT_MAX becomes 2 to
            // 4.
            const int last = std::min(range.upperBound, pageCount - 1);
            if (range.lowerBound > range.upperBound || first > last)
                continue;
            std::vector<int> group;
            for (int i = first; i <= last; ++i)
                group.push_back(i);
            groups.push_back(std::move(group));
        }
        break;
    }
    return groups;
}

std::string SplitMode::fileSuffix(const std::vector<int>& group, int partIndex) const
{
    switch (m_kind) {
    case Kind::selection:
        return " selected pages";
    case Kind::eachPage:
        return " page " + (group.empty() ? std::string("1") : pageNumber(group.front()));
    case Kind::chunks:
    case Kind::ranges:
        if (group.empty())
            return " part " + pageNumber(partIndex);
        // Equal ends mean a single page, because the groups from pageGroups() ascend without
        // repeats. A group of 3, 4, 5 is named " pages 4-6".
        if (group.front() == group.back())
            return " page " + pageNumber(group.front());
        return " pages " + pageNumber(group.front()) + "-" + pageNumber(group.back());
    }
    return {};
}

PageEditPlan PageEditPlan::identity(int pageCount)
{
    PageEditPlan plan;
    for (int i = 0; i < pageCount; ++i)
        plan.placements.push_back({i, 0});
    return plan;
}

// No page count is compared, so an empty plan passes, as does one that keeps only the leading
// pages in place.
bool PageEditPlan::isIdentity() const
{
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (placements[i].sourceIndex != static_cast<int>(i) || placements[i].rotationDelta % 360 != 0)
            return false;
    return true;
}

int rotatedBy(int rotation, int delta)
{
    // The remainder keeps the sign of the sum, hence the correction below: 0 turned by -90 gives
    // -90, then 270. An uneven 45 - 90 gives 315 and is rounded down to 270.
    long long turned = (static_cast<long long>(rotation) + delta) % 360;
    if (turned < 0)
        turned += 360;
    return static_cast<int>(turned - turned % 90);
}

}  // namespace quillo::pdf

std::size_t std::hash<quillo::pdf::SplitMode>::operator()(const quillo::pdf::SplitMode& mode) const noexcept
{
    using Kind = quillo::pdf::SplitMode::Kind;
    // Starting from the kind separates modes whose values match; only the field that this kind
    // uses is mixed in.
    std::size_t seed = static_cast<std::size_t>(mode.kind());
    switch (mode.kind()) {
    case Kind::eachPage:
        break;
    case Kind::chunks:
        quillo::pdf::mix(seed, std::hash<int>{}(mode.pagesPerFile()));
        break;
    case Kind::selection:
        for (int i : mode.indexes())
            quillo::pdf::mix(seed, std::hash<int>{}(i));
        break;
    case Kind::ranges:
        quillo::pdf::mix(seed, mode.pageRanges().size());
        for (const auto& r : mode.pageRanges()) {
            quillo::pdf::mix(seed, std::hash<int>{}(r.lowerBound));
            quillo::pdf::mix(seed, std::hash<int>{}(r.upperBound));
        }
        break;
    }
    return seed;
}

std::size_t std::hash<quillo::pdf::PageEditPlan>::operator()(const quillo::pdf::PageEditPlan& plan) const noexcept
{
    // Order counts, as it does for equality: swapping two placements makes a different plan.
    std::size_t seed = plan.placements.size();
    for (const auto& p : plan.placements) {
        quillo::pdf::mix(seed, std::hash<int>{}(p.sourceIndex));
        quillo::pdf::mix(seed, std::hash<int>{}(p.rotationDelta));
    }
    return seed;
}
