/*
 * Draws what the text and choice fields of a form show and stores the drawings in the file as the
 * widgets' normal appearances. Each widget is first reduced to a plain description, all
 * descriptions are drawn as pages of one scratch document, and each page is then carried over as
 * objects that its widget refers to. New and changed objects pass through one set of edits and are
 * committed together at the end, after the form's fonts have been completed. When no widget can be
 * drawn, nothing is committed.
 */
#include "quillo/pdf/forms/FormAppearances.h"

#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/pdf/forms/FormFlattenRenderer.h"
#include "quillo/pdf/forms/FormObjectEdits.h"
#include "quillo/pdf/forms/ScratchDrawings.h"
#include "quillo/pdf/objects/PDFFormWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quillo::pdf::FormAppearances {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Rect;

// Flags of the field's /Ff entry: bits 13 and 14, counted from 1.
constexpr std::uint32_t kMultiline = 4096;
constexpr std::uint32_t kPassword = 8192;
constexpr double kBorderWidth = 1;

// Splits at white space only, so "/Helv 12 Tf 0 g" gives five tokens. They are views into `text`,
// which must outlive them.
std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto begin = text.find_first_not_of(" \t\r\n\f", pos);
        if (begin == std::string_view::npos)
            break;
        const auto end = std::min(text.find_first_of(" \t\r\n\f", begin), text.size());
        out.push_back(text.substr(begin, end - begin));
        pos = end;
    }
    return out;
}

// The whole token must be a finite number: "12pt" is refused because characters are left over, and
// "nan" because it is not finite.
std::optional<double> numberOf(std::string_view token)
{
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A colour of 1 (grey), 3 (RGB) or 4 (CMYK) components; absent for any other count.
std::optional<Color> colorOf(const std::vector<double>& c)
{
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    if (c.size() == 1)
        return Color{unit(c[0]), unit(c[0]), unit(c[0]), 1};
    if (c.size() == 3)
        return Color{unit(c[0]), unit(c[1]), unit(c[2]), 1};
    if (c.size() == 4) {
        // Black darkens what the other inks leave: cyan 0.2 with black 0.5 gives a red of 0.8 *
        // 0.5 = 0.4.
        const double k = unit(c[3]);
        return Color{(1 - unit(c[0])) * (1 - k), (1 - unit(c[1])) * (1 - k), (1 - unit(c[2])) * (1 - k), 1};
    }
    return std::nullopt;
}

// The fill colour a default appearance sets ("0 g", "0.2 0.2 0.6 rg",
// "0 0 0 1 k"); black when it sets none.
Color textColor(std::string_view da)
{
    const auto t = tokens(da);
    Color color = Color::black();
    // Operators are taken in order and a later colour replaces an earlier one, so "0 g 1 0 0 rg"
    // gives red.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t count = t[i] == "g" ? 1 : t[i] == "rg" ? 3 : t[i] == "k" ? 4 : 0;
        // The operands stand before their operator; one with too few tokens in front of it is
        // passed over.
        if (count == 0 || i < count)
            continue;
        std::vector<double> c;
        for (std::size_t j = i - count; j < i; ++j)
            if (const auto v = numberOf(t[j]))
                c.push_back(*v);
        if (const auto found = colorOf(c))
            color = *found;
    }
    return color;
}

using Kind = PDFSource::Value::Kind;
using formedits::BodyEdits;
using formedits::entry;
using formedits::inherited;
using formedits::resolved;
using formedits::referenceText;
using formedits::settingValue;

// What a widget's appearance shows, read from the file.
struct Look {
    // The object number, under which the finished appearance is stored later.
    std::int64_t widget = 0;
    PDFFormWriter::Rect rect;
    std::string fieldType;  // "Tx" or "Ch"
    std::int64_t flags = 0;
    std::string value;
    std::string defaultAppearance;
    // Empty when no resource dictionary names the font; fontChoice then falls back to Helvetica.
    std::string baseFont;
    // Components as the file gives them, neither counted nor clamped; colorOf decides whether they
    // make a colour. An empty list means that nothing is painted.
    std::vector<double> background;
    std::vector<double> border;
    // 1 centres and 2 aligns right; with other values the direction of the text decides.
    std::int64_t quadding = 0;
};

