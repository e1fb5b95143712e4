/*
 * Holds the answers to a PDF form while it is being filled and saves them as a new document. A
 * load reads the fields and page sizes on the engine's executor, seeds the answers from the file
 * and has the first pages drawn; render then keeps PNG images near the visible page. Answers go by
 * field name, so the buttons of a group share one, while signatures and the focus go by field id.
 * Saving sorts the answers by kind and hands copies to a detached runSave, which reports back on
 * the main thread if the model still exists.
 */
#include "quillo/editor/forms/FormFillModel.h"

#include "quillo/design/ErrorText.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace quillo::forms {

namespace {

using Kind = pdf::PDFFormField::Kind;

bool isButtonKind(Kind kind) { return kind == Kind::checkbox || kind == Kind::radio; }

}  // namespace

concurrency::Task<FormFillModel::Contents> FormFillModel::readContents(pdf::PDFEngine& engine,
                                                                    std::shared_ptr<pdf::KeptDocument> source,
                                                                    std::filesystem::path file)
{
    // The kept document belongs to this executor, so the hop comes before forget and of.
    co_await concurrency::on(engine.executor());
    source->forget();  // a load reads the file as it is now
    const pdfdoc::Document& document = source->of(file);
    co_return Contents{pdf::PDFFormReader::fields(document), document.pageCount(), pdf::PDFEngine::pageSizes(document)};
}

concurrency::Task<std::vector<std::uint8_t>> FormFillModel::renderPNG(pdf::PDFEngine& engine,
                                                                      std::shared_ptr<pdf::KeptDocument> source,
                                                                      std::filesystem::path file, int page)
{
    co_await concurrency::on(engine.executor());
    // Unlike readContents, this doesn't forget the kept document, so drawing several pages can
    // reuse it.
    const pdfdoc::Document& document = source->of(file);
    const auto drawn = document.page(page);
    if (!drawn)
        throw pdf::PDFEngineFailure::pageIndexOutOfRange(page, document.pageCount());
    // Shown on the screen and dropped when scrolled away: written fast.
    auto png = pdf::PDFEngine::pngData(*drawn, FormFillModel::kRenderDPI, imaging::PNGRows::unfiltered);
    if (!png)
        throw pdf::PDFEngineFailure(pdf::PDFEngineError::cannotOpenDocument, file);
    co_return std::move(*png);
}

FormFillModel::FormFillModel(storage::StoredDocument document, FormFillServices services, QObject* parent)
    : QObject(parent),
      m_document(std::move(document)),
      m_services(std::move(services)),
      m_pageSource(std::make_shared<pdf::KeptDocument>())
{
    // The fallback captures the store and not this model, because runSave may call it after the
    // model is gone.
    if (!m_services.import) {
        storage::DocumentStore* store = &m_services.store;
        m_services.import = [store](std::filesystem::path file, std::string name) {
            return store->importFile(std::move(file), std::move(name), true);
        };
    }
    if (!m_services.note)
        m_services.note = [](record::RecordEvent event) { record::AchievementStore::post(std::move(event)); };
}

FormFillModel::~FormFillModel() = default;

std::filesystem::path FormFillModel::location() const
{
    return m_services.store.store().documentsURL() / m_document.relativePath;
}

// --- plain writes ---

void FormFillModel::setVisiblePage(int page)
{
    if (m_visiblePage == page)
        return;
    m_visiblePage = page;
    emit visiblePageChanged();
}

void FormFillModel::setShowsList(bool shows)
{
    if (m_showsList == shows)
        return;
    m_showsList = shows;
    emit showsListChanged();
}

void FormFillModel::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void FormFillModel::setFinished(std::optional<storage::StoredDocument> document)
{
    if (m_finished == document)
        return;
    m_finished = std::move(document);
    // The baseline moves before the signal goes out, so a handler that asks hasUnsavedAnswers is
    // told no.
    if (m_finished)
        keepAnswers();
    emit finishedChanged();
}

namespace {

// Drops empty answers, so that a cleared one compares equal to one never given: {a: "", b: "x"}
// becomes {b: "x"}.
std::map<std::string, std::string> givenAnswers(const std::map<std::string, std::string>& values)
{
    std::map<std::string, std::string> given;
    for (const auto& [name, value] : values)
        if (!value.empty())
            given.emplace(name, value);
    return given;
}

}  // namespace

void FormFillModel::keepAnswers()
{
    m_keptValues = givenAnswers(m_values);
    m_signedSinceKept = false;
}

bool FormFillModel::hasUnsavedAnswers() const
{
    // Text is compared by content, so typing a letter and deleting it again leaves nothing
    // unsaved. Signatures are tracked by a flag alone, which stays set until the next keepAnswers
    // even if the signature is taken away again.
    return m_signedSinceKept || givenAnswers(m_values) != m_keptValues;
}

