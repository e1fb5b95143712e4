/*
 * Drives one office conversion from the chosen PDF to a result on screen, and derives what the
 * interface shows from a few optional members. startConversion() spawns run(), which uploads,
 * polls and downloads, reporting progress through setStage(). The finished file waits in m_ready
 * until showResult() moves the flow on by filling m_output. m_runId ties a run to the screen:
 * cancel() and a new start both change it, and a run with an old id stops writing stages and
 * results. A job id is held in m_pendingJob from upload to download, so that a failure or the
 * destructor can have the job deleted from the service.
 */
#include "quillo/cloud/WordFlow.h"

#include "quillo/design/QtStrings.h"

#include "quillo/cloud/ConversionSteps.h"
#include "quillo/cloud/OfficePreview.h"
#include "quillo/design/ErrorText.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

namespace quillo::cloud {

using foundation::localized;
using Format = CloudConvert::Format;

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators will point here
// when a format is added. The last return covers a value outside the enumeration.
navigation::ToolFlowKind kindOf(Format format)
{
    switch (format) {
    case Format::docx: return navigation::ToolFlowKind::toWord;
    case Format::xlsx: return navigation::ToolFlowKind::toExcel;
    case Format::pptx: return navigation::ToolFlowKind::toPowerPoint;
    }
    return navigation::ToolFlowKind::toWord;
}


// promiseKey is a lookup key with promise as its default text, while kindTitle and editingNote
// serve as their own keys. Rewording either of those two therefore changes the key as well.
struct FormatTexts {
    const char* promiseKey;
    const char* promise;
    const char* kindTitle;
    const char* editingNote;
};

// The notes name the kind of program, not a product.
FormatTexts textsOf(Format format)
{
    switch (format) {
    case Format::docx:
        return {"convert.promise.docx", "Arabic and English text, tables and layout come through editable.",
                "Editable Word document", "Text, tables and layout are editable in any word processor."};
    case Format::xlsx:
        return {"convert.promise.xlsx", "Tables become real cells; amounts and dates are typed so they add up.",
                "Excel workbook", "Cells, numbers and dates are editable in any spreadsheet program."};
    case Format::pptx:
        return {"convert.promise.pptx", "Every page becomes a slide with its text, pictures and tables in place.",
                "PowerPoint presentation", "Slides, text and pictures are editable in any presentation program."};
    }
    // Reached only for a value outside the enumeration. The recursion ends after one step because
    // docx has its own case.
    return textsOf(Format::docx);
}

// These words are the "state" values in the maps stepRows() returns, so the interface depends on
// their spelling.
QString stateName(StepState state)
{
    switch (state) {
    case StepState::done: return QStringLiteral("done");
    case StepState::current: return QStringLiteral("current");
    case StepState::pending: return QStringLiteral("pending");
    }
    return QStringLiteral("pending");
}

}  // namespace

// The chosen document decides between Picker and Confirm, so its change signal is passed on as
// stateChanged. Its failures land in the same error message as those of the conversion.
WordFlow::WordFlow(Format format, Services services, QObject* parent)
    : QObject(parent), m_format(format), m_services(std::move(services)), m_router(m_services.router)
{
    kit::ChosenDocument::Setup setup;
    setup.kind = kindOf(format);
    setup.onFailure = [this](const std::string& failure) { setErrorMessage(failure); };
    m_document = new kit::ChosenDocument(std::move(setup), kit::ChosenDocument::of(m_services), this);
    connect(m_document, &kit::ChosenDocument::chosenChanged, this, &WordFlow::stateChanged);
}

// A job uploaded but not yet downloaded would otherwise stay on the service when the screen closes
// in the middle of a run.
WordFlow::~WordFlow()
{
    if (m_pendingJob)
        giveUp(*m_pendingJob);
}

