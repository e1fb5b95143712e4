#include "quillo/pdf/forms/PDFFormReader.h"

#include "platform/foundation/Unicode.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/pdf/forms/PlatformFormDocument.h"
#include "quillo/pdf/objects/PDFLexer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

namespace quillo::pdf::PDFFormReader {

namespace {

namespace unicode = foundation::unicode;
using graphics::Rect;
using Control = FormAnnotationInfo::Control;

constexpr std::int64_t kMultiline = 4096;
constexpr std::int64_t kRadio = 32768;
constexpr std::int64_t kCombo = 131072;

bool isWidget(const FormAnnotationInfo& annotation)
{
    std::string type = annotation.typeName;
    for (char& c : type)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return type == "widget";
}

// A number gives its integer value; a text a strict decimal integer.
std::optional<std::int64_t> integerOf(const FormEntry& entry)
{
    if (const double* n = std::get_if<double>(&entry)) {
        if (!std::isfinite(*n) || std::fabs(*n) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(*n);
    }
    return lexer::signedInteger(std::get<std::string>(entry));
}

std::optional<std::int64_t> integerEntry(const std::map<std::string, FormEntry>& entries, const std::string& key)
{
    const auto it = entries.find(key);
    return it == entries.end() ? std::nullopt : integerOf(it->second);
}

std::optional<std::string> textEntry(const std::map<std::string, FormEntry>& entries, const std::string& key)
{
    const auto it = entries.find(key);
    if (it == entries.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second))
        return *text;
    return std::nullopt;
}

std::int64_t fieldFlags(const FormAnnotationInfo& a)
{
    if (const auto own = integerEntry(a.entries, "Ff"))
        return *own;
    if (a.parentEntries)
        if (const auto inherited = integerEntry(*a.parentEntries, "Ff"))
            return *inherited;
    return 0;
}

PDFFormField::Kind kindOf(const FormAnnotationInfo& a, std::int64_t flags)
{
    using Kind = PDFFormField::Kind;
    if (a.fieldType == "Btn") {
        switch (a.control) {
        case Control::pushButton: return Kind::button;
        case Control::radioButton: return Kind::radio;
        case Control::checkBox: return Kind::checkbox;
        case Control::unknown: return (flags & kRadio) ? Kind::radio : Kind::checkbox;
        }
    }
    if (a.fieldType == "Ch")
        return (flags & kCombo) ? Kind::dropdown : Kind::list;
    if (a.fieldType == "Sig")
        return Kind::signature;
    if (a.fieldType == "Tx")
        return (flags & kMultiline) ? Kind::multilineText : Kind::text;
    return Kind::text;
}

std::string buttonState(const FormAnnotationInfo& a)
{
    std::string state = textEntry(a.entries, "AS").value_or(textEntry(a.entries, "V").value_or("Off"));
    if (!state.empty() && state.front() == '/')
        state.erase(0, 1);
    return state;
}

double top(const Rect& r) { return r.maxY(); }

// Whether `a` comes before `b` in reading order: rows from the top, then left
// to right. Not transitive for staggered widgets.
bool comesBefore(const Rect& a, const Rect& b)
{
    const double d = std::fabs(top(a) - top(b));
    const double h = std::max(a.standardized().height, b.standardized().height);
    if (d > 0.6 * h)
        return top(a) > top(b);
    return a.minX() < b.minX();
}

// A stable insertion sort: it accepts a test that is not a strict weak order
// (which std::stable_sort may not) and always ends.
void sortInReadingOrder(std::vector<const FormAnnotationInfo*>& widgets)
{
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        const FormAnnotationInfo* item = widgets[i];
        std::size_t j = i;
        while (j > 0 && comesBefore(item->bounds, widgets[j - 1]->bounds)) {
            widgets[j] = widgets[j - 1];
            --j;
        }
        widgets[j] = item;
    }
}

bool isLeader(char32_t c)
{
    return c == '.' || c == '_' || c == '-' || c == 0x2013 || c == 0x2014;
}

// Replaces every run of two or more characters passing `test` by one space.
std::u32string collapsingRuns(const std::u32string& text, bool (*test)(char32_t))
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && test(text[j]))
            ++j;
        if (j - i >= 2) {
            out += U' ';
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool isSpaceLike(char32_t c)
{
    return unicode::isWhitespaceOrNewline(c);
}

std::u32string trimming(std::u32string text, std::u32string_view set)
{
    const auto first = text.find_first_not_of(set);
    if (first == std::u32string::npos)
        return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

Rect frameOf(const Rect& bounds, const FormPageInfo& page)
{
    const Rect& box = page.mediaBox;
    if (!(box.width > 0) || !(box.height > 0))
        return {};
    const Rect local = bounds.standardized().offsetBy(-box.minX(), -box.minY());
    const Rect d = pdfdoc::displayRectFromPageRect(local, page.rotation, box);
    const graphics::Size shown = pdfdoc::displaySize(box, page.rotation);
    return { d.minX() / shown.width, (shown.height - d.maxY()) / shown.height, d.width / shown.width,
        d.height / shown.height };
}

// The frames of a page's widgets but one (and, for a radio group, but the
// group's own buttons).
struct Neighbours {
    const std::vector<Rect>& frames;
    std::size_t self;
    const std::vector<std::size_t>* group = nullptr;

    template <class Visit>
    void forEach(Visit visit) const
    {
        for (std::size_t j = 0; j < frames.size(); ++j)
            if (j != self && !(group && std::find(group->begin(), group->end(), j) != group->end()))
                visit(frames[j]);
    }
};

// The cleaned text of the first probe (in order) that reads a label of more
// than one character; probes too small to hold text are skipped.
std::string firstLabelIn(const FormPageInfo& page, const std::vector<Rect>& probes)
{
    for (const Rect& probe : probes) {
        if (!(probe.width > 4) || !(probe.height > 2))
            continue;
        const std::string label = cleanedLabel(page.textIn(probe));
        if (unicode::graphemeCount(label) > 1)
            return label;
    }
    return {};
}

// The text that names a widget: on its own line beside it (left first, or
// right first for right-to-left text), for a tall box also beside its first
// line, else just above it. A neighbouring
// widget ends each probe: text beyond it, or on the line of another widget
// above (a choice's options, say), is that widget's, not this one's.
std::string guessLabel(const FormPageInfo& page, bool rightToLeft, const Rect& bounds, const Neighbours& neighbours)
{
    if (!page.textIn)
        return {};
    const Rect f = bounds.standardized();
    const Rect b = page.mediaBox.standardized();
    // The widget's line: its whole height for a one-line box, so a label a
    // little above or below its middle still counts; the middle half of a
    // taller one.
    const double pad = f.height <= 40 ? 0 : std::max(0.25 * f.height, 2.0);
    const double bandHeight = std::max(f.height - 2 * pad, 4.0);
    const double bandBottom = f.minY() + pad;
    const auto onLine = [&](const Rect& o) { return o.maxY() > bandBottom && o.minY() < bandBottom + bandHeight; };
    double leftX = std::max(f.minX() - 260, b.minX());
    double rightX = std::min(f.maxX() + 260, b.maxX());
    neighbours.forEach([&](const Rect& o) {
        if (!onLine(o))
            return;
        if (o.maxX() <= f.minX())
            leftX = std::max(leftX, o.maxX());
        else if (o.minX() >= f.maxX())
            rightX = std::min(rightX, o.minX());
    });
    const Rect left { leftX, bandBottom, f.minX() - leftX, bandHeight };
    const Rect right { f.maxX(), bandBottom, rightX - f.maxX(), bandHeight };
    Rect above { f.minX() - 20, f.maxY() + 1, f.width + 40, 22 };
    neighbours.forEach([&](const Rect& o) {
        const bool sameColumn = o.maxX() > above.minX() - 260 && o.minX() < above.maxX() + 260;
        if (sameColumn && o.maxY() > above.minY() && o.minY() < above.maxY())
            above.height = std::min(above.height, o.minY() - above.minY());
    });
    // A taller box (a paragraph) is often named on its first line, beside its top.
    std::vector<Rect> probes = rightToLeft ? std::vector<Rect> { right, left } : std::vector<Rect> { left, right };
    if (pad > 0) {
        const double top = std::min(22.0, f.height / 2);
        const Rect leftTop { leftX, f.maxY() - top, f.minX() - leftX, top };
        const Rect rightTop { f.maxX(), f.maxY() - top, rightX - f.maxX(), top };
        probes.push_back(rightToLeft ? rightTop : leftTop);
        probes.push_back(rightToLeft ? leftTop : rightTop);
    }
    probes.push_back(above);
    return firstLabelIn(page, probes);
}

// The text that names a radio group, whose buttons may carry their own
// captions beside them ("Small", "Medium"): on the line of its first button
// before it (left, or right for right-to-left text), else on the line just
// above the group, from a label's width before the group to its end. The
// text after a button is that option's caption, never the group's title.
std::string guessGroupLabel(const FormPageInfo& page, bool rightToLeft, const Rect& first, const Rect& group,
                            const Neighbours& neighbours)
{
    if (!page.textIn)
        return {};
    const Rect f = first.standardized();
    const Rect g = group.standardized();
    const Rect b = page.mediaBox.standardized();
    const auto onLine = [&](const Rect& o) { return o.maxY() > f.minY() && o.minY() < f.maxY(); };
    double beforeX = rightToLeft ? std::min(f.maxX() + 260, b.maxX()) : std::max(f.minX() - 260, b.minX());
    neighbours.forEach([&](const Rect& o) {
        if (!onLine(o))
            return;
        if (!rightToLeft && o.maxX() <= f.minX())
            beforeX = std::max(beforeX, o.maxX());
        else if (rightToLeft && o.minX() >= f.maxX())
            beforeX = std::min(beforeX, o.minX());
    });
    const Rect before = rightToLeft ? Rect { f.maxX(), f.minY(), beforeX - f.maxX(), f.height }
                                    : Rect { beforeX, f.minY(), f.minX() - beforeX, f.height };
    const double startX = rightToLeft ? g.minX() - 20 : std::max(g.minX() - 260, b.minX());
    const double endX = rightToLeft ? std::min(g.maxX() + 260, b.maxX()) : g.maxX() + 20;
    Rect above { startX, g.maxY() + 1, endX - startX, 22 };
    neighbours.forEach([&](const Rect& o) {
        if (o.maxX() > above.minX() && o.minX() < above.maxX() && o.maxY() > above.minY() && o.minY() < above.maxY())
            above.height = std::min(above.height, o.minY() - above.minY());
    });
    return firstLabelIn(page, {before, above});
}

// Whether a label is only the field's name again, read as a title reads it
// (case, underscores and dots aside).
bool namesItself(const std::string& label, const std::string& name)
{
    const auto plain = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            const char folded = c == '_' || c == '.' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (folded != ' ' || (!out.empty() && out.back() != ' '))
                out.push_back(folded);
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    };
    return !name.empty() && plain(label) == plain(name);
}

std::optional<PDFFormField> fieldOf(const FormAnnotationInfo& a, const FormPageInfo& page, int pageIndex, std::size_t index,
                                    const Neighbours& others)
{
    const Rect bounds = a.bounds.standardized();
    if (bounds.width <= 1 || bounds.height <= 1)
        return std::nullopt;

    PDFFormField field;
    const std::int64_t flags = fieldFlags(a);
    field.kind = kindOf(a, flags);
    field.pageIndex = pageIndex;
    const std::string position = std::to_string(pageIndex + 1) + "_" + std::to_string(index + 1);
    field.name = a.fieldName.value_or("field_" + position);
    // An office suite gives a control without a tooltip its own name as
    // /TU ("comments", "contact"): that says nothing the name does not, and
    // the page's printed label says more.
    const auto says = [&](const std::string& text) {
        return !unicode::trimmingWhitespaceAndNewlines(text).empty() && !namesItself(text, field.name);
    };
    if (a.userName && says(*a.userName)) {
        field.label = *a.userName;
    } else if (const auto tu = textEntry(a.entries, "TU"); tu && says(*tu)) {
        field.label = *tu;
    }
    field.onState = a.buttonState == "Off" ? "Yes" : a.buttonState;
    const bool isButton = field.kind == PDFFormField::Kind::checkbox || field.kind == PDFFormField::Kind::radio;
    field.value = isButton ? buttonState(a) : a.stringValue.value_or("");
    field.options = a.choices;
    field.required = (flags & 2) != 0;
    field.readOnly = (flags & 1) != 0;
    field.maxLength = integerEntry(a.entries, "MaxLen");
    const std::int64_t quadding = integerEntry(a.entries, "Q").value_or(0);
    if (field.label.empty())
        field.guessedLabel = guessLabel(page, quadding == 2, bounds, others);
    field.id = std::to_string(pageIndex) + "-" + std::to_string(index) + "-" + field.name;
    field.frame = frameOf(bounds, page);
    field.isRTL = quadding == 2 || containsArabic(field.label + field.guessedLabel);
    return field;
}

}  // namespace