// Literal strings start with "(" and hexadecimal ones with "<". Dictionaries start with "<<" but
// have a kind of their own, so the first test keeps them out.
bool isString(const PDFSource::Value& value)
{
    return value.kind == Kind::other && (value.text.starts_with('(') || value.text.starts_with('<'));
}

std::vector<double> numbers(const std::optional<PDFSource::Value>& array)
{
    if (!array || array->kind != Kind::array)
        return {};
    return formedits::numbers(array->text);
}

// The name of the font a default appearance sets ("/Helv 12 Tf" gives
// "Helv", decoded); "" when it sets none.
std::string fontName(std::string_view da)
{
    const auto t = tokens(da);
    // Searched from the end because the last Tf is the one in force. The name stands two tokens
    // before it, ahead of the size.
    for (std::size_t i = t.size(); i-- > 1;)
        if (t[i] == "Tf" && i >= 2 && t[i - 2].starts_with('/'))
            return PDFSource::decodeName(t[i - 2].substr(1));
    return {};
}

// The form dictionary's text and where it is kept.
struct Form {
    // A copy: changes to it reach the file only through storeForm.
    std::string text;
    std::optional<ObjectRef> object;  // absent: written inside the catalogue
};

std::optional<Form> formOf(const PDFSource& source, BodyEdits& edits)
{
    const auto catalog = edits.body(source.catalogNumber());
    if (!catalog)
        return std::nullopt;
    const auto found = PDFSource::value("AcroForm", *catalog);
    if (!found)
        return std::nullopt;
    if (const auto ref = found->value.asReference()) {
        // The source is asked with the full reference, the edits only with the number. Without the
        // first test, a reference to an object that is not there could pass.
        const auto body = source.body(*ref) ? edits.body(ref->number) : std::nullopt;
        if (!body)
            return std::nullopt;
        return Form{*body, *ref};
    }
    if (found->value.kind == Kind::dictionary)
        return Form{std::string(found->value.text), std::nullopt};
    return std::nullopt;
}

void storeForm(const PDFSource& source, BodyEdits& edits, const Form& form)
{
    if (form.object) {
        edits.set(form.object->number, form.text);
        return;
    }
    // The catalogue is read again and the place of the entry found afresh, since an earlier edit
    // could have moved it. formOf has found the entry here before, which is why neither result is
    // tested.
    const std::string catalog = *edits.body(source.catalogNumber());
    const auto found = PDFSource::value("AcroForm", catalog);
    edits.set(source.catalogNumber(), catalog.substr(0, found->begin) + form.text + catalog.substr(found->end));
}

// The /BaseFont of the font `name` in a resource dictionary; "" when it has none.
std::string baseFontIn(const PDFSource& source, const std::optional<PDFSource::Value>& resources, const std::string& name)
{
    if (!resources || resources->kind != Kind::dictionary || name.empty())
        return {};
    const auto fonts = entry(source, "Font", resources->text);
    if (!fonts || fonts->kind != Kind::dictionary)
        return {};
    const auto font = entry(source, name, fonts->text);
    if (!font || font->kind != Kind::dictionary)
        return {};
    const auto base = entry(source, "BaseFont", font->text);
    return base && base->kind == Kind::name ? PDFSource::decodeName(base->text) : std::string();
}

