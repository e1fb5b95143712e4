/*
 * Turns the state of a FormFillModel into strings, maps and lists a view can show, and turns taps,
 * typing and key presses back into calls on that model. The model owns the answers, signatures and
 * focus; the screen itself holds what is passing: whether the user is typing, whether the save
 * options show, and the field being signed with its sheet. Input goes to the model, whose change
 * signals come back as a raised revision, after which panel(), rows() and fieldsOnPage() are built
 * afresh. Signing runs beside this: the sheet's answer is queued on the main executor and reaches
 * the model through sheetDone().
 */
#include "quillo/editor/forms/FormFillScreen.h"

#include "quillo/design/QtStrings.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillo::forms {

namespace {

using Field = pdf::PDFFormField;
using Kind = Field::Kind;


// Makes a radio button's on-state readable, since it doubles as the option's label: "Very_good" is
// shown as "Very good". The result is for display only; isOn() compares the raw on-state.
std::string spacedUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// The kinds whose editor takes the keyboard, or a menu that acts like one.
bool takesTyping(Kind kind) { return kind == Kind::text || kind == Kind::multilineText || kind == Kind::dropdown; }

// Embeds the image in the URL itself, so a view can show it without a file or an image provider.
// Base64 is plain ASCII, which is why fromLatin1 loses nothing.
QString pngDataURL(const std::vector<std::uint8_t>& png)
{
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// A field without a title gets a general word here, while rowTitle() falls back to the field's
// name, which keeps untitled rows in the list apart.
std::string panelTitle(const Field& field)
{
    std::string title = field.title();
    return title.empty() ? foundation::localized("formFill.field.fallback", "Field") : title;
}

std::string rowTitle(const Field& field)
{
    std::string title = field.title();
    return title.empty() ? field.name : title;
}

std::string answerSummary(const Field& field, const FormFillModel& model)
{
    using foundation::localized;
    // Signatures are kept by field id and apart from the answers, so this kind is settled before
    // answer() is asked.
    if (field.kind == Kind::signature)
        return model.signatures().contains(field.id) ? localized("formFill.summary.signed", "Signed")
                                                      : localized("formFill.summary.notSigned", "Not signed");
    const std::string answer = model.answer(field);
    if (answer.empty())
        return field.kind == Kind::checkbox ? localized("formFill.summary.notTicked", "Not ticked")
                                            : localized("formFill.summary.empty", "Empty");
    if (field.kind == Kind::radio)
        return spacedUnderscores(answer);
    // The answer of a ticked box is its on-state, which means little to a reader, so the row says
    // that it is ticked instead.
    if (field.kind == Kind::checkbox)
        return localized("formFill.summary.ticked", "Ticked");
    return answer;
}

// Cuts to a number of characters as a reader counts them: a letter with a combining accent, or an
// emoji made of several code points, counts once and is not split. A limit below 1 means no limit.
std::string cutToLength(const std::string& text, std::int64_t limit)
{
    if (limit < 1)
        return text;
    const QString whole = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    std::int64_t count = 0;
    // toNextBoundary() gives the UTF-16 position after each character and -1 past the end. With
    // limit 3, "abcd" stops at position 3 and gives "abc"; "ab" runs out at a count of 2 and is
    // returned whole.
    while (finder.toNextBoundary() >= 0) {
        if (++count == limit)
            return whole.left(finder.position()).toStdString();
    }
    return text;
}

std::string progressText(const FormFillModel& model)
{
    return foundation::localizedFormat("formFill.progress", "%lld of %lld filled", model.filledCount(),
                                       static_cast<std::int64_t>(model.questions().size()));
}

std::string saveExplanation(const FormFillModel& model)
{
    using foundation::localized;
    // A signature takes away the choice between flattened and fillable, so this text stands alone
    // and empty required fields go unmentioned.
    if (!model.signatures().empty())
        return localized("formFill.saveExplanation.signed",
                         "A signed form is always flattened: the answers and the signature become part of the page, "
                         "and nobody can retype them.");
    const auto missing = static_cast<std::int64_t>(model.missingRequired().size());
    // The prefix stays empty when nothing is missing. Otherwise it ends in a space, because the
    // general text is joined straight on; a translation has to keep that space.
    std::string prefix;
    if (missing == 1)
        prefix = localized("formFill.saveExplanation.oneRequired", "One required field is still empty. ");
    else if (missing > 1)
        prefix = foundation::localizedFormat("formFill.saveExplanation.manyRequired",
                                             "%lld required fields are still empty. ", missing);
    return prefix + localized("formFill.saveExplanation.tail",
                              "Flattened is what you send someone: the answers are part of the page. Fillable keeps "
                              "the boxes, so the answers can still be changed.");
}

FormFillScreen::FormFillScreen(storage::StoredDocument document, FormFillServices services, Sheet sheet,
                               QObject* parent)
    : QObject(parent), m_model(new FormFillModel(std::move(document), std::move(services), this)),
      m_sheetSetup(std::move(sheet))
{
    // Each of these raises the one revision. visiblePageChanged is not among them, so a change of
    // the visible page alone leaves the revision as it was.
    for (auto signal : {&FormFillModel::fieldsChanged, &FormFillModel::valuesChanged,
                        &FormFillModel::signaturesChanged, &FormFillModel::pageCountChanged,
                        &FormFillModel::pageAspectsChanged, &FormFillModel::focusedChanged,
                        &FormFillModel::showsListChanged, &FormFillModel::isWorkingChanged,
                        &FormFillModel::errorMessageChanged, &FormFillModel::finishedChanged})
        connect(m_model, signal, this, &FormFillScreen::bump);
    // Page pictures have their own counter, because pageImage() encodes a whole PNG and that is
    // costly to repeat for each changed answer.
    connect(m_model, &FormFillModel::rendersChanged, this, [this] {
        ++m_renderRevision;
        emit rendersChanged();
    });
    // Connected after bump(), and Qt calls slots in the order of connection, so the revision is
    // already raised when focusMoved goes out. A cleared focus has no page to move to and sends
    // nothing.
    connect(m_model, &FormFillModel::focusedChanged, this, [this] {
        if (const auto field = m_model->focusedField())
            emit focusMoved(static_cast<int>(field->pageIndex));
    });
    // The model also signals when the finished document is cleared, so only a change that leaves
    // one in place is passed on.
    connect(m_model, &FormFillModel::finishedChanged, this, [this] {
        if (m_model->finished())
            emit finished();
    });
}

FormFillScreen::~FormFillScreen() = default;

void FormFillScreen::bump()
{
    ++m_revision;
    emit changed();
}

QString FormFillScreen::documentName() const { return design::toQString(m_model->document().name); }

QString FormFillScreen::progressLine() const { return design::toQString(progressText(*m_model)); }

// At least 1, so a form without questions still gives a usable total to divide by.
int FormFillScreen::progressTotal() const { return std::max(static_cast<int>(m_model->questions().size()), 1); }

QString FormFillScreen::requiredBadge() const
{
    const auto missing = static_cast<std::int64_t>(m_model->missingRequired().size());
    if (missing == 0)
        return {};
    return design::toQString(foundation::localizedFormat("formFill.requiredBadge", "%lld REQUIRED", missing));
}

// One answered question or one signature is enough. Empty required fields do not block saving;
// they are only reported by requiredBadge() and saveExplanation().
bool FormFillScreen::canSave() const { return m_model->filledCount() > 0 || !m_model->signatures().empty(); }

bool FormFillScreen::hasPanel() const { return m_model->focusedField().has_value() && !m_model->showsList(); }

// With 5 stops the last index is 4, and 4 >= 4 holds. No focus counts as -1, which is last only
// when there are no stops at all (-1 >= -1), so next() then leads to saving instead of nowhere.
bool FormFillScreen::isLast() const
{
    return m_model->focusedIndex().value_or(-1) >= static_cast<int>(m_model->navigableFields().size()) - 1;
}

// The focused field as one map, empty when nothing is focused. Apart from that case the same keys
// are present for every kind, with empty values where they do not apply, so a view can read them
// without checking the kind first.
QVariantMap FormFillScreen::panel() const
{
    const auto field = m_model->focusedField();
    if (!field)
        return {};
    QVariantMap panel;
    panel.insert(QStringLiteral("id"), design::toQString(field->id));
    panel.insert(QStringLiteral("kind"), design::toQString(std::string(pdf::rawValue(field->kind))));
    panel.insert(QStringLiteral("title"), design::toQString(panelTitle(*field)));
    panel.insert(QStringLiteral("required"), field->required);
    const auto index = m_model->focusedIndex();
    // The index starts at 0 and is shown from 1: index 0 of 12 stops reads "1/12". A radio group
    // is one stop, so its buttons share a position.
    panel.insert(QStringLiteral("position"),
                 index ? design::toQString(foundation::localizedFormat("formFill.positionOfTotal", "%lld/%lld", *index + 1,
                                                       static_cast<std::int64_t>(m_model->navigableFields().size())))
                       : QString());
    panel.insert(QStringLiteral("isLast"), isLast());
    panel.insert(QStringLiteral("canMoveBack"), m_model->canMoveBack());
    panel.insert(QStringLiteral("answer"), design::toQString(m_model->answer(*field)));
    panel.insert(QStringLiteral("rtl"), field->isRTL);
    panel.insert(QStringLiteral("placeholder"),
                 field->maxLength ? design::toQString(foundation::localizedFormat("formFill.maxLengthPlaceholder",
                                                                  "Up to %lld characters", *field->maxLength))
                                  : QString());
    panel.insert(QStringLiteral("on"), m_model->isOn(*field));
    QVariantList radios;
    if (field->kind == Kind::radio) {
        for (const Field& option : m_model->radioOptions(*field)) {
            QVariantMap row;
            row.insert(QStringLiteral("id"), design::toQString(option.id));
            row.insert(QStringLiteral("title"), design::toQString(spacedUnderscores(option.onState)));
            row.insert(QStringLiteral("on"), m_model->isOn(option));
            radios.append(row);
        }
    }
    panel.insert(QStringLiteral("radioOptions"), radios);
    QStringList options;
    for (const auto& option : field->options)
        options << design::toQString(option);
    panel.insert(QStringLiteral("options"), options);
    const auto signature = m_model->signatures().find(field->id);
    panel.insert(QStringLiteral("signature"),
                 signature == m_model->signatures().end() ? QString() : pngDataURL(signature->second));
    return panel;
}

// One row per question, so fields sharing a name appear once. The required mark goes away as soon
// as the question is filled.
QVariantList FormFillScreen::rows() const
{
    QVariantList rows;
    for (const Field& question : m_model->questions()) {
        const bool filled = m_model->isFilled(question);
        QVariantMap row;
        row.insert(QStringLiteral("id"), design::toQString(question.id));
        row.insert(QStringLiteral("title"), design::toQString(rowTitle(question)));
        row.insert(QStringLiteral("summary"), design::toQString(answerSummary(question, *m_model)));
        row.insert(QStringLiteral("filled"), filled);
        row.insert(QStringLiteral("showsRequired"), question.required && !filled);
        row.insert(QStringLiteral("pageLabel"),
                   design::toQString(foundation::localizedFormat("formFill.pageLabel", "P%lld", question.pageIndex + 1)));
        rows.append(row);
    }
    return rows;
}

QString FormFillScreen::errorText() const
{
    const auto& message = m_model->errorMessage();
    return message ? design::toQString(*message) : QString();
}

void FormFillScreen::setTyping(bool typing)
{
    if (m_typing == typing)
        return;
    m_typing = typing;
    emit typingChanged();
}

void FormFillScreen::setShowsSaveOptions(bool shows)
{
    if (m_showsSaveOptions == shows)
        return;
    m_showsSaveOptions = shows;
    emit showsSaveOptionsChanged();
}

// The title serves as both the lookup key and the English text, so rewording one here also changes
// the key its translations are found by. A signed form gets a single, flattened choice.
QVariantList FormFillScreen::saveOptions() const
{
    auto option = [](const char* title, bool flatten) {
        QVariantMap map;
        map.insert(QStringLiteral("title"), design::toQString(foundation::localized(title, title)));
        map.insert(QStringLiteral("flatten"), flatten);
        return map;
    };
    if (!m_model->signatures().empty())
        return {option("Save signed copy", true)};
    return {option("Save flattened", true), option("Save, keep it fillable", false)};
}

QString FormFillScreen::saveMessage() const { return design::toQString(saveExplanation(*m_model)); }

void FormFillScreen::appear() { m_model->startLoad(); }

// Height ÷ width. Pages whose size has not been read get a stand-by ratio, so they can be laid out
// before loading ends.
double FormFillScreen::pageAspect(int page) const
{
    const auto found = m_model->pageAspects().find(page);
    return found == m_model->pageAspects().end() ? 1.414 : found->second;
}

// Empty while the page has no picture, either because it is not rendered yet or because the model
// dropped it for being far from the page in view.
QString FormFillScreen::pageImage(int page) const
{
    const auto found = m_model->renders().find(page);
    if (found == m_model->renders().end())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(found->second.toBase64());
}

// Read-only fields and push buttons are included, with "enabled" false; tapField() ignores taps on
// them.
QVariantList FormFillScreen::fieldsOnPage(int page) const
{
    QVariantList out;
    for (const Field& field : m_model->fields(page)) {
        QVariantMap box;
        box.insert(QStringLiteral("id"), design::toQString(field.id));
        box.insert(QStringLiteral("kind"), design::toQString(std::string(pdf::rawValue(field.kind))));
        box.insert(QStringLiteral("x"), field.frame.x);
        box.insert(QStringLiteral("y"), field.frame.y);
        box.insert(QStringLiteral("width"), field.frame.width);
        box.insert(QStringLiteral("height"), field.frame.height);
        box.insert(QStringLiteral("focused"), m_model->focused() == field.id);
        box.insert(QStringLiteral("on"), m_model->isOn(field));
        const std::string answer = m_model->answer(field);
        box.insert(QStringLiteral("text"), design::toQString(answer));
        box.insert(QStringLiteral("rtl"), field.isRTL);
        box.insert(QStringLiteral("enabled"), field.isFillable());
        box.insert(QStringLiteral("accessibleName"), design::toQString(field.title()));
        box.insert(QStringLiteral("accessibleValue"), design::toQString(answer));
        const auto signature = m_model->signatures().find(field.id);
        box.insert(QStringLiteral("signature"),
                   signature == m_model->signatures().end() ? QString() : pngDataURL(signature->second));
        out.append(box);
    }
    return out;
}

// The page is set before rendering starts, because the model decides which pictures to keep by
// their distance from the page in view.
void FormFillScreen::pageAppeared(int page)
{
    m_model->setVisiblePage(page);
    m_model->startRender(page);
}

// Looks up by id, since radio buttons of one group share a name. The result is a copy, so it stays
// valid if the model's fields are replaced while the caller works.
std::optional<Field> FormFillScreen::fieldWithID(const QString& id) const
{
    const std::string wanted = id.toStdString();
    for (const Field& field : m_model->fields())
        if (field.id == wanted)
            return field;
    return std::nullopt;
}

void FormFillScreen::tapField(const QString& id)
{
    const auto field = fieldWithID(id);
    if (!field || !field->isFillable())
        return;
    // Focus moves first, so that the toggle, the sheet or the keyboard acts on the field the panel
    // shows.
    m_model->focus(*field);
    switch (field->kind) {
    case Kind::checkbox:
    case Kind::radio:
        m_model->toggle(*field);
        break;
    case Kind::signature:
        startSigning(*field);
        break;
    default:
        setTyping(true);
        break;
    }
}

// Unlike a tap on the page, choosing a row only goes to the field: a check box is not toggled and
// no signing sheet opens. Closing the list brings the panel back, as hasPanel() needs both a focus
// and no list.
void FormFillScreen::chooseRow(const QString& id)
{
    const auto field = fieldWithID(id);
    if (!field)
        return;
    m_model->focus(*field);
    m_model->setShowsList(false);
    if (takesTyping(field->kind))
        setTyping(true);
}

void FormFillScreen::toggleList() { m_model->setShowsList(!m_model->showsList()); }

void FormFillScreen::back() { m_model->moveFocus(-1); }

// On the last stop this puts the keyboard away and offers the save options; elsewhere it moves one
// stop on.
void FormFillScreen::next()
{
    if (isLast()) {
        setTyping(false);
        setShowsSaveOptions(true);
        return;
    }
    m_model->moveFocus(1);
    if (const auto field = m_model->focusedField(); field && takesTyping(field->kind))
        setTyping(true);
}

// The keyboard's way forward. On the last stop it only ends typing and, unlike next(), does not
// open the save options.
void FormFillScreen::submitText()
{
    if (isLast()) {
        setTyping(false);
        return;
    }
    m_model->moveFocus(1);
    setTyping(true);
}

void FormFillScreen::setAnswer(const QString& text)
{
    const auto field = m_model->focusedField();
    if (!field)
        return;
    // The limit is applied here, so a pasted text that is too long is shortened before the model
    // sees it.
    std::string value = text.toStdString();
    if (field->maxLength)
        value = cutToLength(value, *field->maxLength);
    // Repeating the present answer does nothing, which keeps a view that echoes its text back from
    // causing further changes. A name without an entry in values() still goes through, even if the
    // text equals what answer() gives.
    if (value == m_model->answer(*field) && m_model->values().contains(field->name))
        return;
    m_model->setValue(std::move(value), *field);
}

void FormFillScreen::toggleFocused()
{
    if (const auto field = m_model->focusedField())
        m_model->toggle(*field);
}

void FormFillScreen::toggleOption(const QString& id)
{
    if (const auto field = fieldWithID(id))
        m_model->toggle(*field);
}

void FormFillScreen::startSigning()
{
    if (const auto field = m_model->focusedField(); field && field->kind == Kind::signature)
        startSigning(*field);
}

// Any signing under way is closed first, so one field at a time waits for a signature. Without a
// factory the field is still marked as being signed and signingChanged still goes out.
void FormFillScreen::startSigning(const Field& field)
{
    closeSheet();
    m_signing = field;
    if (m_sheetSetup.factory) {
        // The sheet may answer from inside its own call; the screen takes the
        // answer once that call has returned.
        QPointer<FormFillScreen> self(this);
        m_sheet = m_sheetSetup.factory(
            [self](std::optional<std::vector<std::uint8_t>> png) {
                // If the answer were taken inside the factory call, closeSheet() would run before
                // m_sheet is assigned, and the assignment would then leave a sheet with no field
                // to sign. The QPointer covers a screen destroyed while the answer is queued.
                concurrency::MainExecutor::shared().post([self, png = std::move(png)]() mutable {
                    if (self)
                        self->sheetDone(std::move(png));
                });
            },
            this);
    }
    emit signingChanged();
}

// Does nothing when no field is being signed, so callers need not check. deleteLater() waits for
// the event loop, which lets a sheet still inside its own handler return before it is destroyed.
void FormFillScreen::closeSheet()
{
    if (!m_signing)
        return;
    m_signing.reset();
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = nullptr;
    emit signingChanged();
}

void FormFillScreen::sheetDone(std::optional<std::vector<std::uint8_t>> png)
{
    // Once the sheet has been dismissed no field is waiting, and an answer still in the queue is
    // dropped here.
    if (!m_signing)
        return;
    // Copied because closeSheet() empties m_signing, and the field is still needed to store the
    // signature. An answer without an image leaves the field's signature as it was.
    const Field field = *m_signing;
    closeSheet();
    if (png)
        m_model->setSignature(std::move(png), field);
}

void FormFillScreen::removeSignature()
{
    if (const auto field = m_model->focusedField(); field && field->kind == Kind::signature)
        m_model->setSignature(std::nullopt, *field);
}

void FormFillScreen::dismissSheet() { closeSheet(); }

void FormFillScreen::save(bool flatten)
{
    setShowsSaveOptions(false);
    m_model->save(flatten);
}

}  // namespace quillo::forms