// Whatever the caller left out falls back to a shared object. The store's workspace is prepared
// only when none was given. The HTTP client and the clock are dereferenced pointers, so injected
// ones must outlive the runs that use them.
CloudConvert::Service WordFlow::service(const CloudConvert::Configuration& configuration) const
{
    return CloudConvert::Service{configuration.baseURL.value_or(""),
                                 configuration.apiKey,
                                 m_services.http ? *m_services.http : net::HttpClient::shared(),
                                 m_services.clock ? *m_services.clock : concurrency::Clock::system(),
                                 m_services.workspace ? *m_services.workspace
                                                      : m_services.store.store().preparedWorkspace(),
                                 m_services.pollInterval};
}

QString WordFlow::title() const { return design::toQString(navigation::title(kindOf(m_format))); }
QString WordFlow::formatTitle() const { return design::toQString(std::string(displayWord(m_format))); }
QObject* WordFlow::documentObject() const { return m_document; }
QObject* WordFlow::previewObject() const { return m_preview; }

// The order of the tests matters. The finished stage is still set while a result shows, so
// m_output is checked first. A stage without a chosen document doesn't count as Converting. A
// finished stage does, until showResult() is called.
WordFlow::Step WordFlow::step() const
{
    if (m_output)
        return Result;
    const bool chosen = m_document->isChosen();
    if (chosen && m_stage)
        return Converting;
    return chosen ? Confirm : Picker;
}

QString WordFlow::pageCountText() const
{
    const auto& chosen = m_document->chosen();
    if (!chosen)
        return {};
    // Only 1 takes the singular text; 0 and 12 read "0 pages" and "12 pages".
    if (chosen->pageCount == 1)
        return design::toQString(localized("flow.word.pageCount.one", "1 page"));
    return design::toQString(foundation::format(localized("flow.word.pageCount.other", "%lld pages"), chosen->pageCount));
}

QString WordFlow::convertTitle() const
{
    return design::toQString(foundation::format(localized("flow.word.convertTo", "Convert to %@"), displayWord(m_format)));
}

// The property is declared CONSTANT, which holds because the rows depend on nothing but the
// format, and that is set once in the constructor. Only the second and the last row vary with it.
QVariantList WordFlow::terms() const
{
    const auto texts = textsOf(m_format);
    const auto row = [](const char* symbol, const std::string& text) {
        return QVariantMap{{"symbol", QString::fromLatin1(symbol)}, {"text", design::toQString(text)}};
    };
    return {row("wifi", localized("convert.terms.internet", "Needs an internet connection.")),
            row("server.rack",
                foundation::format(localized("convert.terms.server",
                                             "Your PDF is sent to the Quillo server, which rebuilds it as a %@ file."),
                                   displayWord(m_format))),
            row("trash.slash", localized("convert.terms.deleted", "The file is deleted from the server the moment the "
                                                                  "conversion is done. Nothing is kept.")),
            row("textformat", localized(texts.promiseKey, texts.promise))};
}

// The rows are rebuilt from the current stage on each read and are empty when no conversion is
// shown.
QVariantList WordFlow::stepRows() const
{
    QVariantList rows;
    if (!m_stage)
        return rows;
    const auto content = stepperContent(*m_stage, std::string(displayWord(m_format)), officeConversionSteps());
    for (const auto& row : content.rows)
        rows.append(QVariantMap{{"title", design::toQString(row.title)},
                                {"symbol", design::toQString(row.symbol)},
                                {"state", stateName(row.state)},
                                {"detail", design::toQString(row.detail)},
                                {"connectorDone", row.connectorDone}});
    return rows;
}

// The bar and the percentage follow the progress of the whole conversion, while arcFraction()
// follows the current stage alone.
double WordFlow::barFraction() const { return m_stage ? m_stage->overallFraction() : 0; }
QString WordFlow::caption() const
{
    return m_stage ? design::toQString(stageCaption(*m_stage, std::string(displayWord(m_format)))) : QString();
}
QString WordFlow::percentage() const
{
    return m_stage ? QString::number(roundedPercent(m_stage->overallFraction())) + QLatin1Char('%') : QString();
}
bool WordFlow::isFinished() const { return m_stage && m_stage->kind == CloudConvert::Stage::Kind::finished; }
bool WordFlow::spins() const { return m_stage && m_stage->kind == CloudConvert::Stage::Kind::queued; }
// The floor of 0.02 keeps a sliver of the arc visible at the start: a fraction of 0 gives 0.02,
// and 0.4 stays 0.4.
double WordFlow::arcFraction() const { return std::max(0.02, m_stage ? m_stage->fraction : 0.0); }
// Dismissal is held back from the first upload stage until the finished one, and is free again
// once a cancel or failure clears the stage.
bool WordFlow::blocksDismissal() const { return m_stage && !isFinished(); }