std::optional<Look> lookOf(const PDFSource& source, const PDFSource::Widget& widget, const std::optional<Form>& form)
{
    // A field may keep its type, flags, value and alignment on a parent, so these are looked up
    // through the chain of parents, up to a fixed depth. Buttons and signatures are neither Tx nor
    // Ch and get no look.
    const auto type = inherited(source, widget.body, "FT", pdfdoc::kMaxFieldDepth);
    if (!type || !(type->isName("Tx") || type->isName("Ch")))
        return std::nullopt;
    const auto rect = formedits::rectOf(widget.body);
    // Written as "not greater than" because a comparison with NaN is false: a plain "at most 1"
    // would let such a size through. Infinite sizes are refused by the tests after it.
    if (!rect || !(rect->width > 1) || !(rect->height > 1) || !std::isfinite(rect->width) || !std::isfinite(rect->height))
        return std::nullopt;
    Look look;
    look.widget = widget.number;
    look.rect = *rect;
    look.fieldType = type->isName("Tx") ? "Tx" : "Ch";
    if (const auto flags = inherited(source, widget.body, "Ff", pdfdoc::kMaxFieldDepth))
        look.flags = flags->asInteger().value_or(0);
    // A list with several choices keeps them in an array, of which the first is shown. Without a
    // usable string the value stays empty, and the widget gets only its background and border.
    if (const auto value = inherited(source, widget.body, "V", pdfdoc::kMaxFieldDepth)) {
        if (isString(*value))
            look.value = PDFSource::text(value->text);
        else if (value->kind == Kind::array)
            if (const auto first = PDFSource::readValue(value->text, 0).first; isString(first))
                look.value = PDFSource::text(first.text);
    }
    // The form's default appearance serves fields that have none on themselves or their parents.
    auto da = inherited(source, widget.body, "DA", pdfdoc::kMaxFieldDepth);
    if (!da && form)
        da = entry(source, "DA", form->text);
    if (da && isString(*da))
        look.defaultAppearance = PDFSource::text(da->text);
    const std::string font = fontName(look.defaultAppearance);
    // The widget's own resources come first and the form's only when they do not give the font,
    // since the same short name may mean different fonts in the two.
    look.baseFont = baseFontIn(source, entry(source, "DR", widget.body), font);
    if (look.baseFont.empty() && form)
        look.baseFont = baseFontIn(source, entry(source, "DR", form->text), font);
    if (const auto mk = entry(source, "MK", widget.body); mk && mk->kind == Kind::dictionary) {
        look.background = numbers(entry(source, "BG", mk->text));
        look.border = numbers(entry(source, "BC", mk->text));
    }
    if (const auto q = inherited(source, widget.body, "Q", pdfdoc::kMaxFieldDepth))
        look.quadding = q->asInteger().value_or(0);
    return look;
}

// The standard font a default appearance's usual short name stands for; ""
// for any other name.
std::string standardFont(const std::string& name)
{
    static const std::map<std::string, std::string> kFonts = {
        {"Helv", "Helvetica"}, {"HeBo", "Helvetica-Bold"}, {"HeOb", "Helvetica-Oblique"},
        {"HeBO", "Helvetica-BoldOblique"}, {"TiRo", "Times-Roman"}, {"TiBo", "Times-Bold"},
        {"TiIt", "Times-Italic"}, {"TiBI", "Times-BoldItalic"}, {"Cour", "Courier"},
        {"CoBo", "Courier-Bold"}, {"CoOb", "Courier-Oblique"}, {"CoBO", "Courier-BoldOblique"},
        {"Symb", "Symbol"}, {"ZaDb", "ZapfDingbats"},
    };
    const auto found = kFonts.find(name);
    return found == kFonts.end() ? std::string() : found->second;
}

