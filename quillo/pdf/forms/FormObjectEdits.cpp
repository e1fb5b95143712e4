/*
 * Edits PDF objects as text: a value is located in a dictionary, its span is cut out, and the new
 * text is spliced in, so the rest of the body stays byte for byte. Lookups read the source file
 * and can follow references or climb /Parent links, while BodyEdits layers the changes of the
 * running update over it. Code that changes an object more than once must start from
 * BodyEdits::body, since setting a body replaces the whole of it. Removing the form uses these
 * pieces on the pages, their annotation arrays and the catalogue.
 */
#include "quillo/pdf/forms/FormObjectEdits.h"

#include "quillo/pdf/objects/TextCoding.h"

#include "platform/foundation/Unicode.h"

#include <charconv>
#include <cmath>
#include <set>
#include <vector>

namespace quillo::pdf::formedits {

std::string settingValue(std::string_view key, std::string_view value, std::string_view dictionary)
{
    const auto entry = PDFSource::value(key, dictionary);
    if (!entry || entry->value.kind == PDFSource::Value::Kind::none)
        return ObjectWriter::addingEntry("/" + std::string(key) + " " + std::string(value), dictionary);
    // The span covers the value and not its key: setting Contents to [ 7 0 R ] in << /Contents 5 0
    // R >> gives << /Contents [ 7 0 R ] >>.
    std::string out(dictionary.substr(0, entry->begin));
    out += value;
    out += dictionary.substr(entry->end);
    return out;
}

std::vector<double> numbers(std::string_view arrayText)
{
    std::vector<double> out;
    std::size_t pos = 0;
    while (pos < arrayText.size()) {
        const auto start = arrayText.find_first_not_of(" \t\r\n\f", pos);
        if (start == std::string_view::npos)
            break;
        const auto end = std::min(arrayText.find_first_of(" \t\r\n\f", start), arrayText.size());
        std::string_view piece = arrayText.substr(start, end - start);
        // from_chars does not accept a leading plus sign, so it is taken off first.
        if (piece.starts_with('+'))
            piece.remove_prefix(1);
        double v = 0;
        const auto [last, error] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // A token must be used up to its end, so "12pt" is skipped rather than read as 12. The
        // finite test is needed because from_chars also reads "inf" and "nan".
        if (error == std::errc() && last == piece.data() + piece.size() && std::isfinite(v))
            out.push_back(v);
        pos = end;
    }
    return out;
}

std::optional<PDFFormWriter::Rect> rectOf(std::string_view dictionary)
{
    const auto entry = PDFSource::value("Rect", dictionary);
    if (!entry || entry->value.kind != PDFSource::Value::Kind::array)
        return std::nullopt;
    // The call is qualified because the local variable of the same name hides the function.
    // Numbers after the fourth are ignored.
    const std::vector<double> numbers = formedits::numbers(entry->value.text);
    if (numbers.size() < 4)
        return std::nullopt;
    const double a = numbers[0], b = numbers[1], c = numbers[2], d = numbers[3];
    // Opposite corners may be given either way round: [100 700 50 720] becomes origin 50, 700 with
    // width 50 and height 20.
    return PDFFormWriter::Rect { std::min(a, c), std::min(b, d), std::abs(c - a), std::abs(d - b) };
}

std::string referenceText(const ObjectRef& ref)
{
    return coding::decimal(ref.number) + " " + coding::decimal(ref.generation) + " R";
}

std::string referenceText(std::int64_t number)
{
    return coding::decimal(number) + " 0 R";
}

std::string_view dictionaryInner(std::string_view dictionary)
{
    std::string_view t = foundation::unicode::trimmingAsciiSpaces(dictionary);
    // Four characters are the least that hold both markers, so the subtraction cannot wrap and
    // "<<>>" gives an empty text. Text without the markers comes back only trimmed.
    if (t.size() >= 4 && t.substr(0, 2) == "<<" && t.substr(t.size() - 2) == ">>")
        t = foundation::unicode::trimmingAsciiSpaces(t.substr(2, t.size() - 4));
    return t;
}

std::optional<std::string> ownName(std::string_view body)
{
    const auto t = PDFSource::value("T", body);
    if (!t || t->value.kind != PDFSource::Value::Kind::other)
        return std::nullopt;
    std::string name = PDFSource::text(t->value.text);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::optional<std::string> BodyEdits::body(std::int64_t number) const
{
    // An edited body wins over the stored one. The result is a copy, so a caller can go on using
    // it while it sets a new body for the same object.
    if (const auto it = m_bodies.find(number); it != m_bodies.end())
        return it->second;
    if (const auto b = m_writer.source().body(number))
        return std::string(*b);
    return std::nullopt;
}

void BodyEdits::set(std::int64_t number, std::string body)
{
    // The writer is given the text before it is moved into the map; the other way round it would
    // receive a moved-from string.
    m_writer.set(number, body);
    m_bodies[number] = std::move(body);
}

// When the object is not found the reference itself is returned, and a reference found behind a
// reference is not followed further, so callers check the kind of the result.
PDFSource::Value resolved(const PDFSource& source, const PDFSource::Value& value)
{
    if (const auto ref = value.asReference())
        if (const auto body = source.body(*ref))
            return PDFSource::readValue(*body, 0).first;
    return value;
}

std::optional<PDFSource::Value> entry(const PDFSource& source, std::string_view key, std::string_view dictionary)
{
    const auto found = PDFSource::value(key, dictionary);
    if (!found || found->value.kind == PDFSource::Value::Kind::none)
        return std::nullopt;
    return resolved(source, found->value);
}

std::optional<PDFSource::Value> inherited(const PDFSource& source, std::string_view body, std::string_view key,
                                          int maxDepth)
{
    // Holds the parents visited so far. The starting node's number is not known here, so in a loop
    // A, B, A the first node is looked at twice before the repeated B ends the search.
    std::set<std::int64_t> seen;
    // The bound is inclusive: a depth of 0 looks at the node alone, 64 at the node and up to 64
    // above it.
    for (int depth = 0; depth <= maxDepth; ++depth) {
        if (const auto value = entry(source, key, body))
            return value;
        const auto parent = PDFSource::value("Parent", body);
        const auto ref = parent ? parent->value.asReference() : std::nullopt;
        if (!ref || !seen.insert(ref->number).second)
            break;
        const auto next = source.body(*ref);
        if (!next)
            break;
        body = *next;
    }
    return std::nullopt;
}

namespace {

// The items of an annotation array without the widgets: references to widget
// objects and inline widget dictionaries go; everything else stays as written.
std::string withoutWidgets(std::string_view items, const std::set<std::int64_t>& widgets)
{
    // Takes the inside of an array and returns a complete one: "7 0 R 8 0 R 9 0 R" with widget 8
    // becomes [ 7 0 R 9 0 R ], and [ ] when nothing is kept.
    std::string kept;
    std::size_t pos = 0;
    while (true) {
        const auto [value, end] = PDFSource::readValue(items, pos);
        // Stopping when the position does not advance keeps text that cannot be read from looping
        // forever.
        if (value.kind == PDFSource::Value::Kind::none || end <= pos)
            break;
        const auto begin = items.find_first_not_of(" \t\r\n\f", pos);
        bool drop = false;
        // A reference is judged by its object number alone; an inline dictionary has no number, so
        // its /Subtype decides.
        if (const auto ref = value.asReference())
            drop = widgets.count(ref->number) > 0;
        else if (value.kind == PDFSource::Value::Kind::dictionary)
            if (const auto subtype = PDFSource::value("Subtype", value.text))
                drop = subtype->value.isName("Widget");
        if (!drop) {
            if (!kept.empty())
                kept += ' ';
            kept += foundation::unicode::trimmingAsciiSpaces(items.substr(begin, end - begin));
        }
        pos = end;
    }
    return "[ " + kept + (kept.empty() ? "]" : " ]");
}

}  // namespace

bool removeForm(const PDFSource& source, BodyEdits& edits)
{
    std::set<std::int64_t> widgets;
    for (const PDFSource::Widget& widget : source.widgets())
        widgets.insert(widget.number);
    // Leaves before any edit, so a form dictionary in a file without widgets stays in the
    // catalogue.
    if (widgets.empty())
        return false;

    for (const std::int64_t page : source.pageNumbers()) {
        // Read through the edits, so a page already rewritten in this update keeps its new content
        // and resources.
        const auto body = edits.body(page);
        if (!body)
            continue;
        const auto annots = PDFSource::value("Annots", *body);
        if (!annots)
            continue;
        if (annots->value.kind == PDFSource::Value::Kind::array) {
            // The array sits in the page itself, so only its span in the page body is replaced.
            edits.set(page, body->substr(0, annots->begin) + withoutWidgets(annots->value.text, widgets)
                    + body->substr(annots->end));
        } else if (const auto ref = annots->value.asReference(); ref && source.body(*ref)) {
            // The array is an object of its own, so that object is edited and the page is left
            // alone. Pages sharing it set the same result again, as it is worked out from the
            // source each time. The brackets come off because withoutWidgets expects the inside
            // and adds its own.
            std::string_view array = foundation::unicode::trimmingAsciiSpaces(*source.body(*ref));
            if (array.size() >= 2 && array.front() == '[' && array.back() == ']')
                array = array.substr(1, array.size() - 2);
            edits.set(ref->number, withoutWidgets(array, widgets));
        }
    }

    // Only the catalogue's entry goes; the field objects are not edited, they just lose this link
    // and those from the pages.
    if (const auto catalog = edits.body(source.catalogNumber()); catalog) {
        const auto form = PDFSource::value("AcroForm", *catalog);
        if (form && form->value.kind != PDFSource::Value::Kind::none)
            edits.set(source.catalogNumber(), ObjectWriter::removingKey("AcroForm", *catalog));
    }
    return true;
}

}  // namespace quillo::pdf::formedits