std::string cleanedLabel(std::string_view raw)
{
    std::u32string text = unicode::decodeUtf8(raw);
    std::replace(text.begin(), text.end(), U'\n', U' ');
    text = collapsingRuns(text, isLeader);
    text = collapsingRuns(text, isSpaceLike);
    text = trimming(std::move(text), U" \t:\uFF1A;\u060C/|");

    std::vector<std::u32string> words;
    for (std::size_t i = 0; i < text.size();) {
        const auto end = std::min(text.find(U' ', i), text.size());
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    if (words.size() >= 8) {
        text.clear();
        for (std::size_t w = words.size() - 7; w < words.size(); ++w) {
            if (!text.empty())
                text += U' ';
            text += words[w];
        }
    }
    return unicode::encodeUtf8(trimming(std::move(text), U" :\uFF1A\u060C"));
}

std::vector<PDFFormField> fields(const FormDocumentSource& document)
{
    std::vector<PDFFormField> out;
    for (int p = 0; p < document.pageCount(); ++p) {
        const auto page = document.page(p);
        if (!page)
            continue;
        std::vector<const FormAnnotationInfo*> widgets;
        for (const FormAnnotationInfo& a : page->annotations)
            if (isWidget(a))
                widgets.push_back(&a);
        sortInReadingOrder(widgets);
        std::vector<Rect> frames;
        for (const FormAnnotationInfo* widget : widgets)
            frames.push_back(widget->bounds.standardized());
        const std::size_t firstOfPage = out.size();
        std::vector<std::size_t> widgetOf;  // the widget of each field of the page
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if (auto field = fieldOf(*widgets[i], *page, p, i, {frames, i})) {
                out.push_back(std::move(*field));
                widgetOf.push_back(i);
            }
        // A radio group without a stored description is titled as a whole.
        std::map<std::string, std::vector<std::size_t>> groups;  // name → fields of the page, in reading order
        for (std::size_t k = firstOfPage; k < out.size(); ++k)
            if (out[k].kind == PDFFormField::Kind::radio && out[k].label.empty())
                groups[out[k].name].push_back(k);
        for (const auto& [name, members] : groups) {
            std::vector<std::size_t> own;
            Rect group = frames[widgetOf[members.front() - firstOfPage]];
            for (const std::size_t k : members) {
                own.push_back(widgetOf[k - firstOfPage]);
                group = group.unionWith(frames[own.back()]);
            }
            const std::size_t first = own.front();
            const bool rightToLeft = integerEntry(widgets[first]->entries, "Q").value_or(0) == 2;
            const std::string title =
                guessGroupLabel(*page, rightToLeft, frames[first], group, Neighbours{frames, first, &own});
            for (const std::size_t k : members) {
                out[k].guessedLabel = title;
                out[k].isRTL = rightToLeft || containsArabic(title);
            }
        }
    }
    return out;
}

bool hasFields(const FormDocumentSource& document)
{
    for (int p = 0; p < document.pageCount(); ++p) {
        const auto page = document.page(p);
        if (page && std::any_of(page->annotations.begin(), page->annotations.end(), isWidget))
            return true;
    }
    return false;
}

std::vector<PDFFormField> fields(const pdfdoc::Document& document)
{
    return fields(PlatformFormDocument(document));
}

bool hasFields(const pdfdoc::Document& document)
{
    return hasFields(PlatformFormDocument(document));
}

}  // namespace quillo::pdf::PDFFormReader