// Adds to the form's /DR the fonts the widgets' /DA name but it lacks, and
// tells readers the appearances are there.
void completeForm(const PDFSource& source, const std::vector<PDFSource::Widget>& widgets, BodyEdits& edits)
{
    auto form = formOf(source, edits);
    if (!form)
        return;
    const auto drEntry = PDFSource::value("DR", form->text);
    // The resources may be an object of their own, be written inside the form, or be absent. The
    // reference is kept because it decides where the changed text goes at the end.
    const auto drRef = drEntry ? drEntry->value.asReference() : std::nullopt;
    const auto drValue = drEntry && drEntry->value.kind != Kind::none ? std::optional(resolved(source, drEntry->value))
                                                                      : std::nullopt;
    // Missing or unusable resources start as an empty dictionary, so that fonts can be added to
    // them all the same.
    std::string dr = drValue && drValue->kind == Kind::dictionary ? std::string(drValue->text) : "<< >>";
    const auto fontsValue = entry(source, "Font", dr);
    std::string fonts = fontsValue && fontsValue->kind == Kind::dictionary ? std::string(fontsValue->text) : "<< >>";

    std::set<std::string> wanted;
    std::map<std::string, std::string> ownFonts;  // name: the widget's entry as written
    const auto note = [&](std::string_view da, std::string_view widgetBody) {
        const std::string name = fontName(da);
        // A name is dealt with at its first mention; later widgets that use it add nothing.
        if (name.empty() || wanted.count(name))
            return;
        wanted.insert(name);
        if (widgetBody.empty())
            return;
        if (const auto own = entry(source, "DR", widgetBody); own && own->kind == Kind::dictionary)
            if (const auto fontsOfWidget = entry(source, "Font", own->text); fontsOfWidget && fontsOfWidget->kind == Kind::dictionary)
                if (const auto font = PDFSource::value(name, fontsOfWidget->text); font && font->value.kind != Kind::none)
                    ownFonts[name] = std::string(fontsOfWidget->text.substr(font->begin, font->end - font->begin));
    };
    // The form's default comes first and has no widget behind it, so no font entry is looked for.
    if (const auto da = entry(source, "DA", form->text); da && isString(*da))
        note(PDFSource::text(da->text), {});
    for (const PDFSource::Widget& widget : widgets)
        if (const auto da = inherited(source, widget.body, "DA", pdfdoc::kMaxFieldDepth); da && isString(*da))
            note(PDFSource::text(da->text), widget.body);

    bool added = false;
    // A font already in the form's resources is kept. Otherwise the widget's own entry is used,
    // then a standard font made as a new object. A name that none of these can supply is left out,
    // so no font is made up for it.
    for (const std::string& name : wanted) {
        if (const auto present = PDFSource::value(name, fonts); present && present->value.kind != Kind::none)
            continue;
        std::string value;
        if (const auto own = ownFonts.find(name); own != ownFonts.end()) {
            value = own->second;
        } else if (const std::string base = standardFont(name); !base.empty()) {
            // Symbol and ZapfDingbats have character sets of their own, which the Latin encoding
            // would not fit.
            const bool symbolic = base == "Symbol" || base == "ZapfDingbats";
            const std::int64_t number = edits.writer().takeNumber();
            edits.set(number, "<< /Type /Font /Subtype /Type1 /BaseFont /" + base
                    + (symbolic ? "" : " /Encoding /WinAnsiEncoding") + " >>");
            value = referenceText(number);
        } else {
            continue;
        }
        // The name is encoded again because fontName gave it decoded: a character that a PDF name
        // cannot hold as such must be written escaped.
        fonts = ObjectWriter::addingEntry("/" + PDFFormWriter::nameToken(name) + " " + value, fonts);
        added = true;
    }
    if (added) {
        // The texts are nested, so a change works its way outwards: fonts into the resources, then
        // the resources into their own object or into the form. A reference that leads to no
        // object is replaced by the resources themselves.
        dr = settingValue("Font", fonts, dr);
        if (drRef && source.body(*drRef))
            edits.set(drRef->number, dr);
        else
            form->text = settingValue("DR", dr, form->text);
    }
    // Set even when no font was added: with true, a viewer would build the appearances itself and
    // set aside those drawn here.
    form->text = settingValue("NeedAppearances", "false", form->text);
    storeForm(source, edits, *form);
}

