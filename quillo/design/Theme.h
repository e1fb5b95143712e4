#pragma once

#include "quillo/design/Appearance.h"
#include "quillo/design/Palette.h"
#include "quillo/design/Typography.h"

#include "platform/foundation/UserDefaults.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::design {


// The palette, appearance and type as QML sees them: `Theme.accent`,
// `Theme.hue("teal")`, `Theme.textScale.body`, `Theme.symbol("magnifyingglass")`.
// Colours are resolved for the style that the appearance choice and the
// desktop's preference give, so every binding follows a change of either.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The user's choice, stored under "appearance": "system", "light" or "dark".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList appearances READ appearances CONSTANT)
    // What the desktop prefers; none when it does not say (read from the
    // platform palette's window colour).
    Q_PROPERTY(bool desktopPrefersDark READ desktopPrefersDark NOTIFY styleChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY styleChanged)
    // The user's text-size setting ("large" by default) and the factor each
    // text style scales by under it.
    Q_PROPERTY(QString contentSize READ contentSize WRITE setContentSize NOTIFY contentSizeChanged)
    Q_PROPERTY(QVariantMap textScale READ textScale NOTIFY contentSizeChanged)
    Q_PROPERTY(QString brandFamily READ brandFamily CONSTANT)
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

    Q_PROPERTY(QColor canvas READ canvas NOTIFY styleChanged)
    Q_PROPERTY(QColor bar READ bar NOTIFY styleChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY styleChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY styleChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY styleChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor lineStrong READ lineStrong NOTIFY styleChanged)
    Q_PROPERTY(QColor pageBackdrop READ pageBackdrop NOTIFY styleChanged)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY styleChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY styleChanged)
    Q_PROPERTY(QColor success READ success NOTIFY styleChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY styleChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY styleChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY styleChanged)
    Q_PROPERTY(QColor text READ text NOTIFY styleChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY styleChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY styleChanged)
    Q_PROPERTY(QColor textFaint READ textFaint NOTIFY styleChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY styleChanged)
    Q_PROPERTY(QColor rule READ rule NOTIFY styleChanged)
    Q_PROPERTY(QColor placeholderShade READ placeholderShade NOTIFY styleChanged)
    // Every hue by raw value, in the appearance drawn now: a binding that
    // reads it follows a change of appearance, as one that calls hue() does not.
    Q_PROPERTY(QVariantMap hues READ hues NOTIFY styleChanged)

    // Other names screens use for the roles above.
    Q_PROPERTY(QColor ink READ text NOTIFY styleChanged)
    Q_PROPERTY(QColor primaryText READ text NOTIFY styleChanged)
    Q_PROPERTY(QColor inkSecondary READ textSecondary NOTIFY styleChanged)
    Q_PROPERTY(QColor secondaryInk READ textSecondary NOTIFY styleChanged)
    Q_PROPERTY(QColor secondaryText READ textSecondary NOTIFY styleChanged)
    Q_PROPERTY(QColor inkMuted READ textSecondary NOTIFY styleChanged)
    Q_PROPERTY(QColor inkTertiary READ textTertiary NOTIFY styleChanged)
    Q_PROPERTY(QColor tertiaryInk READ textTertiary NOTIFY styleChanged)
    Q_PROPERTY(QColor tertiaryText READ textTertiary NOTIFY styleChanged)
    Q_PROPERTY(QColor inkFaint READ textFaint NOTIFY styleChanged)
    Q_PROPERTY(QColor inkDim READ textFaint NOTIFY styleChanged)
    Q_PROPERTY(QColor textQuaternary READ textFaint NOTIFY styleChanged)
    Q_PROPERTY(QColor background READ canvas NOTIFY styleChanged)
    Q_PROPERTY(QColor screenBackground READ canvas NOTIFY styleChanged)
    Q_PROPERTY(QColor backdrop READ pageBackdrop NOTIFY styleChanged)
    Q_PROPERTY(QColor well READ pageBackdrop NOTIFY styleChanged)
    Q_PROPERTY(QColor card READ surface NOTIFY styleChanged)
    Q_PROPERTY(QColor paper READ surface NOTIFY styleChanged)
    Q_PROPERTY(QColor raisedSurface READ raised NOTIFY styleChanged)
    Q_PROPERTY(QColor surfaceRaised READ raised NOTIFY styleChanged)
    Q_PROPERTY(QColor raisedCard READ raised NOTIFY styleChanged)
    Q_PROPERTY(QColor tile READ raised NOTIFY styleChanged)
    Q_PROPERTY(QColor floating READ panel NOTIFY styleChanged)
    Q_PROPERTY(QColor elevatedSurface READ panel NOTIFY styleChanged)
    Q_PROPERTY(QColor elevatedCard READ panel NOTIFY styleChanged)
    Q_PROPERTY(QColor surfaceFloating READ panel NOTIFY styleChanged)
    Q_PROPERTY(QColor chipFill READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor controlFill READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor inputFill READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor track READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor chip READ fill NOTIFY styleChanged)
    Q_PROPERTY(QColor border READ lineStrong NOTIFY styleChanged)
    Q_PROPERTY(QColor barBackground READ bar NOTIFY styleChanged)
    Q_PROPERTY(QColor red READ danger NOTIFY styleChanged)
    Q_PROPERTY(QColor alert READ danger NOTIFY styleChanged)
    Q_PROPERTY(QColor green READ success NOTIFY styleChanged)
    Q_PROPERTY(QColor separator READ rule NOTIFY styleChanged)
    Q_PROPERTY(QColor divider READ rule NOTIFY styleChanged)
    Q_PROPERTY(QColor stroke READ hairline NOTIFY styleChanged)
    Q_PROPERTY(QColor outline READ hairline NOTIFY styleChanged)
    Q_PROPERTY(QColor cardBorder READ hairline NOTIFY styleChanged)
    Q_PROPERTY(QColor faintFill READ hairline NOTIFY styleChanged)