QString WordFlow::outputPath() const { return m_output ? design::toQString(m_output->string()) : QString(); }
// The stem leaves out the extension, so "report.docx" shows as "report".
QString WordFlow::outputName() const { return m_output ? design::toQString(m_output->stem().string()) : QString(); }

QString WordFlow::outputDetail() const
{
    if (!m_output)
        return {};
    // The size is read from the file on each call, so the result must still be in the workspace.
    const auto size = storage::FileStore::fileSize(*m_output);
    return design::toQString(foundation::format(localized("%@ · %@", "%@ · %@"), localized(textsOf(m_format).kindTitle, textsOf(m_format).kindTitle),
                                foundation::formatByteCount(size)));
}

QString WordFlow::editingNote() const
{
    const auto texts = textsOf(m_format);
    return design::toQString(localized(texts.editingNote, texts.editingNote));
}

// Both languages are returned together, whatever the user's locale. Each sentence is its own
// lookup key, so the key and the default must be edited alike.
QStringList WordFlow::previewNote() const
{
    const std::string word(displayWord(m_format));
    return {design::toQString(foundation::format(localized("Preview is approximate; full fidelity is in %@.",
                                           "Preview is approximate; full fidelity is in %@."),
                                 word)),
            design::toQString(foundation::format(localized("معاينة تقريبية — الشكل الكامل في تطبيق %@.",
                                           "معاينة تقريبية — الشكل الكامل في تطبيق %@."),
                                 word))};
}

QStringList WordFlow::sheetNote() const
{
    // The kind of program, not a product.
    const char* english = "Quick preview — some formatting only shows fully in a word processor.";
    const char* arabic = "معاينة سريعة — بعض التنسيقات تظهر بشكلها الكامل في معالج النصوص فقط.";
    // The texts above serve docx; the other two formats replace both languages together.
    if (m_format == Format::xlsx) {
        english = "Quick preview — some formatting only shows fully in a spreadsheet program.";
        arabic = "معاينة سريعة — بعض التنسيقات تظهر بشكلها الكامل في برنامج جداول البيانات فقط.";
    } else if (m_format == Format::pptx) {
        english = "Quick preview — some formatting only shows fully in a presentation program.";
        arabic = "معاينة سريعة — بعض التنسيقات تظهر بشكلها الكامل في برنامج العروض التقديمية فقط.";
    }
    return {design::toQString(localized(english, english)), design::toQString(localized(arabic, arabic))};
}

