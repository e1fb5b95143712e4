/*
 * Turns widget specs into PDF object text and ties the new objects into an existing document. Both
 * update and write run one Builder, which adds two fonts, groups the specs into fields, writes the
 * fields, adds the widgets to their pages and last extends or creates the form dictionary. That
 * order matters, because writing the fields fills the lists of fields and page widgets that the
 * later steps read. Existing bodies are edited as text: an entry is parsed, then the text between
 * its begin and end offsets is replaced.
 */
#include "quillo/pdf/forms/PDFFormFieldWriter.h"

#include "quillo/pdf/forms/FormObjectEdits.h"
#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/TextCoding.h"

#include "platform/foundation/Unicode.h"

#include <map>
#include <set>

namespace quillo::pdf::PDFFormWriter {

namespace {

using formedits::BodyEdits;
using formedits::referenceText;
using formedits::settingValue;
using Kind = PDFSource::Value::Kind;

// Starts with a space because it is appended directly after a /MK value.
constexpr std::string_view kBorder = " /BS << /W 1 /S /S >>";
// Box colours for the /MK entry of text, choice and signature widgets; a spec that draws no box
// gets an empty dictionary instead.
constexpr std::string_view kTextBox = "<< /BC [ 0.55 0.6 0.65 ] /BG [ 0.965 0.98 0.99 ] >>";
constexpr std::string_view kButtonBox = "<< /BC [ 0.25 0.25 0.25 ] /BG [ 1 1 1 ] /CA (4) >>";
// Added to a radio group's parent on top of fieldFlags, which leaves this bit out.
constexpr std::int64_t kRadioFlag = 32768;

// Puts single spaces between the references and none at the ends; callers write the brackets
// around them. No numbers give an empty string.
std::string joinedReferences(const std::vector<std::int64_t>& numbers)
{
    std::string out;
    for (const std::int64_t n : numbers) {
        if (!out.empty())
            out += ' ';
        out += referenceText(n);
    }
    return out;
}

Rect rectOf(const graphics::Rect& r)
{
    return { r.x, r.y, r.width, r.height };
}

// An empty label leaves the key out altogether instead of writing an empty tool tip.
std::string tooltip(const FormWidgetSpec& spec)
{
    return spec.label.empty() ? std::string() : "/TU " + textString(spec.label);
}

// /DV repeats /V, so resetting the form brings the initial value back. An empty value writes
// neither key.
std::string valueEntries(const FormWidgetSpec& spec)
{
    if (spec.value.empty())
        return {};
    const std::string v = textString(spec.value);
    return "/V " + v + " /DV " + v;
}

std::string textAppearance(const FormWidgetSpec& spec)
{
    // In a /DA string a font size of 0 asks the viewer to choose the size; a negative size is
    // written as 0 too.
    const std::string size = spec.fontSize > 0 ? number(spec.fontSize) : "0";
    return "(" + literalEscaped("/Helv " + size + " Tf 0 g") + ")";
}

// Everything a widget dictionary shares up to its flags: type, name, tool
// tip, page and rectangle. Names and options are text strings, so a name in
// any script survives as it is.
std::string widgetHead(const FormWidgetSpec& spec, std::string_view fieldType, const std::string& page)
{
    // The dictionary is left open after the /Ff number: each caller appends the entries of its own
    // field type and the closing ">>".
    return "<< /Type /Annot /Subtype /Widget /FT /" + std::string(fieldType) + " /T " + textString(spec.name) + " "
        + tooltip(spec) + " /P " + page + " /Rect " + rectArray(rectOf(spec.rect)) + " /F 4 /Ff "
        + coding::decimal(fieldFlags(spec));
}

// Holds the state of one update and is meant for a single build: the lists of fields and page
// widgets are not cleared, so a second build would add the first one's widgets again. It keeps
// references to the source and the writer, which must outlive it.
class Builder {
public:
    Builder(const PDFSource& source, ObjectWriter& writer)
        : m_source(source)
        , m_writer(writer)
        , m_edits(writer)
    {
    }