// The drawing starts at 0, 0 and has the size of the widget; its place on the page comes from the
// widget's rectangle. The background goes first, then the border, then the text above both.
void drawWidget(const Look& a, Canvas& canvas)
{
    const Rect r{0, 0, a.rect.width, a.rect.height};
    const Rect box{0, 0, r.width, r.height};
    if (const auto background = colorOf(a.background)) {
        canvas.setFillColor(*background);
        canvas.fillRect(box);
    }
    const auto border = colorOf(a.border);
    if (border) {
        canvas.setStrokeColor(*border);
        canvas.setLineWidth(kBorderWidth);
        // A stroke lies half on each side of its path, so a line of width 1 is moved in by 0.5 to
        // stay whole inside the box.
        canvas.strokeRect(box.insetBy(kBorderWidth / 2, kBorderWidth / 2));
    }

    std::string text = a.value;
    // One bullet for each code point, so the drawing shows the length of a password but not its
    // characters.
    if (a.flags & kPassword) {
        const auto count = foundation::unicode::decodeUtf8(text).size();
        text.clear();
        for (std::size_t i = 0; i < count; ++i)
            text += "\u2022";
    }
    const bool multiline = a.fieldType == "Tx" && (a.flags & kMultiline);
    // Line breaks become spaces where there is only one line. A "\r\n" pair becomes two.
    if (!multiline) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\r', ' ');
    }
    // Left only after the background and border, so an empty field still gets its box.
    if (text.empty())
        return;

    // With a border the text keeps 2 away from the edge, without one 1. Above and below it gives
    // up at most a quarter of the height: a bordered box 6 high is inset by 1.5 there, not 2, and
    // keeps 3 for the text.
    const double pad = 2 * (border ? kBorderWidth : 0) + (border ? 0 : 1);
    const Rect inner = box.insetBy(pad, std::min(pad, r.height / 4));
    if (inner.width <= 0 || inner.height <= 0)
        return;

    const FontChoice choice = fontChoice(a.baseFont);
    graphics::TextStyle style;
    style.font.family = choice.family;
    style.font.weight = choice.weight;
    style.font.italic = choice.italic;
    style.color = textColor(a.defaultAppearance);
    style.alignment = a.quadding == 1 ? graphics::TextAlignment::center
        : a.quadding == 2             ? graphics::TextAlignment::right
                                      : graphics::TextAlignment::natural;
    style.wraps = multiline;
    const double asked = fontSize(a.defaultAppearance);
    // A size in the default appearance is used as it is, even when the text will not fit. Size 0
    // leaves the choice to the program: by the height of the box, and for a single line no more
    // than 0.8 of the inner height.
    style.font.size = asked > 0 ? asked
        : multiline            ? FormFlattenRenderer::multilineFontSize(r.height)
                               : std::min(FormFlattenRenderer::singleLineFontSize(r.height), inner.height * 0.8);
    // Text twice too wide at size 12 takes seven steps of 0.9 and ends near 5.7. The loop stops
    // once the size is 4 or less, so the last step can end a little below 4; what still sticks out
    // is clipped.
    if (asked <= 0 && !multiline) {
        // A fitted size shrinks until the line fits the box.
        while (style.font.size > 4 && canvas.measureText(text, style).width > inner.width)
            style.font.size *= 0.9;
    }

    canvas.save();
    canvas.clipToRect(inner);
    if (multiline) {
        canvas.drawText(text, style, inner);
    } else {
        // One line is placed by hand: alignment works inside a width the
        // line fills only when it wraps.
        const graphics::Size size = canvas.measureText(text, style);
        // With natural alignment, text containing Arabic goes to the right edge and other text to
        // the left. An explicit centre or right is kept whatever the script.
        const bool rightToLeft = containsArabic(text);
        const bool flushRight = style.alignment == graphics::TextAlignment::right
            || (style.alignment == graphics::TextAlignment::natural && rightToLeft);
        const double x = style.alignment == graphics::TextAlignment::center ? inner.midX() - size.width / 2
            : flushRight                                                    ? inner.maxX() - size.width
                                                                            : inner.x;
        // The position already holds the alignment. Leaving the style as it was would align the
        // line a second time inside its own box.
        style.alignment = graphics::TextAlignment::left;
        canvas.drawText(text, style, {x, inner.midY() - size.height / 2, size.width + 1, size.height});
    }
    canvas.restore();
}

}  // namespace

