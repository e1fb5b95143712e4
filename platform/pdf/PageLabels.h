#pragma once

// Page labels (the "iv" or "A-3" a reader shows for a page instead of its
// place in the file), as plain values, and how a document made of other
// documents' pages takes them along.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdfdoc {

// How the pages of one range are labelled: a prefix, then the page's number
// in a style, counted from `start` at the range's first page.
struct PageLabel {
    // "D" (1, 2, 3), "R" and "r" (Roman numerals), "A" and "a" (letters);
    // empty: the label is the prefix alone.
    std::string style;
    // The prefix's bytes as a document stores a text string (with its
    // UTF-16 mark when it has one); empty: none.
    std::string prefix;
    std::int64_t start = 1;

    friend bool operator==(const PageLabel&, const PageLabel&) = default;
};

// From page `firstPage` (0-based) on, up to the next range's first page.
struct PageLabelRange {
    std::int64_t firstPage = 0;
    PageLabel label;

    friend bool operator==(const PageLabelRange&, const PageLabelRange&) = default;
};

// A document's labels, by first page ascending; empty when it has none.
using PageLabels = std::vector<PageLabelRange>;

// The ranges read from a document, put in order: one per first page (the
// last given wins), none before the first page or past `pageCount` pages.
PageLabels orderedLabels(PageLabels ranges, std::int64_t pageCount);

// The label of page `index`, its start the number that page shows; absent
// when no range holds it.
std::optional<PageLabel> labelOfPage(const PageLabels& labels, std::int64_t index);

// The labels of a new document made page after page of other documents'
// pages: each page keeps the label it had, and a range starts only where the
// labels stop following on from the page before. A page that had none (its
// document has no labels, or none for it) is numbered by its place in the
// new document. The new document needs labels only when a source had some.
class PageLabelComposer {
public:
    // The new document's next page: page `index` of a document labelled `labels`.
    void add(const PageLabels& labels, std::int64_t index);
    // The new document's labels; empty when none of its sources had any.
    const PageLabels& labels() const;

private:
    PageLabels m_ranges;
    std::int64_t m_pages = 0;
    bool m_labelled = false;
    PageLabels m_none;
};

}  // namespace quillo::pdfdoc