QUrl WordFlow::saveFolder() const
{
    if (!m_output)
        return {};
    // Qt may name a documents folder that doesn't exist, so the folder is checked before it is
    // offered.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QUrl WordFlow::saveSuggestion() const
{
    if (!m_output)
        return {};
    return QUrl::fromLocalFile(QDir(saveFolder().toLocalFile()).filePath(design::toQString(m_output->filename().string())));
}

bool WordFlow::saveCopy(const QString& url)
{
    if (!m_output)
        return false;
    // Accepts a file URL or a plain path. A plain path has no scheme, so isLocalFile() is false
    // and the text is used as it stands.
    const QUrl location(url);
    const std::filesystem::path target = (location.isLocalFile() ? location.toLocalFile() : url).toStdString();
    try {
        // Written beside the target first, then moved over it.
        const auto partial = target.parent_path() / ("." + target.filename().string() + ".part");
        // For "report.docx" the copy goes to ".report.docx.part" in the same folder. A failed copy
        // thus leaves an existing target untouched, and the rename stays within one folder. A
        // leftover part file is overwritten.
        std::filesystem::copy_file(*m_output, partial, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(partial, target);
        return true;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
        return false;
    }
}

// The guard keeps a two-way binding from echoing the same value back as another change.
void WordFlow::setPreviewing(bool previewing)
{
    if (m_previewing == previewing)
        return;
    m_previewing = previewing;
    emit isPreviewingChanged();
}

// A message equal to the one already held emits nothing, so the same failure is announced again
// only after clearError().
void WordFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void WordFlow::setStage(std::optional<CloudConvert::Stage> stage)
{
    if (m_stage == stage)
        return;
    // The step is taken before and after because a stage can change without changing the screen.
    // Going from no stage to uploading turns Confirm into Converting and emits both signals;
    // further upload progress emits stageChanged alone.
    const Step before = step();
    m_stage = std::move(stage);
    emit stageChanged();
    if (step() != before)
        emit stateChanged();
}

void WordFlow::convertChosen()
{
    if (const auto& chosen = m_document->chosen())
        startConversion(*chosen);
}

void WordFlow::startConversion(const storage::StoredDocument& document)
{
    if (isRunning() && m_stage)
        return;  // one conversion at a time
    std::filesystem::path file;
    // The path is resolved before anything changes, so a failure here leaves the flow on its
    // current step with just an error message.
    try {
        file = m_services.store.store().resolve(document.relativePath);
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
        return;
    }
    // The run exists before the screen switches, so a cancel from the
    // stepper's first frame reaches it.
    ++m_runId;
    // The run gets its own copy of the id. If run 1 is cancelled the counter goes to 2, and the
    // next start makes it 3; run 1 still carries 1 and fails isCurrent().
    m_work = m_tasks.spawn(run(file, document.name, m_runId));
    setStage(CloudConvert::Stage::uploading(0));
}

void WordFlow::apply(const CloudConvert::Stage& stage) { setStage(stage); }

void WordFlow::giveUp(const std::string& id)
{
    // run() fills the service together with the job id, so without a service there is no uploaded
    // job to delete.
    if (!m_pendingService)
        return;
    // Not tied to the flow: the delete outlives a closed screen.
    concurrency::detach(CloudConvert::remove(*m_pendingService, id), &concurrency::MainExecutor::shared());
    // Cleared last, because the destructor passes the string inside m_pendingJob itself as the id.
    // Clearing it also keeps the same job from being given up twice.
    m_pendingJob.reset();
}

// The path and name are taken by value because the coroutine goes on after startConversion() has
// returned. Errors are collected in `failure` rather than handled on the spot, so that success,
// failure and cancellation share the same clean-up below.
concurrency::Task<void> WordFlow::run(std::filesystem::path file, std::string name, std::uint64_t runId)
{
    const auto configuration = m_services.configuration ? m_services.configuration() : CloudConvert::Configuration{};
    std::exception_ptr failure;
    std::optional<std::filesystem::path> result;
    std::optional<std::string> id;
    try {
        if (!configuration.isConfigured())
            throw CloudConvert::Failure("The conversion service is not set up in this build yet.");
        // One reading of the settings for the whole run: its requests all
        // reach the service that took its upload.
        const CloudConvert::Service conversion = service(configuration);
        // Progress may still arrive from a run that was cancelled or replaced; the id check drops
        // it before it reaches the stepper.
        const CloudConvert::OnStage onStage = [this, runId](const CloudConvert::Stage& stage) {
            if (isCurrent(runId))
                apply(stage);
        };
        try {
            id = co_await CloudConvert::upload(conversion, file, m_format, onStage);
            // The job is recorded before the next suspension point. A cancellation noticed just
            // below then finds the id and has the job deleted. The service is copied into a member
            // because the destructor can't reach this coroutine's local one.
            m_pendingJob = id;
            m_pendingService.emplace(conversion);
            co_await concurrency::checkCancellation();
            co_await CloudConvert::poll(conversion, *id, onStage);
            co_await concurrency::checkCancellation();
            result = co_await CloudConvert::download(conversion, *id, name, m_format, onStage);
            // From here on neither the destructor nor a later failure has a job to give up.
            m_pendingJob.reset();
        } catch (...) {
            failure = CloudConvert::mapError(std::current_exception(), m_format);
        }
    } catch (...) {
        // Catches what fails before the upload, such as a missing configuration; these errors keep
        // their own text and don't pass through mapError().
        failure = std::current_exception();
    }
    // This comes before the isCurrent() check so that a cancelled run still removes its own job.
    // The ids are compared because m_pendingJob may by now belong to a newer run; `id` is empty
    // when the upload itself failed.
    if (failure && m_pendingJob && id && *m_pendingJob == *id)
        giveUp(*id);
    if (!isCurrent(runId))
        co_return;  // a newer run owns the screen now
    // The current run drops its own handle, so isRunning() is false when the person starts again.
    m_work.reset();
    if (!failure) {
        setStage(CloudConvert::Stage::finished());
        if (m_services.noteUsage)
            m_services.noteUsage(record::RecordEvent::converted(std::string(CloudConvert::rawValue(m_format))));
        else
            record::AchievementStore::post(record::RecordEvent::converted(std::string(CloudConvert::rawValue(m_format))));
        // Only m_ready is set, so the finished stepper stays on screen until showResult() is
        // called.
        m_ready = result;
        co_return;
    }
    // Without a stage the step falls back to Confirm while the document is still chosen, so the
    // person can try again.
    setStage(std::nullopt);
    // Rethrown to sort it by type: a cancellation ends without a message, while another exception
    // is shown to the person.
    try {
        std::rethrow_exception(failure);
    } catch (const concurrency::CancellationError&) {
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
}

// Leaves the flow as a successful run would, so showResult() works from here, but posts no usage
// event.
void WordFlow::showFinished(const std::filesystem::path& result)
{
    m_ready = result;
    setStage(CloudConvert::Stage::finished());
}

// Covers both a running conversion and a finished one not yet opened. In the second case there is
// no handle left, and only the waiting result and the stage are dropped.
void WordFlow::cancel()
{
    if (m_work) {
        m_work->cancel();
        m_work.reset();
        ++m_runId;  // the cancelled run no longer writes here
    }
    // A result already on screen survives a cancel; startOver() is what clears it.
    if (!m_output) {
        m_ready.reset();
        setStage(std::nullopt);
    }
}

void WordFlow::showResult()
{
    // A second call does nothing, so the preview isn't made twice for one result.
    if (!m_ready || m_output)
        return;
    m_output = m_ready;
    // The preview is optional: without a factory, or when the factory returns null, the result
    // shows without one. C++ ownership keeps the QML engine's garbage collector from deleting an
    // object that startOver() still deletes itself.
    if (m_services.makePreview) {
        m_preview = m_services.makePreview(*m_output, this);
        if (m_preview)
            QQmlEngine::setObjectOwnership(m_preview, QQmlEngine::CppOwnership);
    }
    emit stateChanged();
}

void WordFlow::startOver()
{
    // Read before the members are cleared, since afterwards there would be nothing left to
    // compare.
    const bool changed = m_output || m_ready || m_stage;
    m_output.reset();
    m_ready.reset();
    // Cleared directly rather than through setStage(), which could emit signals while the preview
    // and the choice are still in place.
    m_stage.reset();
    setPreviewing(false);
    if (m_preview) {
        // Deletion waits for the event loop, as the interface may still be using the object in the
        // current handler. The pointer is nulled at once, so a read triggered by the signals below
        // gets no preview.
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    if (changed)
        emit stageChanged();
    // Clearing the choice tells of the new state itself.
    if (m_document->isChosen())
        m_document->clear();
    else if (changed)
        emit stateChanged();
}

// Closing is left to the host's callback; without one this does nothing, and the flow's own state
// is unchanged.
void WordFlow::done()
{
    if (m_services.dismiss)
        m_services.dismiss();
}

}  // namespace quillo::cloud
