/*
 * Works out which look the camera screen shows and offers, and applies a newly chosen one. No look
 * is cached here: the getters read the session's preset and mode afresh, so the session's two
 * change signals are enough to keep bound views current. A choice goes into the session first,
 * then for some modes into the saved defaults, and ends with a haptic.
 */
#include "quillo/camera/CameraLooks.h"

#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ScanPreferences.h"

#include <QVariantMap>

namespace quillo::camera {

using capture::CaptureMode;
using capture::ScanFilter;
using design::toQString;

namespace {

// The modes whose look is saved as the default of the next sessions.
bool savesDefaultLook(CaptureMode mode)
{
    // These are the five modes for which CameraScreenModel::applyCaptureDefaults reads the saved
    // filter back. The two lists have to change together, or a look would be saved that no session
    // loads.
    return mode == CaptureMode::scan || mode == CaptureMode::idCard || mode == CaptureMode::passport ||
           mode == CaptureMode::book || mode == CaptureMode::extractText;
}

}  // namespace

CameraLooks::CameraLooks(CaptureSessionModel& session, foundation::UserDefaults& defaults,
                         std::function<void(Haptic)> haptic, QObject* parent)
    : QObject(parent), m_session(session), m_defaults(defaults), m_haptic(std::move(haptic))
{
    // A mode change can alter the shown look while the preset stays empty, because the fallback is
    // the mode's own default.
    connect(&m_session, &CaptureSessionModel::presetFilterChanged, this, &CameraLooks::lookChanged);
    connect(&m_session, &CaptureSessionModel::modeChanged, this, &CameraLooks::lookChanged);
}

ScanFilter CameraLooks::shownLookFilter() const
{
    return m_session.presetFilter().value_or(capture::defaultFilter(m_session.mode()));
}

QString CameraLooks::shownLook() const { return toQString(capture::rawValue(shownLookFilter())); }
QString CameraLooks::shownLookTitle() const { return QString::fromStdString(capture::title(shownLookFilter())); }
QString CameraLooks::shownLookSymbol() const { return toQString(symbol(shownLookFilter())); }
bool CameraLooks::hasPresetLook() const { return m_session.presetFilter().has_value(); }
bool CameraLooks::showsLookSection() const { return CaptureSessionModel::isDocumentMode(m_session.mode()); }

QVariantList CameraLooks::lookChips() const
{
    // If the shown filter is not among the offered choices, no chip is marked as selected.
    const ScanFilter marked = shownLookFilter();
    QVariantList chips;
    for (const ScanFilter filter : CardSheetReviewModel::kFilterChoices)
        chips.append(QVariantMap{{QStringLiteral("filter"), toQString(capture::rawValue(filter))},
                                 {QStringLiteral("title"), QString::fromStdString(capture::title(filter))},
                                 {QStringLiteral("symbol"), toQString(symbol(filter))},
                                 {QStringLiteral("selected"), filter == marked}});
    return chips;
}

void CameraLooks::chooseLookFilter(ScanFilter filter)
{
    m_session.setPresetFilter(filter);
    if (savesDefaultLook(m_session.mode()))
        navigation::ScanDefaults::setDefaultFilter(m_defaults, filter);
    m_haptic(Haptic::selection);
}

void CameraLooks::chooseLook(const QString& filter)
{
    // A raw value that names no filter is dropped without a preset, a save or a haptic.
    if (const auto f = capture::scanFilterFromRawValue(filter.toStdString()))
        chooseLookFilter(*f);
}

}  // namespace quillo::camera
