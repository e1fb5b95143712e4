/*
 * Hands the editor's choices, measurements and texts to QML as Qt types. The property getters walk
 * constant arrays or lists from the bars and PDF code and build a fresh list on each call, while
 * the invokable methods convert their arguments, call the function that does the work and convert
 * the result back. The object holds no state of its own, so the rules stay in the plain C++
 * functions and this layer settles only types, field names and out-of-range counts. The field
 * names in the maps are what QML looks up, so renaming one here breaks its readers without a
 * compile error.
 */
#include "quillo/editor/EditorScreenInfo.h"

#include "quillo/design/QtStrings.h"

#include "quillo/editor/EditorBars.h"
#include "quillo/editor/EditorScreenBars.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "platform/foundation/Localized.h"

#include <QVariantMap>

#include <algorithm>
#include <cstdio>

namespace quillo::editor {

namespace {


// The mask drops anything above 24 bits, so the text is seven characters and fills the buffer
// exactly with its terminator. Short values are padded: 0x00FF00 becomes "#00ff00".
QString hexText(std::uint32_t hex)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(hex & 0xFFFFFF));
    return QString::fromLatin1(buffer);
}

std::string_view markupSymbol(MarkupTool tool)
{
    switch (tool) {
    case MarkupTool::pen: return "pencil.tip";
    case MarkupTool::highlighter: return "highlighter";
    case MarkupTool::eraser: return "eraser";
    }
    // Reached only by a value outside the enumerators, since each tool returns above.
    return {};
}

// The three bottom spots borrow the text alignment symbols for left, centre and right; the top
// spot has an arrow instead.
std::string_view spotSymbol(PageNumberSpot spot)
{
    switch (spot) {
    case PageNumberSpot::bottomLeft: return "text.alignleft";
    case PageNumberSpot::bottomCenter: return "text.aligncenter";
    case PageNumberSpot::bottomRight: return "text.alignright";
    case PageNumberSpot::topCenter: return "arrow.up.to.line";
    }
    return {};
}

}  // namespace

QVariantList EditorScreenInfo::formMarks() const
{
    QVariantList out;
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function. Only title and symbol cross over, so QML names a mark by its index and list order
    // must match the C++ side.
    for (const auto& mark : editor::formMarks())
        out.append(QVariantMap{{"title", QString::fromStdString(mark.title)}, {"symbol", design::toQString(mark.symbol)}});
    return out;
}

QStringList EditorScreenInfo::markupColours() const
{
    QStringList out;
    // The array's order is kept, so an index in QML matches the same index in EditorBarChoices.
    for (const auto hex : EditorBarChoices::markupColours)
        out.append(hexText(hex));
    return out;
}

QVariantList EditorScreenInfo::markupWidths() const
{
    QVariantList out;
    for (const auto width : EditorBarChoices::markupWidths)
        out.append(width);
    return out;
}

// Each tool carries both its enum number and its raw name, so QML can pass back either form.
// Reordering the enum changes the numbers but not the names.
QVariantList EditorScreenInfo::markupTools() const
{
    QVariantList out;
    for (const auto tool : kAllMarkupTools)
        out.append(QVariantMap{{"tool", static_cast<int>(tool)},
                               {"name", design::toQString(rawValue(tool))},
                               {"title", QString::fromStdString(title(tool))},
                               {"symbol", design::toQString(markupSymbol(tool))}});
    return out;
}

QVariantList EditorScreenInfo::textSizes() const
{
    QVariantList out;
    for (const auto size : EditorBarChoices::textSizes)
        out.append(size);
    return out;
}

// Converts the swatches in array order, from "#111111" to "#8a8a8e".
QStringList EditorScreenInfo::numberingSwatches() const
{
    QStringList out;
    for (const auto hex : EditorBarChoices::numberingSwatches)
        out.append(hexText(hex));
    return out;
}

// The style travels as its raw name, not as a number, and the title is the text to show for it.
QVariantList EditorScreenInfo::numberStyles() const
{
    QVariantList out;
    for (const auto style : kAllPageNumberStyles)
        out.append(QVariantMap{{"style", design::toQString(rawValue(style))}, {"title", QString::fromStdString(title(style))}});
    return out;
}

// Spots have a symbol in place of a title; the raw name identifies the choice.
QVariantList EditorScreenInfo::numberSpots() const
{
    QVariantList out;
    for (const auto spot : kAllPageNumberSpots)
        out.append(QVariantMap{{"spot", design::toQString(rawValue(spot))}, {"symbol", design::toQString(spotSymbol(spot))}});
    return out;
}

