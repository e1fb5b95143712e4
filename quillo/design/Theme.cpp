/*
 * Holds the appearance, style and text size that views draw with, and answers their questions
 * about colours, fonts and symbols. The style comes from a preview override, or else from the
 * stored appearance combined with the desktop's preference; a change to any of these goes through
 * updateStyle(), which signals only when the outcome differs. The stored appearance arrives
 * through an observer on the defaults, the desktop's preference through an event filter on the
 * application. Names that aren't found lead to a warning in the log and a substitute value, not a
 * failure.
 */
#include "quillo/design/Theme.h"

#include "quillo/design/Symbols.h"

#include "platform/foundation/Localized.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QtDebug>

namespace quillo::design {

namespace {

// Read once in each Theme's constructor, so it has to be set before the Theme is made; existing
// ones don't notice.
std::optional<InterfaceStyle> g_previewForNewThemes;

constexpr std::array<std::string_view, 11> kTextStyles{"largeTitle", "title1", "title2", "title3",
                                                       "headline", "body", "callout", "subheadline",
                                                       "footnote", "caption1", "caption2"};

FontWeight fontWeightOf(int qtWeight)
{
    // Qt's weights are the CSS numbers 100 … 900, one step per weight.
    const int index = std::clamp((qtWeight + 50) / 100, 1, 9) - 1;
    // Relies on FontWeight running from lightest to heaviest from 0: 600 gives index 5, and
    // anything beyond the range is held to 0 or 8.
    return static_cast<FontWeight>(index);
}

int weightOfFace(std::string_view face)
{
    if (face == "Sora-Medium")
        return 500;
    if (face == "Sora-SemiBold")
        return 600;
    if (face == "Sora-Bold")
        return 700;
    if (face == "Sora-ExtraBold")
        return 800;
    return 400;
}

}  // namespace

Theme::Theme(QObject* parent) : Theme(foundation::UserDefaults::standard(), parent) { }

Theme::Theme(foundation::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_preview(g_previewForNewThemes)
{
    readAppearance();
    // The settings screen writes the key; the window follows at once.
    m_observation = m_defaults.observe(kAppearanceKey, [this](std::string_view) {
        // Runs at once on this object's own thread; a notification from another thread is queued,
        // so the members are touched only on the Theme's thread.
        QMetaObject::invokeMethod(this, [this] { readAppearance(); }, Qt::AutoConnection);
    });
    m_desktop = platformPreference();
    // Without an application object there are no palette events to follow, and
    // platformPreference() returns nothing either.
    if (qApp)
        qApp->installEventFilter(this);
    updateStyle();
}

Theme::~Theme() = default;

void Theme::readAppearance()
{
    std::optional<std::string> stored;
    // Tells a missing or non-string value apart from a stored string; the "" default alone would
    // make both look stored.
    if (m_defaults.getJson(kAppearanceKey).is_string())
        stored = m_defaults.getString(kAppearanceKey, "");
    const Appearance next = storedAppearance(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit appearanceChanged();
    updateStyle();
}

QString Theme::appearance() const { return QString::fromUtf8(rawValue(m_appearance).data(), rawValue(m_appearance).size()); }

void Theme::setAppearance(const QString& raw)
{
    const Appearance next = appearanceFromRawValue(raw.toStdString()).value_or(Appearance::system);
    // Written before the comparison, so picking the current appearance still stores it. If the
    // observer has already applied the value by the next line, the early return prevents a second
    // signal.
    m_defaults.set(kAppearanceKey, rawValue(next));
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit appearanceChanged();
    updateStyle();
}

QStringList Theme::appearances() const
{
    QStringList list;
    for (Appearance a : allAppearances)
        list << QString::fromUtf8(rawValue(a).data(), rawValue(a).size());
    return list;
}

QString Theme::appearanceTitle(const QString& raw) const
{
    const auto a = appearanceFromRawValue(raw.toStdString()).value_or(Appearance::system);
    return QString::fromStdString(foundation::localized(titleKey(a), title(a)));
}

QString Theme::localized(const QString& key, const QString& englishDefault) const
{
    return QString::fromStdString(foundation::localized(key.toStdString(), englishDefault.toStdString()));
}

// Controls read a single & as a shortcut mark, so "Save & Close" becomes "Save && Close" and shows
// one &.
QString Theme::controlText(const QString& text) const
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void Theme::setDesktopPreference(std::optional<InterfaceStyle> preference)
{
    // While a preference is forced, the flag keeps palette events from replacing it; passing
    // nullopt clears it and asks the platform again.
    m_desktopOverridden = preference.has_value();
    m_desktop = preference ? preference : platformPreference();
    updateStyle();
}

void Theme::setPreviewStyleForNewThemes(std::optional<InterfaceStyle> style) { g_previewForNewThemes = style; }

void Theme::setPreviewStyle(std::optional<InterfaceStyle> style)
{
    m_preview = style;
    updateStyle();
}

std::optional<InterfaceStyle> Theme::platformPreference() const
{
    // Qt 6.4 has no colour-scheme hint; the platform theme's window colour is
    // what the desktop reports. A default palette says nothing.
    if (!qApp)
        return std::nullopt;
    const QPalette palette = QGuiApplication::palette();
    if (palette.resolveMask() == 0 && palette == QPalette())
        return std::nullopt;
    // Lightness runs from 0 to 255, so a window colour of 32 counts as dark and 240 as light.
    return palette.color(QPalette::Window).lightness() < 128 ? InterfaceStyle::dark : InterfaceStyle::light;
}

void Theme::updateStyle()
{
    // A preview wins over both the appearance and the desktop.
    const InterfaceStyle next = m_preview ? *m_preview : resolvedStyle(m_appearance, m_desktop);
    if (next == m_style)
        return;
    m_style = next;
    emit styleChanged();
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_desktopOverridden) {
        const auto before = m_desktop;
        m_desktop = platformPreference();
        if (before != m_desktop) {
            updateStyle();
            emit styleChanged();  // desktopPrefersDark may change with the style unchanged
        }
    }
    // The event is only watched, so it goes on to its normal handling.
    return QObject::eventFilter(watched, event);
}

QString Theme::contentSize() const
{
    static constexpr std::array<std::string_view, 12> names{
        "extraSmall", "small", "medium", "large", "extraLarge", "extraExtraLarge", "extraExtraExtraLarge",
        "accessibilityMedium", "accessibilityLarge", "accessibilityExtraLarge", "accessibilityExtraExtraLarge",
        "accessibilityExtraExtraExtraLarge"};
    // The names must stay in the order of ContentSize, whose value is the index.
    const auto name = names[static_cast<std::size_t>(m_contentSize)];
    return QString::fromUtf8(name.data(), name.size());
}

void Theme::setContentSize(const QString& name)
{
    ContentSize next = ContentSize::large;
    if (!contentSizeFromName(name.toStdString(), next))
        qWarning("Theme: unknown text size %s", qPrintable(name));
    if (next == m_contentSize)
        return;
    m_contentSize = next;
    emit contentSizeChanged();
}

// Maps each text style to the scaled size of 1 at the current content size. The position in
// kTextStyles is cast to TextStyle, so both must keep the same order.
QVariantMap Theme::textScale() const
{
    QVariantMap map;
    for (std::size_t i = 0; i < kTextStyles.size(); ++i)
        map.insert(QString::fromUtf8(kTextStyles[i].data(), kTextStyles[i].size()),
                   scaledSize(1, static_cast<TextStyle>(i), m_contentSize));
    return map;
}

double Theme::scaled(double base, const QString& textStyle) const
{
    TextStyle style = TextStyle::body;
    if (!textStyleFromName(textStyle.toStdString(), style))
        qWarning("Theme: unknown text style %s", qPrintable(textStyle));
    return scaledSize(base, style, m_contentSize);
}

QString Theme::symbolFamily() const { return QString::fromUtf8(kSymbolFontFamily.data(), kSymbolFontFamily.size()); }

// Goes from number to font face and back, giving the weight of the face actually chosen; a face
// that weightOfFace doesn't list counts as 400.
int Theme::brandWeight(int weight) const { return weightOfFace(soraFontName(fontWeightOf(weight))); }

// The tracking passed in is 0 because only the size is used from the result.
double Theme::monoCapsSize(double size, bool rightToLeft) const { return monoCaps(size, 0, rightToLeft).size; }

double Theme::monoCapsTracking(double tracking, bool rightToLeft) const
{
    return monoCaps(0, tracking, rightToLeft).tracking;
}

double Theme::rtlSafeTracking(double amount, bool rightToLeft) const
{
    return design::rtlSafeTracking(amount, rightToLeft);
}

QColor Theme::color(const QString& name) const
{
    const auto found = Palette::colorNamed(name.toStdString());
    if (!found) {
        qWarning("Theme: no palette colour named %s", qPrintable(name));
        return QColor(Qt::transparent);
    }
    return resolve(*found);
}

QColor Theme::hue(const QString& raw) const
{
    const auto found = Palette::hueFromRawValue(raw.toStdString());
    if (!found)
        qWarning("Theme: no hue named %s", qPrintable(raw));
    // An unknown hue falls back to ink, while color() answers an unknown name with transparent.
    return resolve(Palette::color(found.value_or(Palette::Hue::ink)));
}

QVariantMap Theme::hues() const
{
    QVariantMap all;
    for (const Palette::Hue hue : Palette::allHues)
        all.insert(QString::fromLatin1(Palette::rawValue(hue)), resolve(Palette::color(hue)));
    return all;
}

QString Theme::symbol(const QString& name) const
{
    const auto codepoint = symbolCodepoint(name.toStdString());
    if (!codepoint) {
        qWarning("Theme: no symbol named %s", qPrintable(name));
        return {};
    }
    const char32_t text[] = {*codepoint};
    // The length is given because the array has no terminating zero.
    return QString::fromUcs4(text, 1);
}

QVariantMap Theme::keyWindowSafeAreaInsets() const
{
    // A desktop window has no safe-area insets; what is reported is zero for
    // the active window and zero when the app is not in front.
    return QVariantMap{{"top", 0.0}, {"left", 0.0}, {"bottom", 0.0}, {"right", 0.0}};
}

// Uses the style at the time of the call; a QColor handed out earlier doesn't follow a later
// change.
QColor Theme::resolve(const DynamicColor& color) const { return toQColor(color.resolved(m_style)); }

QColor Theme::toQColor(const Rgba& color)
{
    // The channels are whole numbers from 0 to 255, but opacity is a fraction, so alpha is set
    // separately: 0.55 is about 140 of 255.
    QColor c(color.red, color.green, color.blue);
    c.setAlphaF(static_cast<float>(color.opacity));
    return c;
}

}  // namespace quillo::design