void FormFillModel::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

void FormFillModel::setFocused(std::optional<std::string> id)
{
    if (m_focused == id)
        return;
    m_focused = std::move(id);
    emit focusedChanged();
}

void FormFillModel::fail(const std::exception& error)
{
    setErrorMessage(design::userMessage(error));
    setWorking(false);
}

// --- loading and rendering ---

concurrency::Task<void> FormFillModel::load(bool showsPage)
{
    setWorking(true);
    const auto file = location();
    try {
        auto [fields, count, sizes] = co_await readContents(m_services.engine, m_pageSource, file);
        // Each part is compared before it is replaced, so reloading an unchanged file sends no
        // change signals for it.
        if (fields != m_fields) {
            m_fields = std::move(fields);
            emit fieldsChanged();
        }
        if (count != m_pageCount) {
            m_pageCount = count;
            emit pageCountChanged();
        }
        // Height over width by page index: a page of 612 by 792 gets about 1.29. A page without
        // width is left out, which also avoids dividing by zero.
        std::map<int, double> aspects;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].width > 0)
                aspects[static_cast<int>(i)] = sizes[i].height / sizes[i].width;
        if (aspects != m_pageAspects) {
            m_pageAspects = std::move(aspects);
            emit pageAspectsChanged();
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        fail(error);
        co_return;
    }

    const auto first = std::find_if(m_fields.begin(), m_fields.end(), [](const Field& f) { return f.isFillable(); });
    // The page has to be set before render is called below, which draws m_visiblePage. Without a
    // fillable field, both the page and the focus stay as they were.
    if (first != m_fields.end()) {
        setVisiblePage(static_cast<int>(first->pageIndex));
        setFocused(first->id);
    }
    // Seeding comes before the drawing, so the answers are already there while the first images
    // are made.
    seedAnswers();
    if (showsPage)
        co_await render(m_visiblePage);
    setWorking(false);
}

void FormFillModel::seedAnswers()
{
    // Starts from the answers already held: on a reload, one whose field is empty in the file
    // survives, while a value found in the file replaces it.
    std::map<std::string, std::string> values = m_values;
    for (const Field& field : m_fields) {
        if (!field.isFillable() || field.value.empty())
            continue;
        // The buttons of a group that are not chosen read "Off"; they say
        // nothing about the group's answer when another button holds it.
        if (field.value == "Off") {
            // Only adds an entry where there is none. A group read as "Off", "B", "Off" first gets
            // an empty answer, then "B" from the assignment below, and the last "Off" changes
            // nothing.
            values.try_emplace(field.name, std::string());
            continue;
        }
        values[field.name] = field.value;
    }
    // Remembers which names have an answer now, so that save can tell a cleared text from one
    // never filled in.
    m_seededNames.clear();
    for (const auto& [name, value] : values)
        if (!value.empty())
            m_seededNames.insert(name);
    // Compared before the move below, which empties values.
    const bool changed = values != m_values;
    m_values = std::move(values);
    // What was just loaded is the baseline, so a freshly opened form has no unsaved answers.
    keepAnswers();
    if (changed)
        emit valuesChanged();
}

concurrency::Task<void> FormFillModel::render(int page)
{
    if (dropFarRenders())
        emit rendersChanged();
    // The requested page is drawn first, then the next and the previous. For page 0 of 3 that is 0
    // and 1, as -1 is skipped.
    for (const int index : {page, page + 1, page - 1}) {
        // Checked anew on each turn, since another render may have stored the page during an
        // await.
        if (index < 0 || index >= m_pageCount || m_renders.contains(index))
            continue;
        std::vector<std::uint8_t> png;
        try {
            png = co_await renderPNG(m_services.engine, m_pageSource, location(), index);
        } catch (const concurrency::CancellationError&) {
            throw;
        } catch (const std::exception&) {
            continue;  // no image yet; a later request tries again
        }
        // This constructor copies the bytes, so the image does not depend on the local vector.
        m_renders[index] = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
        // The user may have scrolled on during the await, in which case the image just stored can
        // be out of range and goes again at once.
        dropFarRenders();
        emit rendersChanged();
    }
}

bool FormFillModel::dropFarRenders()
{
    // The distance is measured from m_visiblePage and not from the page passed to render, so a
    // caller has to set the visible page before it asks for images there.
    return std::erase_if(m_renders, [this](const auto& entry) {
               return std::abs(entry.first - m_visiblePage) > kKeptPageDistance;
           }) > 0;
}

void FormFillModel::startLoad() { m_tasks.spawn(load(true)); }

void FormFillModel::startRender(int page) { m_tasks.spawn(render(page)); }

// --- derived lists ---

std::vector<FormFillModel::Field> FormFillModel::fillableFields() const
{
    std::vector<Field> out;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(out), [](const Field& f) { return f.isFillable(); });
    return out;
}

