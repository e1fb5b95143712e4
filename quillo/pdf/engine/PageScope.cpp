/*
 * Turns a page scope into the ascending set of indexes that exist in a document of a given size.
 */
#include "quillo/pdf/engine/PageScope.h"

namespace quillo::pdf {

std::set<int> PageScope::resolved(int pageCount) const
{
    std::set<int> out;
    if (m_all) {
        for (int i = 0; i < pageCount; ++i)
            out.insert(out.end(), i);
        return out;
    }
    // The source set is already sorted, so inserting at the end is the right hint.
    for (int i : m_indexes)
        if (i >= 0 && i < pageCount)
            out.insert(out.end(), i);
    return out;
}

}  // namespace quillo::pdf
