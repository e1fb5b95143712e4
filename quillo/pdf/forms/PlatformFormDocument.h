#pragma once

#include "quillo/pdf/forms/FormDocumentSource.h"

#include <memory>

namespace quillo::pdfdoc {
class Document;
}

namespace quillo::pdf {

class DrawnTextReader;

// The form reader's view of a document opened by the PDF platform layer.
//
// The layer reports a widget's fully qualified field name, its inherited type,
// flags and value, its appearance states and choices; it does not yet report
// the description (/TU), quadding (/Q) or maximum length (/MaxLen), so fields
// read through it have no stored label (a guessed one instead), left
// alignment and no length limit. Names agree with form filling for forms
// whose fields are a widget or a parent with widget kids.
class PlatformFormDocument final : public FormDocumentSource {
public:
    explicit PlatformFormDocument(const pdfdoc::Document& document);
    ~PlatformFormDocument() override;

    int pageCount() const override;
    std::optional<FormPageInfo> page(int index) const override;

private:
    const pdfdoc::Document& m_document;
    // The labels' text, read from the pages' content; made at the first probe.
    std::shared_ptr<DrawnTextReader> m_drawnText;
};

}  // namespace quillo::pdf