std::vector<FormFillModel::Field> FormFillModel::fields(int onPage) const
{
    std::vector<Field> out;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(out),
                 [onPage](const Field& f) { return f.pageIndex == onPage; });
    return out;
}

std::vector<FormFillModel::Field> FormFillModel::questions() const
{
    std::vector<Field> out;
    std::set<std::string> seen;
    // The first fillable field of a name stands for the whole question: three radio buttons
    // sharing a name count once, as does a text field repeated on two pages.
    for (const Field& field : m_fields)
        if (field.isFillable() && seen.insert(field.name).second)
            out.push_back(field);
    return out;
}

std::vector<FormFillModel::Field> FormFillModel::navigableFields() const
{
    std::vector<Field> out;
    std::set<std::string> groups;
    for (const Field& field : m_fields) {
        if (!field.isFillable())
            continue;
        // Only radio buttons are merged here. A text field repeated on two pages and a group of
        // three radio buttons make two questions but three stops, so each place to type can be
        // reached.
        if (field.kind == Kind::radio && !groups.insert(field.name).second)
            continue;
        out.push_back(field);
    }
    return out;
}

std::vector<FormFillModel::Field> FormFillModel::radioOptions(const Field& field) const
{
    std::vector<Field> out;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(out),
                 [&field](const Field& f) { return f.kind == Kind::radio && f.name == field.name; });
    return out;
}

// --- answers ---

std::string FormFillModel::answer(const Field& field) const
{
    const auto found = m_values.find(field.name);
    return found == m_values.end() ? std::string() : found->second;
}

bool FormFillModel::isFilled(const Field& field) const
{
    // Signatures are held by field id in their own map and have no entry among the text answers
    // that counts here.
    if (field.kind == Kind::signature)
        return m_signatures.contains(field.id);
    // An answer of nothing but spaces or line breaks counts as not filled in.
    return !foundation::unicode::trimmingWhitespaceAndNewlines(answer(field)).empty();
}

int FormFillModel::filledCount() const
{
    const auto all = questions();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [this](const Field& q) { return isFilled(q); }));
}

std::vector<FormFillModel::Field> FormFillModel::missingRequired() const
{
    std::vector<Field> out;
    for (const Field& question : questions())
        if (question.required && !isFilled(question))
            out.push_back(question);
    return out;
}

bool FormFillModel::isOn(const Field& field) const
{
    if (!isButtonKind(field.kind))
        return false;
    const std::string value = answer(field);
    // The first test matters for a button whose on state is empty: it would otherwise match a
    // missing answer and show as on.
    return !value.empty() && value == field.onState;
}

void FormFillModel::setValue(std::string text, const Field& field)
{
    // Stored under the name, so other fields with the same name show the new answer too.
    m_values[field.name] = std::move(text);
    emit valuesChanged();
}

void FormFillModel::toggle(const Field& field)
{
    // In a group holding "A", toggling the "B" button stores "B", which turns "A" off because they
    // share one answer; toggling "B" again clears the group.
    if (isButtonKind(field.kind))
        setValue(isOn(field) ? std::string() : field.onState, field);
    play(FormFillHaptic::selection);
}

void FormFillModel::setSignature(std::optional<std::vector<std::uint8_t>> png, const Field& field)
{
    if (png)
        m_signatures[field.id] = std::move(*png);
    else
        m_signatures.erase(field.id);
    // Set for a removal as well as for a new signature, since both change what a save would write.
    m_signedSinceKept = true;
    emit signaturesChanged();
}

// --- focus ---

std::optional<FormFillModel::Field> FormFillModel::focusedField() const
{
    if (!m_focused)
        return std::nullopt;
    // Looked up by id on each call, so a focus whose field disappeared in a reload simply gives
    // none.
    const auto found = std::find_if(m_fields.begin(), m_fields.end(), [this](const Field& f) { return f.id == *m_focused; });
    if (found == m_fields.end())
        return std::nullopt;
    return *found;
}

std::optional<int> FormFillModel::focusedIndex() const
{
    const auto field = focusedField();
    if (!field)
        return std::nullopt;
    const auto stops = navigableFields();
    auto at = [&stops](auto predicate) -> std::optional<int> {
        const auto found = std::find_if(stops.begin(), stops.end(), predicate);
        if (found == stops.end())
            return std::nullopt;
        return static_cast<int>(found - stops.begin());
    };
    // The focused radio button may not be the one that stands for its group among the stops, so
    // the group is matched by name. With stops text, first radio and text, focus on the second
    // radio gives 1.
    if (field->kind == Kind::radio)
        return at([&field](const Field& f) { return f.kind == Kind::radio && f.name == field->name; });
    // The id goes first because fields with the same name can be separate stops; the name serves a
    // focused field that is not a stop itself.
    if (const auto byId = at([&field](const Field& f) { return f.id == field->id; }))
        return byId;
    return at([&field](const Field& f) { return f.name == field->name; });
}