    void build(const std::vector<FormWidgetSpec>& specs)
    {
        // The fonts come first because the button appearances and the form's resources refer to
        // them by object number.
        m_helvetica = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        m_zapf = add("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");

        // The map sorts its keys, so this list keeps the order in which each field first appears
        // in the specs.
        std::vector<std::string> order;
        std::map<std::string, std::vector<const FormWidgetSpec*>> groups;
        for (const FormWidgetSpec& spec : specs) {
            // A radio key leaves the page out, so options named "size" on pages 0 and 2 meet under
            // "radio:size" and form one field. Other kinds use the id: two text specs named
            // "email" on page 0 both give "one:0:email:". The prefixes keep radio groups apart
            // from the rest.
            const std::string key = std::holds_alternative<FormWidgetSpec::Radio>(spec.kind)
                ? "radio:" + spec.name
                : "one:" + spec.id();
            auto [it, inserted] = groups.try_emplace(key);
            if (inserted)
                order.push_back(key);
            it->second.push_back(&spec);
        }

        for (const std::string& key : order) {
            const auto& group = groups[key];
            // The whole group is checked before any of it is written, because pageReference
            // indexes the page list without a bounds check.
            for (const FormWidgetSpec* spec : group)
                if (spec->pageIndex < 0 || spec->pageIndex >= static_cast<std::int64_t>(m_source.pageNumbers().size()))
                    throw Failure::pageOutOfRange(spec->pageIndex);
            // The key prefix ensures that a group is either all radios or has none, so its first
            // spec decides. A group is never empty, since it is created together with its first
            // entry.
            if (std::holds_alternative<FormWidgetSpec::Radio>(group.front()->kind))
                writeRadioGroup(group);
            else
                writeSingle(*group.front());  // later specs of one page and name are dropped
        }

        // Only pages that received a widget are listed, and each is edited once with all its new
        // widgets.
        for (const auto& [page, widgets] : m_pageWidgets)
            addAnnotations(widgets, page);
        // The form is written first because the catalog entry needs the object number it returns.
        linkAcroForm(writeAcroForm());
    }

private:
    // Takes a new object number and records the body under it, so that other bodies can refer to
    // it by the returned number.
    std::int64_t add(std::string body)
    {
        const std::int64_t number = m_writer.takeNumber();
        m_edits.set(number, std::move(body));
        return number;
    }

    // Expects an index that build has already checked. The generation counts as 0 when the source
    // gives none for the page.
    std::string pageReference(std::int64_t pageIndex) const
    {
        const std::int64_t number = m_source.pageNumbers()[static_cast<std::size_t>(pageIndex)];
        return referenceText(ObjectRef { number, m_source.generation(number).value_or(0) });
    }

    // Writes both appearance streams and returns the off stream first, then the on stream; callers
    // bind them in that order.
    std::pair<std::int64_t, std::int64_t> buttonAppearances(const FormWidgetSpec& spec, bool circle)
    {
        // The streams take their size from the standardized rectangle, while /Rect is written from
        // the spec's own values.
        const graphics::Rect r = spec.rect.standardized();
        const std::int64_t off = add(appearanceStream(circle, false, m_zapf, spec.drawsBox, r.width, r.height));
        const std::int64_t on = add(appearanceStream(circle, true, m_zapf, spec.drawsBox, r.width, r.height));
        return { off, on };
    }

    // Each widget must be listed on its page to be shown, but only a root field belongs in the
    // form's /Fields. Radio kids pass false, as they are reached through their parent's /Kids.
    void placed(const FormWidgetSpec& spec, std::int64_t widget, bool topLevel)
    {
        m_pageWidgets[spec.pageIndex].push_back(widget);
        if (topLevel)
            m_fields.push_back(widget);
    }

