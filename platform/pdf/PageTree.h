#pragma once

// Pages found through the page tree's counts, so that opening a document and
// reading one of its pages never reads every page. qpdf only.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

namespace quillo::pdfdoc {

// The page count the tree's root states, when the root holds together with
// its kids: as many kids as pages, none of them the root or named twice, or
// kids whose counts (one for a page) add up to it. Absent when the tree has
// to be walked to know (no count, a kid that is no page or node, a count
// that does not add up).
std::optional<int> countedPages(QPDF& qpdf);

// The page at `index` (below countedPages), found by going down from the
// root through the nodes' counts. A node with as many kids as pages holds one
// page in each kid, as trees that writers make flat do; a node with fewer is
// read kid by kid. Absent when the tree turns out not to hold together on
// the way: a node met twice, a kid that is neither page nor node, a count
// its kids do not reach.
std::optional<QPDFObjectHandle> countedPage(QPDF& qpdf, int index);

// Whether a node of the tree lists, at any depth, a node it hangs below:
// a tree qpdf would follow round for ever when it copies inherited
// attributes onto the pages. Reads the whole tree.
bool pageTreeLoops(QPDF& qpdf);

}  // namespace quillo::pdfdoc