double fontSize(std::string_view defaultAppearance)
{
    const auto t = tokens(defaultAppearance);
    // The last Tf decides, even if its size cannot be read. Missing, unreadable, zero and negative
    // sizes all come back as 0, which drawWidget takes as a request to fit the text.
    for (std::size_t i = t.size(); i-- > 0;) {
        if (t[i] != "Tf" || i < 1)
            continue;
        const auto size = numberOf(t[i - 1]);
        return size && *size > 0 ? *size : 0;
    }
    return 0;
}

FontChoice fontChoice(std::string_view baseFont)
{
    // An embedded subset carries six capitals and a plus sign before its name.
    // "ABCDEF+Arial-BoldMT" loses them here, and the rest gives the family Arial with weight 700.
    // The length test makes sure that some name remains.
    if (baseFont.size() > 7 && baseFont[6] == '+'
        && std::all_of(baseFont.begin(), baseFont.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        baseFont.remove_prefix(7);
    FontChoice choice;
    // The style is looked for only behind a hyphen or comma. A name with neither is all family, so
    // "ArialBold" stays whole and gets the regular weight.
    const auto cut = baseFont.find_first_of("-,");
    choice.family = std::string(baseFont.substr(0, cut));
    const std::string_view style = cut == std::string_view::npos ? std::string_view() : baseFont.substr(cut + 1);
    choice.weight = style.find("Bold") != std::string_view::npos ? 700 : 400;
    choice.italic = style.find("Italic") != std::string_view::npos || style.find("Oblique") != std::string_view::npos;
    if (choice.family.empty())
        choice.family = "Helvetica";
    return choice;
}

int draw(const std::filesystem::path& file, const std::filesystem::path& scratch, const UpdateOptions& options)
{
    // `source` and `edits` both work on this update, so it has to outlive them.
    PDFFileUpdate update = PDFFileUpdate::open(file, options);
    const PDFSource& source = update.source();
    BodyEdits edits(update.writer());
    const std::vector<PDFSource::Widget> widgets = source.widgets();
    const auto form = formOf(source, edits);
    // A look's place in this list is also its page in the scratch document, so the order must not
    // change between drawing and storing.
    std::vector<Look> looks;
    for (const PDFSource::Widget& widget : widgets)
        if (auto look = lookOf(source, widget, form))
            looks.push_back(std::move(*look));
    if (looks.empty())
        return 0;

    std::vector<graphics::Size> sizes;
    for (const Look& look : looks)
        sizes.push_back({look.rect.width, look.rect.height});
    // The result owns the scratch document, and `drawings` only refers to it; it must stay in
    // scope until the last page has been read.
    const auto drawnLooks = scratch::draw(scratch, sizes, [&](std::size_t i, Canvas& canvas) { drawWidget(looks[i], canvas); });
    const pdfdoc::Document& drawings = drawnLooks->document();

    int drawn = 0;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const auto drawing = drawings.page(static_cast<int>(i));
        // The numbers come from this file's writer, so that the objects taken over do not collide
        // with its own or with the fonts that completeForm adds.
        const auto objects = drawing ? drawing->formObjects([&] { return edits.writer().takeNumber(); })
                                     : std::vector<pdfdoc::Page::NumberedObject>{};
        // A drawing that yields no objects leaves its widget as it was and is not counted.
        if (objects.empty())
            continue;
        for (const auto& object : objects)
            edits.set(object.number, object.body);
        const std::string body = *edits.body(looks[i].widget);
        // The first object is the form that shows the page; the others are what it needs. The
        // whole /AP entry is replaced, so earlier appearances for a pressed or hovered state go
        // with the old normal one and cannot show an outdated value.
        edits.set(looks[i].widget, settingValue("AP", "<< /N " + referenceText(objects.front().number) + " >>", body));
        ++drawn;
    }
    // Given all widgets, not only the drawn ones, so the fonts of fields without a new appearance
    // are completed as well. It must come before the commit, which writes out the edits.
    completeForm(source, widgets, edits);
    update.commit(source.trailer());
    return drawn;
}

}  // namespace quillo::pdf::FormAppearances
