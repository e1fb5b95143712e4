#include "quillo/pdf/forms/PDFFormFiller.h"

#include "quillo/pdf/forms/FormObjectEdits.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/TextCoding.h"

#include "platform/foundation/Unicode.h"

#include <set>

namespace quillo::pdf::PDFFormFiller {

namespace {

using formedits::BodyEdits;
using formedits::settingValue;
using Kind = PDFSource::Value::Kind;

constexpr std::int64_t kRadioFlag = 32768;

std::optional<std::int64_t> integerValue(std::string_view key, std::string_view body)
{
    const auto entry = PDFSource::value(key, body);
    if (!entry)
        return std::nullopt;
    return entry->value.asInteger();
}

bool hasValue(std::string_view key, std::string_view body)
{
    const auto entry = PDFSource::value(key, body);
    return entry && entry->value.kind != Kind::none;
}

bool isTextOrChoice(const PDFSource& source, const PDFSource::Widget& widget)
{
    auto accepts = [](std::string_view body) -> std::optional<bool> {
        const auto entry = PDFSource::value("FT", body);
        if (!entry || entry->value.kind != Kind::name)
            return std::nullopt;
        return entry->value.isName("Tx") || entry->value.isName("Ch");
    };
    if (const auto own = accepts(widget.body))
        return *own;
    if (!widget.parent)
        return false;
    const auto parent = source.body(*widget.parent);
    return parent && accepts(*parent).value_or(false);
}

// A choice's answer as the string of the option it names, written as the file
// writes that option: readers match /V against /Opt byte for byte, so an
// option kept as UTF-16 is not found from the same text in PDFDocEncoding.
// An option is a string, or an [export shown] pair whose export string is the
// value, whichever of the two the answer gives. Nothing when no option has
// that text.
std::optional<std::string> optionToken(std::string_view answer, std::string_view body)
{
    const auto options = PDFSource::value("Opt", body);
    if (!options || options->value.kind != Kind::array)
        return std::nullopt;
    const auto isString = [](const PDFSource::Value& value) {
        return value.kind == Kind::other && (value.text.starts_with('(') || value.text.starts_with('<'));
    };
    const auto says = [&](const PDFSource::Value& value) { return isString(value) && PDFSource::text(value.text) == answer; };
    const std::string_view items = options->value.text;
    for (std::size_t pos = 0;;) {
        const auto [item, end] = PDFSource::readValue(items, pos);
        if (item.kind == Kind::none || end <= pos)
            return std::nullopt;
        pos = end;
        if (item.kind != Kind::array) {
            if (says(item))
                return std::string(item.text);
            continue;
        }
        const auto [exported, next] = PDFSource::readValue(item.text, 0);
        const auto shown = PDFSource::readValue(item.text, next).first;
        if (isString(exported) && (says(exported) || says(shown)))
            return std::string(exported.text);
    }
}

// The object that holds the field's name and so its value: the widget when it
// has a /T of its own, else its parent (when the file has it).
std::int64_t valueHolder(const PDFSource& source, const PDFSource::Widget& widget)
{
    if (formedits::ownName(widget.body) || !widget.parent || !source.body(*widget.parent))
        return widget.number;
    return widget.parent->number;
}

// Builds the missing appearances of button widgets: one font object for the
// whole update, then an off and an on stream per widget.
class Appearances {
public:
    explicit Appearances(BodyEdits& edits)
        : m_edits(edits)
    {
    }