public:
    explicit Theme(QObject* parent = nullptr);
    ~Theme() override;

    // Reads and writes "appearance" in `defaults` (the standard store unless
    // told otherwise) and follows changes that others make to it.
    explicit Theme(foundation::UserDefaults& defaults, QObject* parent = nullptr);

    QString appearance() const;
    void setAppearance(const QString& raw);
    QStringList appearances() const;
    Q_INVOKABLE QString appearanceTitle(const QString& raw) const;
    // The user-facing text for a key, with its English default.
    Q_INVOKABLE QString localized(const QString& key, const QString& englishDefault) const;
    // `text` as the text of a control (a button or a menu item), which reads a
    // single "&" as the mark of an underlined shortcut: shown as written.
    Q_INVOKABLE QString controlText(const QString& text) const;

    bool desktopPrefersDark() const { return m_desktop == InterfaceStyle::dark; }
    bool dark() const { return m_style == InterfaceStyle::dark; }
    InterfaceStyle style() const { return m_style; }
    // Stands in for the desktop's preference (tests, screenshots); none means
    // read it from the platform again.
    void setDesktopPreference(std::optional<InterfaceStyle> preference);
    // Draws in `style` whatever the choice and the desktop say, storing
    // nothing (screenshots in both appearances); none goes back to them.
    void setPreviewStyle(std::optional<InterfaceStyle> style);
    // The same for every theme made from now on (a screenshot's engine makes
    // its own after the fixture has run).
    static void setPreviewStyleForNewThemes(std::optional<InterfaceStyle> style);

    QString contentSize() const;
    void setContentSize(const QString& name);
    QVariantMap textScale() const;
    Q_INVOKABLE double scaled(double base, const QString& textStyle) const;

    QString brandFamily() const { return QStringLiteral("Sora"); }
    QString symbolFamily() const;
    // The weight of the Sora face that a requested weight (Font.Bold, ...) uses.
    Q_INVOKABLE int brandWeight(int weight) const;
    Q_INVOKABLE double monoCapsSize(double size, bool rightToLeft) const;
    Q_INVOKABLE double monoCapsTracking(double tracking, bool rightToLeft) const;
    Q_INVOKABLE double rtlSafeTracking(double amount, bool rightToLeft) const;

    // A role or alias by name; an unknown name warns and gives transparent.
    Q_INVOKABLE QColor color(const QString& name) const;
    // A hue by raw value; an unknown one warns and gives the ink hue.
    Q_INVOKABLE QColor hue(const QString& raw) const;
    QVariantMap hues() const;
    // The glyph of a symbol name; a missing name warns and gives a blank.
    Q_INVOKABLE QString symbol(const QString& name) const;
    // The safe-area insets of the window in front: top, left, bottom, right.
    Q_INVOKABLE QVariantMap keyWindowSafeAreaInsets() const;

    QColor resolve(const DynamicColor& color) const;
    static QColor toQColor(const Rgba& color);

    QColor canvas() const { return resolve(Palette::canvas); }
    QColor bar() const { return resolve(Palette::bar); }
    QColor surface() const { return resolve(Palette::surface); }
    QColor raised() const { return resolve(Palette::raised); }
    QColor panel() const { return resolve(Palette::panel); }
    QColor fill() const { return resolve(Palette::fill); }
    QColor lineStrong() const { return resolve(Palette::lineStrong); }
    QColor pageBackdrop() const { return resolve(Palette::pageBackdrop); }
    QColor placeholder() const { return resolve(Palette::placeholder); }
    QColor accent() const { return resolve(Palette::accent); }
    QColor success() const { return resolve(Palette::success); }
    QColor danger() const { return resolve(Palette::danger); }
    QColor warning() const { return resolve(Palette::warning); }
    QColor onAccent() const { return resolve(Palette::onAccent); }
    QColor text() const { return resolve(Palette::text); }
    QColor textSecondary() const { return resolve(Palette::textSecondary); }
    QColor textTertiary() const { return resolve(Palette::textTertiary); }
    QColor textFaint() const { return resolve(Palette::textFaint); }
    QColor hairline() const { return resolve(Palette::hairline); }
    QColor rule() const { return resolve(Palette::rule); }
    QColor placeholderShade() const { return resolve(Palette::placeholderShade); }

signals:
    void appearanceChanged();
    void styleChanged();
    void contentSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readAppearance();
    void updateStyle();
    std::optional<InterfaceStyle> platformPreference() const;

    foundation::UserDefaults& m_defaults;
    foundation::UserDefaults::Observation m_observation;
    Appearance m_appearance = Appearance::system;
    std::optional<InterfaceStyle> m_desktop;
    bool m_desktopOverridden = false;
    std::optional<InterfaceStyle> m_preview;
    InterfaceStyle m_style = InterfaceStyle::light;
    ContentSize m_contentSize = ContentSize::large;
};

}  // namespace quillo::design