    // Field and widget share one dictionary here, so the same object number goes into both the
    // page's annotations and the form's fields.
    void writeSingle(const FormWidgetSpec& spec)
    {
        const std::string page = pageReference(spec.pageIndex);
        const std::string textBox(spec.drawsBox ? kTextBox : "<< >>");
        const std::string buttonBox(spec.drawsBox ? kButtonBox : "<< >>");
        // Closes the dictionary, so it has to come last. Only text and choice fields use it; check
        // boxes and signatures write their own ending.
        const std::string tail = " /Q " + coding::decimal(spec.alignment) + " /MK " + textBox + std::string(kBorder)
            + " /DA " + textAppearance(spec) + " >>";

        if (const auto* text = std::get_if<FormWidgetSpec::Text>(&spec.kind)) {
            // Only a missing limit leaves the key out; a limit of 0 is still written.
            const std::string maxLen = text->maxLength ? " /MaxLen " + coding::decimal(*text->maxLength) : "";
            placed(spec, add(widgetHead(spec, "Tx", page) + maxLen + " " + valueEntries(spec) + tail), true);
        } else if (const auto* choice = std::get_if<FormWidgetSpec::Choice>(&spec.kind)) {
            std::string options;
            // Options go through the same textString as the value, so a value equal to an option
            // is encoded alike and matches it.
            for (const std::string& option : choice->options) {
                if (!options.empty())
                    options += ' ';
                options += textString(option);
            }
            placed(spec, add(widgetHead(spec, "Ch", page) + " /Opt [ " + options + " ] " + valueEntries(spec) + tail), true);
        } else if (const auto* box = std::get_if<FormWidgetSpec::Checkbox>(&spec.kind)) {
            const auto [off, on] = buttonAppearances(spec, false);
            // The state must be one of the two names under /AP /N below. /V, /DV and /AS all take
            // it, so the field's value, its reset value and the appearance shown agree.
            const std::string s = box->checked ? "Yes" : "Off";
            placed(spec,
                add(widgetHead(spec, "Btn", page) + " /V /" + s + " /DV /" + s + " /AS /" + s + " /AP << /N << /Off "
                    + referenceText(off) + " /Yes " + referenceText(on) + " >> >> /MK " + buttonBox
                    + std::string(kBorder) + " /DA (/ZaDb 0 Tf 0 g) >>"),
                true);
        } else if (std::holds_alternative<FormWidgetSpec::Signature>(spec.kind)) {
            placed(spec, add(widgetHead(spec, "Sig", page) + " /MK " + textBox + std::string(kBorder) + " >>"), true);
            // Read when the form dictionary is written, which is one more reason for the fields to
            // come first.
            m_hasSignature = true;
        }
    }

    // Writes one parent field that carries the name, flags and value but has no rectangle, and one
    // kid widget for each option.
    void writeRadioGroup(const std::vector<const FormWidgetSpec*>& group)
    {
        const std::int64_t parent = m_writer.takeNumber();
        // Kids name their parent and the parent lists its kids, so the number is taken early and
        // holds "null" until the kids are known.
        m_edits.set(parent, "null");
        std::vector<std::int64_t> kids;
        // The group's value is the first selected option; only widgets of
        // that option show as on, so the field and its widgets agree.
        std::string chosen = "Off";
        // Tells "nothing selected" apart from a selected option whose export value is itself
        // "Off".
        const FormWidgetSpec* chosenSpec = nullptr;
        for (const FormWidgetSpec* spec : group) {
            const auto& radio = std::get<FormWidgetSpec::Radio>(spec->kind);
            if (radio.selected) {
                chosen = radio.exportValue;
                chosenSpec = spec;
                break;
            }
        }
        for (const FormWidgetSpec* spec : group) {
            const auto& radio = std::get<FormWidgetSpec::Radio>(spec->kind);
            // With S unselected and both L and M selected, in that order, chosen is "L": the L
            // widget shows as on and M shows as off. A second widget that exports "L" shows as on
            // too.
            const bool on = chosenSpec && radio.exportValue == chosen;
            const auto [off, onAppearance] = buttonAppearances(*spec, true);
            const std::string box(spec->drawsBox ? kButtonBox : "<< >>");
            // A kid has no /T, /FT or /Ff, because it takes them from its parent. Its on state is
            // named by the export value, through the same nameToken that writes /AS and the
            // parent's /V, so the names match.
            const std::int64_t kid = add("<< /Type /Annot /Subtype /Widget /Parent " + referenceText(parent) + " /P "
                + pageReference(spec->pageIndex) + " /Rect " + rectArray(rectOf(spec->rect))
                + " /F 4 /AP << /N << /Off " + referenceText(off) + " /" + nameToken(radio.exportValue) + " "
                + referenceText(onAppearance) + " >> >> /AS /" + nameToken(on ? radio.exportValue : "Off")
                + " /MK " + box + std::string(kBorder) + " /DA (/ZaDb 0 Tf 0 g) >>");
            kids.push_back(kid);
            placed(*spec, kid, false);
        }
        // The group's name, tool tip, required and read-only flags come from its first spec; those
        // of later specs are not written.
        const FormWidgetSpec& first = *group.front();
        const std::string v = nameToken(chosen);
        // Replaces the "null" body. For a group neither required nor read-only the flags are 16384
        // | 32768 = 49152.
        m_edits.set(parent,
            "<< /FT /Btn /T " + textString(first.name) + " " + tooltip(first) + " /Ff "
                + coding::decimal(fieldFlags(first) | kRadioFlag) + " /V /" + v + " /DV /" + v + " /Kids [ "
                + joinedReferences(kids) + " ] >>");
        m_fields.push_back(parent);
    }