// The raw value under "paper" is the text that paperTitle() parses back into a size.
QVariantList EditorScreenInfo::paperSizes() const
{
    QVariantList out;
    for (const auto size : pdf::pageSizes())
        out.append(QVariantMap{{"paper", design::toQString(pdf::rawValue(size))},
                               {"title", design::toQString(pdf::title(size))},
                               {"dimensions", QString::fromStdString(pdf::dimensionLabel(size))}});
    return out;
}

// The raw value under "fit" is likewise what fitDetail() accepts.
QVariantList EditorScreenInfo::paperFits() const
{
    QVariantList out;
    for (const auto fit : pdf::kAllPaperFits)
        out.append(QVariantMap{{"fit", design::toQString(pdf::rawValue(fit))},
                               {"title", design::toQString(pdf::title(fit))},
                               {"detail", design::toQString(pdf::detail(fit))}});
    return out;
}

double EditorScreenInfo::scrubberInset() const { return PageScrubber::inset; }

bool EditorScreenInfo::showsScrubber(bool markingUp, int pageCount) const
{
    // Uses the same rule as the C++ side: two pages or more, and no markup under way.
    return PageScrubber::isShown(markingUp, pageCount);
}

int EditorScreenInfo::scrubbedPage(double y, double height, int pageCount) const
{
    // The page lies between 0 and pageCount - 1, or is 0 for an empty document, so narrowing back
    // to int loses nothing.
    return static_cast<int>(PageScrubber::page(y, height, pageCount));
}

double EditorScreenInfo::scrubberThumbY(double height, int pageCount, int currentPage) const
{
    // Pages count from zero here, as they do in scrubbedPage(), so its result can be passed
    // straight in as currentPage.
    return PageScrubber::thumbY(height, pageCount, currentPage);
}

double EditorScreenInfo::scrubberTrack(double height) const { return PageScrubber::track(height); }

QRectF EditorScreenInfo::lineBox(double x, double y, double width, double height, double pageWidth,
                                 double pageHeight) const
{
    // The first four arguments are fractions of the page and the last two its size in points; the
    // rectangle returned is in points.
    const auto box = editor::lineBox({x, y, width, height}, pageWidth, pageHeight);
    return {box.x, box.y, box.width, box.height};
}

QString EditorScreenInfo::textFindingText(bool finding, int lineCount) const
{
    // A negative count would turn into a huge number in the unsigned cast, so it is raised to zero
    // first.
    return QString::fromStdString(editor::textFindingText(finding, static_cast<std::size_t>(std::max(lineCount, 0))));
}

QVariantList EditorScreenInfo::historyRows(const QStringList& labels) const
{
    std::vector<std::string> steps;
    steps.reserve(static_cast<std::size_t>(labels.size()));
    for (const auto& label : labels)
        steps.push_back(label.toStdString());
    // The labels come in oldest first and the rows go out newest first; the reversal happens in
    // the free function, so do not reverse again in QML.
    QVariantList out;
    for (const auto& row : editor::historyRows(steps))
        out.append(QVariantMap{{"number", static_cast<qlonglong>(row.number)},
                               {"label", QString::fromStdString(row.label)}});
    return out;
}

QString EditorScreenInfo::historyTitle(int steps) const
{
    // As with the line count, negative values become zero before the unsigned cast.
    return QString::fromStdString(editor::historyTitle(static_cast<std::size_t>(std::max(steps, 0))));
}

QString EditorScreenInfo::lineWidthAccessibility(double width) const
{
    return QString::fromStdString(editor::lineWidthAccessibility(width));
}

QString EditorScreenInfo::numberSizeReadout(double fraction) const
{
    return QString::fromStdString(editor::numberSizeReadout(fraction));
}

QString EditorScreenInfo::resizeToText(const QString& paperTitle) const
{
    return QString::fromStdString(editor::resizeToText(paperTitle.toStdString()));
}

QString EditorScreenInfo::paperTitle(const QString& paper) const
{
    const auto size = pdf::paperSizeFromRawValue(paper.toStdString());
    // A name that matches no paper size gives a null string instead of an error.
    return size ? design::toQString(pdf::title(*size)) : QString();
}

QString EditorScreenInfo::fitDetail(const QString& fit) const
{
    const auto value = pdf::paperFitFromRawValue(fit.toStdString());
    // An unknown fit gives a null string too.
    return value ? design::toQString(pdf::detail(*value)) : QString();
}

}  // namespace quillo::editor
