/*
 * Turns overlay items into plain values that other code can store, compare or place: fixed names,
 * page rectangles and hashes. Names go through one switch per enumeration, and the reverse lookups
 * search those same switches. Positions are kept as fractions of the page and become points once a
 * page size is given. An item's hash is built from its own fields plus a separate hash of its
 * kind, so the kind can also be hashed alone.
 */
#include "quillo/pdf/overlay/OverlayItem.h"

#include "platform/graphics/Canvas.h"

#include <functional>

namespace quillo::pdf {

namespace {

// Order matters: each value is mixed into the seed left by the earlier ones, so the same fields
// added in another sequence give another result.
class Hasher {
public:
    template <class T>
    void add(const T& value)
    {
        mix(std::hash<T>{}(value));
    }
    void add(double value) { mix(std::hash<double>{}(value == 0 ? 0.0 : value)); }  // -0 like 0
    std::size_t result() const { return m_seed; }

private:
    void mix(std::size_t h) { m_seed ^= h + 0x9e3779b97f4a7c15ull + (m_seed << 6) + (m_seed >> 2); }
    std::size_t m_seed = 0;
};

void addStyle(Hasher& h, const OverlayItem::TextStyle& s)
{
    h.add(s.string);
    h.add(s.relativeSize);
    h.add(s.colorHex);
    h.add(s.opacity);
    h.add(s.isBold);
}

// Scales by truncation, not rounding: 0.5 gives 127, and values just under 1 give 254. The range
// checks come first because converting a negative or NaN double to an unsigned integer is
// undefined.
std::uint32_t component(double c)
{
    if (!(c >= 0))  // below zero, or not a number
        return 0;
    if (c >= 1)
        return 255;
    return static_cast<std::uint32_t>(c * 255);
}

}  // namespace

// Draws a new identity, so two payloads built this way from equal bytes still differ by id.
OverlayItem::ImagePayload::ImagePayload(std::vector<std::uint8_t> data, bool stretch)
    : ImagePayload(foundation::Uuid::random(), std::move(data), stretch)
{
}

OverlayItem::ImagePayload::ImagePayload(foundation::Uuid identity, std::vector<std::uint8_t> data, bool stretch)
    : ImagePayload(identity, std::make_shared<const std::vector<std::uint8_t>>(std::move(data)), stretch)
{
}

// The other constructors end here. A null pointer is replaced by an empty vector, so `bytes` is
// never null after construction.
OverlayItem::ImagePayload::ImagePayload(foundation::Uuid identity, Bytes data, bool stretch)
    : id(identity), bytes(data ? std::move(data) : std::make_shared<const std::vector<std::uint8_t>>()),
      stretches(stretch)
{
}

std::string_view OverlayItem::ShapeStyle::rawValue(Form form)
{
    switch (form) {
    case Form::rectangle: return "rectangle";
    case Form::ellipse: return "ellipse";
    case Form::line: return "line";
    case Form::arrow: return "arrow";
    case Form::highlight: return "highlight";
    }
    return "rectangle";
}

std::optional<OverlayItem::ShapeStyle::Form> OverlayItem::ShapeStyle::formFromRawValue(std::string_view raw)
{
    // Searching through rawValue keeps both directions in step, but a form is found only if
    // allForms lists it. The match is exact, including case.
    for (Form form : allForms)
        if (rawValue(form) == raw)
            return form;
    return std::nullopt;
}

std::string_view OverlayItem::rawValue(AnnotationRole role)
{
    switch (role) {
    case AnnotationRole::markup: return "markup";
    case AnnotationRole::watermark: return "watermark";
    case AnnotationRole::numbering: return "numbering";
    }
    return "markup";
}

std::optional<OverlayItem::AnnotationRole> OverlayItem::roleFromRawValue(std::string_view raw)
{
    for (AnnotationRole role : {AnnotationRole::markup, AnnotationRole::watermark, AnnotationRole::numbering})
        if (rawValue(role) == raw)
            return role;
    return std::nullopt;
}

graphics::Rect OverlayItem::frame(graphics::Size page) const
{
    // On a 600 by 800 page, centre (0.5, 0.5) and size (0.2, 0.1) give x 240, y 360, width 120 and
    // height 80. Rotation is not applied here.
    return {page.width * (center.x - size.width / 2), page.height * (center.y - size.height / 2),
            page.width * size.width, page.height * size.height};
}

std::optional<FormFieldStyle> OverlayItem::fieldStyle() const
{
    if (const auto* field = std::get_if<Field>(&kind))
        return field->style;
    return std::nullopt;
}

std::uint32_t hexRGB(const graphics::Color& color)
{
    // Each component is at most 255, so the shifted bytes cannot overlap. Alpha is left out.
    return component(color.red) << 16 | component(color.green) << 8 | component(color.blue);
}

std::size_t hashValue(const OverlayItem::Kind& kind)
{
    Hasher h;
    // The index goes in first so that alternatives holding equal fields still feed different input
    // to the hash.
    h.add(kind.index());
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>) {
                addStyle(h, k.style);
            } else if constexpr (std::is_same_v<K, OverlayItem::TiledText>) {
                addStyle(h, k.style);
                h.add(k.spacing);
            } else if constexpr (std::is_same_v<K, OverlayItem::Shape>) {
                h.add(static_cast<int>(k.style.form));
                h.add(k.style.colorHex);
                h.add(k.style.opacity);
                h.add(k.style.relativeLineWidth);
                h.add(k.style.isFilled);
            } else if constexpr (std::is_same_v<K, OverlayItem::Blur>) {
                h.add(k.intensity);
            } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                // The id stands for the picture, which keeps hashing cheap however large the bytes
                // are. Payloads that share an id hash alike even if `stretches` differs.
                h.add(k.payload.id);
            } else {
                // Takes every alternative not named above, so a new one with a hashable `style`
                // would compile here with its other fields unhashed.
                h.add(hashValue(k.style));
            }
        },
        kind);
    return h.result();
}

std::size_t hashValue(const OverlayItem& item)
{
    Hasher h;
    h.add(item.id);
    h.add(hashValue(item.kind));
    h.add(item.center.x);
    h.add(item.center.y);
    h.add(item.size.width);
    h.add(item.size.height);
    h.add(item.rotation);
    h.add(item.locked);
    h.add(item.isAnnotation);
    // An absent role hashes as a marker no role uses.
    h.add(item.annotationRole ? static_cast<int>(*item.annotationRole) : -1);
    return h.result();
}

}  // namespace quillo::pdf