    // Adds the widgets to a page's annotations. Edits build on each other, so
    // pages that share one annotation array keep every page's widgets.
    void addAnnotations(const std::vector<std::int64_t>& widgets, std::int64_t pageIndex)
    {
        const std::int64_t page = m_source.pageNumbers()[static_cast<std::size_t>(pageIndex)];
        // Taken from the edits rather than the source, so that changes already made to this object
        // are kept.
        const auto body = m_edits.body(page);
        if (!body)
            throw Failure::pageOutOfRange(pageIndex);
        const std::string refs = joinedReferences(widgets);
        const auto annots = PDFSource::value("Annots", *body);
        if (!annots || annots->value.kind == Kind::none) {
            m_edits.set(page, ObjectWriter::addingEntry("/Annots [ " + refs + " ]", *body));
        } else if (const auto ref = annots->value.asReference()) {
            // The source confirms that the exact reference exists; the edits then supply the
            // latest body, including widgets added for an earlier page.
            const auto array = m_source.body(*ref) ? m_edits.body(ref->number) : std::nullopt;
            if (!array)
                throw Failure::noSuchObject(ref->number);
            std::string_view inner = foundation::unicode::trimmingAsciiSpaces(*array);
            // The outer brackets come off so that the new references land inside the array: "[ 7 0
            // R ]" extended by "12 0 R" becomes "[ 7 0 R 12 0 R ]".
            if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']')
                inner = inner.substr(1, inner.size() - 2);
            const std::string extended = "[ " + std::string(foundation::unicode::trimmingAsciiSpaces(inner)) + " " + refs + " ]";
            if (sharedArrays().count(ref->number)) {
                // Other pages name the same array: this page gets its own copy,
                // so that its widgets show on it alone.
                m_edits.set(page, body->substr(0, annots->begin) + extended + body->substr(annots->end));
            } else {
                // No other page names this array, so it grows in place and the page body stays
                // unchanged.
                m_edits.set(ref->number, extended);
            }
        } else if (annots->value.kind == Kind::array) {
            // The text of an array value comes without its brackets, so they are written again
            // around the old and new references.
            m_edits.set(page,
                body->substr(0, annots->begin) + "[ " + std::string(foundation::unicode::trimmingAsciiSpaces(annots->value.text)) + " "
                    + refs + " ]" + body->substr(annots->end));
        } else {
            throw Failure::unsupportedLayout();
        }
    }

    // The annotation array objects that more than one page names.
    const std::set<std::int64_t>& sharedArrays()
    {
        // Counted once, from the source's own page bodies and not from the edits. If pages 0 and 1
        // share array 9, page 0 gets a copy, and page 1 must still see the array as shared and get
        // a copy too.
        if (!m_sharedArrays) {
            std::map<std::int64_t, int> uses;
            for (const std::int64_t page : m_source.pageNumbers())
                if (const auto body = m_source.body(page))
                    if (const auto annots = PDFSource::value("Annots", *body))
                        if (const auto ref = annots->value.asReference())
                            ++uses[ref->number];
            m_sharedArrays.emplace();
            for (const auto& [number, count] : uses)
                if (count > 1)
                    m_sharedArrays->insert(number);
        }
        return *m_sharedArrays;
    }

    // The keys must match the font names used in the /DA strings, since viewers look those up in
    // the form's resources.
    std::string fonts() const
    {
        return "/Font << /Helv " + referenceText(m_helvetica) + " /ZaDb " + referenceText(m_zapf) + " >>";
    }

