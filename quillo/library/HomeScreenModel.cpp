/*
 * Supplies the Home screen's task cards and turns taps into actions run by the shared environment.
 * jobs() is the single table: jobRows() gives the view each id, title and symbol but not the
 * action, and perform() finds the action again by the id that comes back. appear() starts a
 * reload, whose result the view sees through the library object.
 */
#include "quillo/library/HomeScreenModel.h"

#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"

#include "platform/foundation/Localized.h"

#include <QVariantMap>

namespace quillo::library {

HomeScreenModel::HomeScreenModel(LibraryEnvironment& environment, QObject* parent)
    : QObject(parent), m_environment(environment)
{
}

HomeScreenModel::~HomeScreenModel() = default;

std::vector<HomeScreenModel::Job> HomeScreenModel::jobs()
{
    using foundation::localized;
    using navigation::ToolAction;
    using navigation::ToolFlowKind;
    // The ids must stay distinct, since perform() runs the first match. The order here is the
    // order of the cards.
    return {
        {"scan", localized("home.verb.scan", "Scan a page"), "camera.fill", ToolAction::camera(capture::CaptureMode::scan)},
        {"sign", localized("home.verb.sign", "Sign a document"), "signature",
         ToolAction::editor(navigation::EditorTool::signature)},
        {"translate", localized("home.verb.translate", "Translate a file"), "translate",
         ToolAction::flow(ToolFlowKind::translate)},
        {"compress", localized("home.verb.compress", "Shrink a PDF"), "arrow.down.right.and.arrow.up.left",
         ToolAction::flow(ToolFlowKind::compress)},
        {"toWord", localized("home.verb.toWord", "Turn it into Word"), "doc.richtext",
         ToolAction::flow(ToolFlowKind::toWord)},
        {"fillForm", localized("home.verb.fillForm", "Fill a form"), "list.bullet.rectangle.portrait",
         ToolAction::flow(ToolFlowKind::fillForm)},
    };
}

QVariantList HomeScreenModel::jobRows() const
{
    QVariantList rows;
    for (const auto& job : jobs()) {
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(job.id)},
                                {QStringLiteral("title"), QString::fromStdString(job.title)},
                                {QStringLiteral("symbol"), QString::fromStdString(job.symbol)}});
    }
    return rows;
}

// This is the environment's own library, so the view sees the same list and loading state as other
// screens using it.
QObject* HomeScreenModel::libraryObject() const { return &m_environment.library(); }

// Nothing waits for this reload; a failed listing is handled inside DocumentLibrary.
void HomeScreenModel::appear() { m_environment.library().refresh(); }

void HomeScreenModel::perform(const QString& jobId)
{
    // "compress", for example, matches the fourth entry and starts the compress flow; an id that
    // matches no entry does nothing.
    for (const auto& job : jobs()) {
        if (QString::fromStdString(job.id) == jobId) {
            m_environment.perform(job.action);
            return;
        }
    }
}

// The same action as the "scan" card, but it does not depend on that card's id or place in the
// table.
void HomeScreenModel::scan() { m_environment.perform(navigation::ToolAction::camera(capture::CaptureMode::scan)); }

}  // namespace quillo::library