bool FormFillModel::canMoveBack() const
{
    if (!m_focused)
        return false;
    // A focus that matches no stop counts as the first one, from which there is no way back.
    return focusedIndex().value_or(0) > 0;
}

void FormFillModel::focus(const Field& field)
{
    setFocused(field.id);
    const int page = static_cast<int>(field.pageIndex);
    if (m_visiblePage != page) {
        // Set ahead of startRender, because images are kept or dropped by their distance from the
        // visible page.
        setVisiblePage(page);
        startRender(page);
    }
}

void FormFillModel::moveFocus(int offset)
{
    const auto stops = navigableFields();
    if (stops.empty())
        return;
    // Starting from -1 makes a step of +1 land on the first stop when nothing is focused. At the
    // ends the clamp holds: with three stops, 2 + 1 becomes 2 again.
    const int current = focusedIndex().value_or(-1);
    const int target = std::clamp(current + offset, 0, static_cast<int>(stops.size()) - 1);
    focus(stops[static_cast<std::size_t>(target)]);
}

// --- saving ---

void FormFillModel::save(bool flatten)
{
    setWorking(true);
    std::map<std::string, std::string> text;
    std::vector<pdf::PDFFormFiller::Update> buttons;
    // Going by question gives one entry for each name, so a radio group is not written once per
    // button.
    for (const Field& question : questions()) {
        const std::string value = answer(question);
        switch (question.kind) {
        case Kind::checkbox:
        case Kind::radio:
            // A group without an answer is passed on too, as nullopt, so that clearing a box
            // reaches the filler.
            buttons.push_back({question.name, value.empty() ? std::nullopt : std::optional(value)});
            break;
        case Kind::signature:
        case Kind::button:
            break;
        case Kind::text:
        case Kind::multilineText:
        case Kind::dropdown:
        case Kind::list:
            // An answer that was there when loaded and is now cleared is
            // written empty: leaving it out would keep the old text.
            if (!value.empty() || m_seededNames.contains(question.name))
                text[question.name] = value;
            break;
        }
    }
    if (text.empty() && buttons.empty() && m_signatures.empty()) {
        setErrorMessage("Nothing has been filled in yet.");
        setWorking(false);
        return;
    }
    // Any signature makes the copy flattened, whatever the caller asked for.
    const bool flattens = flatten || !m_signatures.empty();
    // Detached and given copies, so the save goes on when the screen closes and later edits don't
    // reach it. A document named "Lease" is saved as "Lease — Filled".
    concurrency::detach(runSave(QPointer<FormFillModel>(this), m_services, location(),
                                m_document.name + " \u2014 Filled", std::move(text), std::move(buttons), m_signatures,
                                m_fields, flattens));
}

concurrency::Task<void> FormFillModel::runSave(QPointer<FormFillModel> model, FormFillServices services,
                                               std::filesystem::path file, std::string outputName,
                                               std::map<std::string, std::string> text,
                                               std::vector<pdf::PDFFormFiller::Update> buttons,
                                               std::map<std::string, std::vector<std::uint8_t>> signatures,
                                               std::vector<Field> fields, bool flatten)
{
    std::optional<storage::StoredDocument> saved;
    std::exception_ptr failure;
    try {
        pdf::FormFilling filling{std::move(text), std::move(buttons), std::move(signatures), std::move(fields)};
        const auto filled =
            co_await services.engine.fillForm(file, std::move(filling), std::nullopt, flatten, outputName);
        saved = co_await services.import(filled, outputName);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the error is stored and dealt with after
        // the hop below.
        failure = std::current_exception();
    }
    // Taken after success and failure alike: the model lives on the main thread, so the guarded
    // pointer may only be tested and used there.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    // Noted before the model is looked at, so a form saved after its screen closed still counts.
    if (!failure)
        services.note(record::RecordEvent::filledForm());
    if (!model)
        co_return;
    if (failure) {
        model->setErrorMessage(design::userMessage(failure));
        model->setWorking(false);
        co_return;
    }
    // The result is announced while the model is still marked as working; that mark is cleared
    // last.
    model->setFinished(std::move(saved));
    model->play(FormFillHaptic::success);
    model->setWorking(false);
}

void FormFillModel::play(FormFillHaptic haptic) const
{
    // Settings passed in with the services take precedence over the general ones. Without a
    // haptics callback the call does nothing.
    const bool enabled = m_services.defaults ? navigation::HapticSettings::isEnabled(*m_services.defaults)
                                             : navigation::HapticSettings::isEnabled();
    if (enabled && m_services.haptics)
        m_services.haptics(haptic);
}

}  // namespace quillo::forms
