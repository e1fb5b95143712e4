#include "quillo/pdf/forms/PlatformFormDocument.h"

#include "quillo/pdf/forms/DrawnPageText.h"

#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"

#include <memory>
#include <optional>

namespace quillo::pdf {

namespace {

constexpr std::uint32_t kRadio = 32768;
constexpr std::uint32_t kPushButton = 65536;

FormAnnotationInfo infoOf(const pdfdoc::Annotation& a)
{
    using Control = FormAnnotationInfo::Control;
    FormAnnotationInfo info;
    info.typeName = a.subtype;
    info.bounds = a.rect;
    info.fieldType = a.fieldType;
    if (a.fieldType == "Btn")
        info.control = (a.fieldFlags & kPushButton) ? Control::pushButton
            : (a.fieldFlags & kRadio)               ? Control::radioButton
                                                    : Control::checkBox;
    if (!a.partialName.empty())
        info.fieldName = a.partialName;
    if (!a.onStates.empty())
        info.buttonState = a.onStates.front();
    if (!a.value.empty())
        info.stringValue = a.value;
    info.choices = a.options;
    if (a.subtype == "Widget") {
        // The stored label goes in as the /TU entry, so a blank one still
        // lets the reader guess a label from the page.
        if (a.userName)
            info.entries["TU"] = *a.userName;
        info.entries["Q"] = static_cast<double>(a.quadding);
        if (a.maxLength)
            info.entries["MaxLen"] = static_cast<double>(*a.maxLength);
        if (a.ownFieldFlags)
            info.entries["Ff"] = static_cast<double>(*a.ownFieldFlags);
        if (a.parentFieldFlags)
            info.parentEntries = std::map<std::string, FormEntry> { { "Ff", static_cast<double>(*a.parentFieldFlags) } };
    }
    if (!a.appearanceState.empty())
        info.entries["AS"] = a.appearanceState;
    if (!a.value.empty())
        info.entries["V"] = a.value;
    return info;
}

}  // namespace

PlatformFormDocument::PlatformFormDocument(const pdfdoc::Document& document)
    : m_document(document), m_drawnText(std::make_shared<DrawnTextReader>(document))
{
}

PlatformFormDocument::~PlatformFormDocument() = default;

int PlatformFormDocument::pageCount() const
{
    return m_document.pageCount();
}

std::optional<FormPageInfo> PlatformFormDocument::page(int index) const
{
    const auto page = m_document.page(index);
    if (!page)
        return std::nullopt;
    FormPageInfo info;
    info.mediaBox = page->bounds(pdfdoc::Box::media);
    info.rotation = pdfdoc::normalizedRotation(page->rotation());
    for (const pdfdoc::Annotation& a : page->annotations())
        info.annotations.push_back(infoOf(a));
    // Read at the first probe and asked by the page's others: every field
    // asks for up to three rectangles of text around it. The text its
    // content draws serves, unless only the page's text layer reads it.
    struct Text {
        std::optional<DrawnPageText> drawn;
        std::optional<pdfdoc::Page::TextLayout> layout;
    };
    info.textIn = [page = *page, index, reader = m_drawnText, text = std::make_shared<std::optional<Text>>()](
                      const graphics::Rect& rect) {
        if (!*text) {
            *text = Text{reader->page(index), std::nullopt};
            if (!(*text)->drawn)
                (*text)->layout = page.textLayout();
        }
        return (*text)->drawn ? (*text)->drawn->text(rect) : (*text)->layout->text(rect);
    };
    return info;
}

}  // namespace quillo::pdf
