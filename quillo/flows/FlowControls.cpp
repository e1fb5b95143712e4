#include "quillo/flows/FlowControls.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"

#include <QString>

namespace quillo::flows {

std::string documentMetaLine(const storage::StoredDocument& document)
{
    if (document.pageCount <= 0)
        return foundation::formatByteCount(document.byteCount);  // the pages could not be counted
    const std::string pages = document.pageCount == 1
                                  ? foundation::localized("flow.common.pageCount.one", "1 page")
                                  : foundation::localizedFormat("flow.common.pageCount.other", "%lld pages",
                                                                document.pageCount);
    return pages + " \u00b7 " + foundation::formatByteCount(document.byteCount);
}

std::vector<storage::StoredDocument> documentsMatching(const std::vector<storage::StoredDocument>& documents,
                                                       std::string_view query)
{
    // Spaces and tabs only: a line break typed into the field is part of the query.
    const auto first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return documents;
    const auto last = query.find_last_not_of(" \t");
    const QString needle = QString::fromUtf8(query.substr(first, last - first + 1));
    std::vector<storage::StoredDocument> matching;
    for (const auto& document : documents) {
        // Case folding without decomposition, so "e" does not find "é".
        if (QString::fromStdString(document.name).contains(needle, Qt::CaseInsensitive))
            matching.push_back(document);
    }
    return matching;
}

}  // namespace quillo::flows
