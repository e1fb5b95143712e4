#pragma once

#include <cstddef>
#include <functional>
#include <set>

namespace quillo::pdf {

// Which pages an operation applies to: all of them, or a set of 0-based indexes.
class PageScope {
public:
    static PageScope allPages() { return PageScope(); }
    static PageScope pages(std::set<int> indexes) { return PageScope(std::move(indexes)); }

    bool isAllPages() const { return m_all; }
    const std::set<int>& indexes() const { return m_indexes; }

    // The indexes it selects in a document of `pageCount` pages, ascending;
    // indexes outside the document are dropped.
    std::set<int> resolved(int pageCount) const;

    friend bool operator==(const PageScope& a, const PageScope& b)
    {
        return a.m_all == b.m_all && (a.m_all || a.m_indexes == b.m_indexes);
    }

private:
    PageScope() = default;
    explicit PageScope(std::set<int> indexes) : m_all(false), m_indexes(std::move(indexes)) { }

    bool m_all = true;
    std::set<int> m_indexes;
};

}  // namespace quillo::pdf

// Feeds the case first (0 for all pages, 1 for a set), then the set.
template <>
struct std::hash<quillo::pdf::PageScope> {
    std::size_t operator()(const quillo::pdf::PageScope& scope) const noexcept
    {
        std::size_t seed = scope.isAllPages() ? 0 : 1;
        if (!scope.isAllPages())
            for (int i : scope.indexes())
                seed ^= std::hash<int>{}(i) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        return seed;
    }
};
