/*
 * Exposes the paper palette's compile-time colours to QML as a singleton whose properties read
 * straight from the constants. Each getter passes its Rgba through Theme::toQColor, which needs no
 * Theme object, so no order of set-up matters here. The properties are CONSTANT: bindings read
 * them once and expect no change signal.
 */
#pragma once

#include "quillo/design/PaperPalette.h"
#include "quillo/design/Theme.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::design {

// The paper palette in QML as `PaperPalette.mist` …: fixed colours that do
// not follow the appearance.
class PaperPaletteColors : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PaperPalette)
    QML_SINGLETON

    Q_PROPERTY(QColor mist READ mist CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor deepTeal READ deepTeal CONSTANT)
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)
    Q_PROPERTY(QColor slate READ slate CONSTANT)
    Q_PROPERTY(QColor slateMid READ slateMid CONSTANT)
    Q_PROPERTY(QColor steel READ steel CONSTANT)
    Q_PROPERTY(QColor pewter READ pewter CONSTANT)
    Q_PROPERTY(QColor haze READ haze CONSTANT)
    Q_PROPERTY(QColor mintGlow READ mintGlow CONSTANT)
    Q_PROPERTY(QColor foam READ foam CONSTANT)

public:
    using QObject::QObject;

    // The qualified name matters in these getters: a bare `mist` inside the class would name the
    // getter itself, not the colour constant.
    QColor mist() const { return Theme::toQColor(design::PaperPalette::mist); }
    QColor ink() const { return Theme::toQColor(design::PaperPalette::ink); }
    QColor teal() const { return Theme::toQColor(design::PaperPalette::teal); }
    QColor deepTeal() const { return Theme::toQColor(design::PaperPalette::deepTeal); }
    QColor cyan() const { return Theme::toQColor(design::PaperPalette::cyan); }
    QColor slate() const { return Theme::toQColor(design::PaperPalette::slate); }
    QColor slateMid() const { return Theme::toQColor(design::PaperPalette::slateMid); }
    QColor steel() const { return Theme::toQColor(design::PaperPalette::steel); }
    QColor pewter() const { return Theme::toQColor(design::PaperPalette::pewter); }
    QColor haze() const { return Theme::toQColor(design::PaperPalette::haze); }
    // The constant's opacity of 0.55 travels along as the colour's alpha, so what lies beneath
    // shines through.
    QColor mintGlow() const { return Theme::toQColor(design::PaperPalette::mintGlow); }
    QColor foam() const { return Theme::toQColor(design::PaperPalette::foam); }
};

}  // namespace quillo::design
