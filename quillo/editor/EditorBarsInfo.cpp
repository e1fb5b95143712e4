/*
 * Turns the constants and helpers of the bottom bars into Qt values that QML can read. The list
 * getters build a fresh list on each call from fixed tables, and the two invokable methods hand
 * their work to EditorBars, so values and rounding are decided there.
 */
#include "quillo/editor/EditorBarsInfo.h"

#include "quillo/design/QtStrings.h"

#include "quillo/editor/EditorBars.h"

#include <cstdio>

namespace quillo::editor {

QVariantList EditorBarsInfo::fieldShapes() const
{
    QVariantList out;
    for (const auto shape : pdf::allShapes())
        out.append(QVariantMap{{"shape", design::toQString(pdf::rawValue(shape))},
                               {"title", design::toQString(pdf::title(shape))},
                               {"symbol", design::toQString(pdf::symbol(shape))}});
    return out;
}

QVariantList EditorBarsInfo::shapeChips() const
{
    QVariantList out;
    for (const auto& chip : EditorBars::shapeChips)
        out.append(QVariantMap{{"form", design::toQString(OverlayItem::ShapeStyle::rawValue(chip.form))},
                               {"title", QString::fromStdString(shapeTitle(chip.form))},
                               {"symbol", design::toQString(chip.symbol)}});
    return out;
}

QVariantList EditorBarsInfo::watermarkSwatches() const
{
    QVariantList out;
    for (const auto hex : EditorBars::watermarkSwatches) {
        // Eight bytes hold exactly the hash sign, six hex digits and the closing null; zero
        // padding keeps small values at six digits, so 0x000011 gives "#000011".
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(hex));
        out.append(QString::fromLatin1(buffer));
    }
    return out;
}

QString EditorBarsInfo::percentReadout(double fraction) const
{
    return QString::fromStdString(EditorBars::percentReadout(fraction));
}

QVariantMap EditorBarsInfo::pickedShape(const QString& form, bool filled) const
{
    const auto value = OverlayItem::ShapeStyle::formFromRawValue(form.toStdString());
    // A form name that matches no known shape gives an empty map, so the caller must check before
    // reading its keys.
    if (!value)
        return {};
    const auto style = EditorBars::pickedShape(*value, filled);
    return {{"form", form},
            {"colorHex", static_cast<qlonglong>(style.colorHex)},
            {"opacity", style.opacity},
            {"relativeLineWidth", style.relativeLineWidth},
            {"isFilled", style.isFilled}};
}

}  // namespace quillo::editor