    std::string addedTo(std::string body, const std::string& onState, bool circle)
    {
        const auto rect = formedits::rectOf(body);
        if (hasValue("AP", body) || !rect)
            return body;
        ObjectWriter& writer = m_edits.writer();
        if (!m_zapf) {
            m_zapf = writer.takeNumber();
            m_edits.set(*m_zapf, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
        }
        const std::int64_t off = writer.takeNumber();
        m_edits.set(off, PDFFormWriter::appearanceStream(circle, false, *m_zapf, true, rect->width, rect->height));
        const std::int64_t on = writer.takeNumber();
        m_edits.set(on, PDFFormWriter::appearanceStream(circle, true, *m_zapf, true, rect->width, rect->height));
        return ObjectWriter::addingEntry("/AP << /N << /Off " + formedits::referenceText(off) + " /"
                + PDFFormWriter::nameToken(onState) + " " + formedits::referenceText(on) + " >> >>",
            body);
    }

private:
    BodyEdits& m_edits;
    std::optional<std::int64_t> m_zapf;
};

void fillText(const PDFSource& source, const std::vector<PDFSource::Widget>& widgets,
    const std::map<std::string, std::string>& answers, BodyEdits& edits)
{
    for (const PDFSource::Widget& widget : widgets) {
        const auto answer = answers.find(widget.name);
        if (answer == answers.end() || !isTextOrChoice(source, widget))
            continue;
        const std::int64_t holder = valueHolder(source, widget);
        auto option = optionToken(answer->second, *edits.body(holder));
        if (!option && holder != widget.number)
            option = optionToken(answer->second, widget.body);
        const std::string value = option.value_or(PDFFormWriter::textString(answer->second));
        if (holder != widget.number) {
            std::string parent = *edits.body(holder);
            parent = ObjectWriter::removingKey("I", settingValue("V", value, parent));
            edits.set(holder, std::move(parent));
        }
        std::string body = *edits.body(widget.number);
        if (holder == widget.number)
            body = ObjectWriter::removingKey("I", settingValue("V", value, body));
        else if (hasValue("V", body))
            body = ObjectWriter::removingKey("V", body);  // a stale kid value would hide the field's
        // Viewers rebuild the appearance from /V once the stale one is gone.
        edits.set(widget.number, ObjectWriter::removingKey("AP", body));
    }
}

std::string stateName(std::string_view state)
{
    return "/" + PDFFormWriter::nameToken(state);
}

void fillButton(const PDFSource& source, const std::vector<PDFSource::Widget>& widgets, const Update& update,
    BodyEdits& edits, Appearances& appearances)
{
    std::vector<const PDFSource::Widget*> matched;
    for (const PDFSource::Widget& widget : widgets)
        if (widget.name == update.fieldName)
            matched.push_back(&widget);
    if (matched.empty())
        return;

    const auto& firstParent = matched.front()->parent;
    bool oneParent = firstParent && source.body(*firstParent);
    for (const PDFSource::Widget* widget : matched)
        oneParent = oneParent && widget->parent && widget->parent->number == firstParent->number;

    if (oneParent) {
        // One field with several widgets: a radio group, or a check box shown
        // in several places. The field takes the value; each widget shows it
        // when it is its own on-state.
        const std::string selected = update.state.value_or("Off");
        std::string parent = *edits.body(firstParent->number);
        const bool circle = (integerValue("Ff", parent).value_or(0) & kRadioFlag) != 0;
        parent = settingValue("V", stateName(selected), parent);
        edits.set(firstParent->number, std::move(parent));
        for (const PDFSource::Widget* widget : matched) {
            const std::string on = widget->onState.value_or("Yes");
            std::string body = *edits.body(widget->number);
            body = settingValue("AS", stateName(on == selected ? on : "Off"), body);
            edits.set(widget->number, appearances.addedTo(std::move(body), on, circle));
        }
        return;
    }

    for (const PDFSource::Widget* widget : matched) {
        const std::string on = widget->onState.value_or("Yes");
        const std::string state = stateName(update.state ? on : "Off");
        const std::int64_t holder = valueHolder(source, *widget);
        if (holder != widget->number)
            edits.set(holder, settingValue("V", state, *edits.body(holder)));
        std::string body = *edits.body(widget->number);
        if (holder == widget->number)
            body = settingValue("V", state, body);
        body = settingValue("AS", state, body);
        edits.set(widget->number, appearances.addedTo(std::move(body), on, false));
    }
}

// Asks viewers to build the appearances the update dropped, in the form
// dictionary whether it is an object of its own or written into the catalogue.
void requestAppearances(const PDFSource& source, BodyEdits& edits)
{
    const std::int64_t catalogNumber = source.catalogNumber();
    const auto catalog = edits.body(catalogNumber);
    if (!catalog)
        return;
    const auto form = PDFSource::value("AcroForm", *catalog);
    if (!form)
        return;
    if (const auto ref = form->value.asReference()) {
        if (const auto body = edits.body(ref->number); body && source.body(*ref))
            edits.set(ref->number, settingValue("NeedAppearances", "true", *body));
        return;
    }
    if (form->value.kind == Kind::dictionary) {
        const std::string inner = settingValue("NeedAppearances", "true", form->value.text);
        edits.set(catalogNumber, catalog->substr(0, form->begin) + inner + catalog->substr(form->end));
    }
}

}  // namespace

void apply(const std::map<std::string, std::string>& text, const std::vector<Update>& buttons,
    const std::filesystem::path& file, const UpdateOptions& options)
{
    if (text.empty() && buttons.empty())
        return;
    PDFFileUpdate update = PDFFileUpdate::open(file, options);
    const PDFSource& source = update.source();
    BodyEdits edits(update.writer());
    const std::vector<PDFSource::Widget> widgets = source.widgets();

    if (!text.empty())
        fillText(source, widgets, text, edits);
    Appearances appearances(edits);
    for (const Update& button : buttons)
        fillButton(source, widgets, button, edits, appearances);

    // Answers that reached no field would be reported as saved while the file
    // holds none of them.
    if (edits.empty())
        throw PDFFormWriter::Failure::unsupportedLayout();
    requestAppearances(source, edits);
    update.commit(source.trailer());
}

void removeForm(const std::filesystem::path& file, const UpdateOptions& options)
{
    PDFFileUpdate update = PDFFileUpdate::open(file, options);
    const PDFSource& source = update.source();
    BodyEdits edits(update.writer());
    if (formedits::removeForm(source, edits))
        update.commit(source.trailer());
}

}  // namespace quillo::pdf::PDFFormFiller
