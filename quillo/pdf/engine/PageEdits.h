#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillo::pdf {

// A closed range of 0-based page indexes, both bounds included. A range whose
// lower bound is above its upper bound selects nothing (ranges can come from
// a browser, so such a range is possible).
struct PageRange {
    int lowerBound = 0;
    int upperBound = 0;
    friend bool operator==(const PageRange&, const PageRange&) = default;
};

// How a document is cut into files.
class SplitMode {
public:
    enum class Kind { eachPage, chunks, selection, ranges };

    static SplitMode eachPage() { return SplitMode(Kind::eachPage); }
    // Runs of `pagesPerFile` pages (below 1 counts as 1); the last may be shorter.
    static SplitMode chunks(int pagesPerFile);
    // One file with the pages of the set.
    static SplitMode selection(std::set<int> indexes);
    // One file per range, in the order given.
    static SplitMode ranges(std::vector<PageRange> ranges);

    Kind kind() const { return m_kind; }
    int pagesPerFile() const { return m_pagesPerFile; }
    const std::set<int>& indexes() const { return m_indexes; }
    const std::vector<PageRange>& pageRanges() const { return m_ranges; }

    // The page indexes of each output file, intersected with the document's
    // pages before they are walked: ranges and sets name pages outside the
    // document at no cost. A group that keeps no page is left out.
    std::vector<std::vector<int>> pageGroups(int pageCount) const;
    // The text appended to the base name for one group: " page 3",
    // " pages 4-6", " selected pages", " part 2".
    std::string fileSuffix(const std::vector<int>& group, int partIndex) const;

    friend bool operator==(const SplitMode&, const SplitMode&) = default;

private:
    explicit SplitMode(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    int m_pagesPerFile = 1;
    std::set<int> m_indexes;
    std::vector<PageRange> m_ranges;
};

// One output page of an edit plan: a source page and the degrees added to its rotation.
struct PagePlacement {
    int sourceIndex = 0;
    int rotationDelta = 0;
    friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

// A new document's pages, in output order, each taken from the source (in
// any order, with repeats) and turned by its own delta.
struct PageEditPlan {
    std::vector<PagePlacement> placements;

    // Keeps a document of `pageCount` pages as it is; empty for 0 or less.
    static PageEditPlan identity(int pageCount);
    // True when placement i takes page i and turns it by a multiple of 360.
    bool isIdentity() const;

    friend bool operator==(const PageEditPlan&, const PageEditPlan&) = default;
};

// A page's rotation after adding `delta`: modulo 360, made positive, rounded
// down to a multiple of 90.
int rotatedBy(int rotation, int delta);

}  // namespace quillo::pdf

template <>
struct std::hash<quillo::pdf::SplitMode> {
    std::size_t operator()(const quillo::pdf::SplitMode& mode) const noexcept;
};

template <>
struct std::hash<quillo::pdf::PageEditPlan> {
    std::size_t operator()(const quillo::pdf::PageEditPlan& plan) const noexcept;
};