    // A resource dictionary with our two fonts added, unless it names /Helv
    // already. A /Font written as a reference is extended in its own object,
    // never given a second /Font entry.
    std::optional<std::string> resourcesWithFonts(std::string_view dr)
    {
        // An empty result tells the caller to keep its resource dictionary as it is.
        if (dr.find("/Helv") != std::string_view::npos)
            return std::nullopt;
        const std::string ours = "/Helv " + referenceText(m_helvetica) + " /ZaDb " + referenceText(m_zapf);
        const auto font = PDFSource::value("Font", dr);
        std::string d(dr);
        if (font && font->value.kind == Kind::dictionary) {
            // The existing fonts stay, and ours are appended inside the same dictionary.
            d = d.substr(0, font->begin) + "<< " + std::string(formedits::dictionaryInner(font->value.text)) + " "
                + ours + " >>" + d.substr(font->end);
        } else if (const auto ref = font ? font->value.asReference() : std::nullopt) {
            const auto body = m_source.body(*ref) ? m_edits.body(ref->number) : std::nullopt;
            if (!body || PDFSource::value("Helv", *body))
                return std::nullopt;
            // The font object itself takes the change, so the dictionary that refers to it needs
            // no new text.
            m_edits.set(ref->number, ObjectWriter::addingEntry(ours, *body));
            return std::nullopt;
        } else if (!font || font->value.kind == Kind::none) {
            d = ObjectWriter::addingEntry(fonts(), d);
        } else {
            return std::nullopt;  // an entry we do not understand is left alone
        }
        return "<< " + std::string(formedits::dictionaryInner(d)) + " >>";
    }

    // Returns the existing form dictionary with the new fields, the fonts and the needed flags
    // added, and its other entries kept. Each step parses the text again, because offsets from an
    // earlier parse no longer fit once the text has changed.
    std::string mergedAcroForm(std::string_view dictionary)
    {
        const std::string refs = joinedReferences(m_fields);
        std::string d(foundation::unicode::trimmingAsciiSpaces(dictionary));

        const auto fields = PDFSource::value("Fields", d);
        if (fields && fields->value.kind == Kind::array) {
            d = d.substr(0, fields->begin) + "[ " + std::string(foundation::unicode::trimmingAsciiSpaces(fields->value.text)) + " " + refs
                + " ]" + d.substr(fields->end);
        } else if (const auto ref = fields ? fields->value.asReference() : std::nullopt) {
            // A field list kept in its own object is copied into the dictionary together with the
            // new references, and that object is left alone. A missing object counts as an empty
            // list.
            const std::string_view stored = foundation::unicode::trimmingAsciiSpaces(m_source.body(*ref).value_or("[]"));
            std::string_view inner;
            if (!stored.empty() && stored.front() == '[')
                inner = stored.substr(1, stored.size() >= 2 ? stored.size() - 2 : 0);
            d = d.substr(0, fields->begin) + "[ " + std::string(foundation::unicode::trimmingAsciiSpaces(inner)) + " " + refs + " ]"
                + d.substr(fields->end);
        } else {
            d = ObjectWriter::addingEntry("/Fields [ " + refs + " ]", d);
        }

        // Text, choice and signature widgets are written without an /AP, so viewers are asked to
        // build their appearances.
        d = settingValue("NeedAppearances", "true", d);

        const auto dr = PDFSource::value("DR", d);
        if (!dr || dr->value.kind == Kind::none) {
            d = ObjectWriter::addingEntry("/DR << " + fonts() + " >>", d);
        } else if (dr->value.kind == Kind::dictionary) {
            if (const auto merged = resourcesWithFonts(dr->value.text))
                d = d.substr(0, dr->begin) + *merged + d.substr(dr->end);
        } else if (const auto ref = dr->value.asReference()) {
            // Resources in an object of their own are changed there, and the form keeps its
            // reference to them.
            if (const auto body = m_source.body(*ref) ? m_edits.body(ref->number) : std::nullopt)
                if (const auto merged = resourcesWithFonts(*body))
                    m_edits.set(ref->number, *merged);
        }

        if (m_hasSignature) {
            // A /SigFlags value that the form already has is kept.
            const auto sig = PDFSource::value("SigFlags", d);
            if (!sig || sig->value.kind == Kind::none)
                d = ObjectWriter::addingEntry("/SigFlags 3", d);
        }
        return d;
    }

    // Returns the number of the form object. A form with its own object is extended under its old
    // number, and a document without a form gets a new one.
    std::int64_t writeAcroForm()
    {
        const auto catalog = m_edits.body(m_source.catalogNumber());
        if (!catalog)
            throw Failure::unsupportedLayout();
        const auto form = PDFSource::value("AcroForm", *catalog);
        if (const auto ref = form ? form->value.asReference() : std::nullopt) {
            const auto body = m_source.body(*ref) ? m_edits.body(ref->number) : std::nullopt;
            if (!body)
                throw Failure::noSuchObject(ref->number);
            m_edits.set(ref->number, mergedAcroForm(*body));
            m_formRef = *ref;
            return ref->number;
        }
        // A form written inside the catalog moves to a new object; linkAcroForm then puts a
        // reference in its place.
        if (form && form->value.kind == Kind::dictionary)
            return add(mergedAcroForm(form->value.text));
        return add("<< /Fields [ " + joinedReferences(m_fields) + " ] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << "
            + fonts() + " >>" + (m_hasSignature ? " /SigFlags 3" : "") + " >>");
    }

    // Leaves the catalog alone when it already names this form object, so only a new or moved form
    // changes it.
    void linkAcroForm(std::int64_t form)
    {
        const std::int64_t number = m_source.catalogNumber();
        const auto catalog = m_edits.body(number);
        if (!catalog)
            throw Failure::unsupportedLayout();
        const auto entry = PDFSource::value("AcroForm", *catalog);
        if (entry) {
            if (const auto ref = entry->value.asReference(); ref && ref->number == form)
                return;
        }
        const std::string ref = m_formRef && m_formRef->number == form ? referenceText(*m_formRef) : referenceText(form);
        m_edits.set(number, settingValue("AcroForm", ref, *catalog));
    }

    const PDFSource& m_source;
    ObjectWriter& m_writer;
    BodyEdits m_edits;
    std::int64_t m_helvetica = 0;
    std::int64_t m_zapf = 0;
    // Root fields in writing order: single widgets and radio parents, without the radio kids.
    std::vector<std::int64_t> m_fields;
    // Widget object numbers by zero-based page index, not by the page's object number.
    std::map<std::int64_t, std::vector<std::int64_t>> m_pageWidgets;
    std::optional<ObjectRef> m_formRef;
    // Unset until sharedArrays first runs; after that an empty set is a valid answer, meaning that
    // no array is shared.
    std::optional<std::set<std::int64_t>> m_sharedArrays;
    bool m_hasSignature = false;
};

}  // namespace

// Combines the bits common to all kinds with those of the spec's own kind. A required multiline
// text field gives 2 + 4096 + 4194304 = 4198402. Check boxes and signatures only ever get the two
// low bits.
std::int64_t fieldFlags(const FormWidgetSpec& spec)
{
    std::int64_t flags = (spec.readOnly ? 1 : 0) | (spec.required ? 2 : 0);
    if (const auto* text = std::get_if<FormWidgetSpec::Text>(&spec.kind)) {
        flags |= (text->multiline ? 4096 : 0) | (text->isPassword ? 8192 : 0) | 4194304;
    } else if (std::holds_alternative<FormWidgetSpec::Radio>(spec.kind)) {
        flags |= 16384;
    } else if (const auto* choice = std::get_if<FormWidgetSpec::Choice>(&spec.kind)) {
        // A plain combo box gives 131072 + 4194304 = 4325376; a list box leaves out the first of
        // these.
        flags |= (choice->isList ? 0 : 131072) | (choice->editable ? 262144 : 0) | 4194304;
    }
    return flags;
}

// Unlike write, this accepts an empty list, and the result then still holds the two fonts and the
// form dictionary.
std::string update(const std::vector<FormWidgetSpec>& specs, const PDFSource& source)
{
    ObjectWriter writer(source);
    Builder(source, writer).build(specs);
    return writer.finish(source.trailer());
}

void write(const std::vector<FormWidgetSpec>& specs, const std::filesystem::path& file, const UpdateOptions& options)
{
    if (specs.empty())
        throw Failure::nothingToWrite();
    PDFFileUpdate fileUpdate = PDFFileUpdate::open(file, options);
    Builder(fileUpdate.source(), fileUpdate.writer()).build(specs);
    // The commit comes last, so an exception thrown while building leaves the file as it was.
    fileUpdate.commit(fileUpdate.source().trailer());
}

}  // namespace quillo::pdf::PDFFormWriter
