/*
 * Connects the translation model to QML. Changes in the model arrive in changed and leave as Qt
 * signals, while calls from QML go to the model or to free functions over it. The model's
 * coroutines are spawned on m_tasks, except translate, which m_task runs with a session once it
 * has a configuration. Results that depend on a page are announced through a revision counter.
 * Page pictures are published under keys that begin with this object's own prefix, which the
 * destructor withdraws.
 */
#include "quillo/translate/DocumentTranslation.h"

#include "quillo/design/QtStrings.h"

#include "quillo/translate/TranslateViews.h"
#include "quillo/translate/TranslatedPageProvider.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QVariantMap>

#include <atomic>

namespace quillo::translate {

namespace {

std::string nextImageKey()
{
    static std::atomic<std::uint64_t> next{0};
    // Each object gets its own prefix, "t1/" for the first and "t2/" for the second, and the
    // atomic counter keeps that true across threads. The closing slash keeps "t1/" from also being
    // the beginning of keys under "t12/".
    return "t" + std::to_string(++next) + "/";
}

}  // namespace

// Members are initialised in the order the class declares them, so m_services must be declared
// before m_model and m_task, which read from it. The parameter has been moved from by then and
// can't stand in for it.
DocumentTranslation::DocumentTranslation(storage::StoredDocument document, Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_model(std::move(document), m_services.model),
      m_task(m_services.engine,
             [this](std::shared_ptr<translation::TranslationSession> session) {
                 return m_model.translate(std::move(session));
             }),
      m_imageKey(QString::fromStdString(nextImageKey()))
{
    // Set only once all members exist, because changed uses m_task, m_blockEditor and m_arrival.
    // Changes made while the model is being constructed are not forwarded.
    m_model.onChange = [this](TranslateModel::Property p) { changed(p); };
}

DocumentTranslation::~DocumentTranslation()
{
    // The callback captures this, so it is cleared first: a change reported while the task stops
    // or the members are destroyed would otherwise emit signals from an object that is going away.
    m_model.onChange = nullptr;
    m_task.stop();
    TranslatedPageProvider::withdraw(m_imageKey.toStdString());
}

void DocumentTranslation::bump()
{
    ++m_revision;
    emit revisionChanged();
}

void DocumentTranslation::changed(TranslateModel::Property property)
{
    using P = TranslateModel::Property;
    switch (property) {
    case P::pageCount: emit pagesChanged(); break;
    // Rows made before the pages were measured take their shapes anew.
    case P::pageAspects:
        emit pagesChanged();
        bump();
        break;
    case P::phase: emit phaseChanged(); break;
    case P::blocks:
        emit countsChanged();
        emit m_blockEditor.editingChanged();
        // hitAreas is computed from the blocks, so the revision moves along with the counts.
        bump();
        break;
    case P::previews:
    case P::sources:
    case P::showsSource:
        // Only showsSource has a signal of its own; new previews and sources are announced through
        // the revision alone.
        if (property == P::showsSource)
            emit showsSourceChanged();
        bump();
        break;
    case P::visiblePage: emit visiblePageChanged(); emit countsChanged(); break;
    case P::source:
    case P::detected:
    case P::target: emit languagesChanged(); break;
    case P::layout: emit layoutChanged(); break;
    case P::editing: emit m_blockEditor.editingChanged(); break;
    case P::errorMessage: emit errorMessageChanged(); break;
    case P::isExporting: emit countsChanged(); break;
    case P::configuration: m_task.setConfiguration(m_model.configuration()); break;
    case P::finished:
        // Deletion is deferred because this can run while a handler of the arrival screen is still
        // on the stack, for instance when that screen asks to be closed.
        if (m_arrival)
            m_arrival->deleteLater();
        m_arrival = nullptr;
        if (const auto& saved = m_model.finished()) {
            // Leaving the arrival screen leaves the whole translation tool.
            m_arrival = new kit::ArrivalScreen(*saved, 0, m_services.dismiss, m_services.arrival, this);
            // The screen is deleted through its parent or by deleteLater above. Explicit C++
            // ownership keeps the QML engine's garbage collector from deleting it as well.
            QQmlEngine::setObjectOwnership(m_arrival, QQmlEngine::CppOwnership);
        }
        emit finishedChanged();
        break;
    }
}

QString DocumentTranslation::counterText() const
{
    // An absent text becomes an empty string, as in statusText and errorMessage, so QML has no
    // missing value to handle.
    return design::toQString(pageCounterText(m_model.visiblePage(), m_model.pageCount()).value_or(""));
}
QString DocumentTranslation::translatedCountText() const { return design::toQString(translate::translatedCountText(translatedCount())); }
bool DocumentTranslation::canSave() const { return translate::canSave(m_model); }
QString DocumentTranslation::statusText() const { return design::toQString(statusCardText(m_model.phase()).value_or("")); }
bool DocumentTranslation::showsFailure() const { return showsFailureCard(m_model.phase()); }
QString DocumentTranslation::failureText() const { return design::toQString(m_model.phase().message); }

QString DocumentTranslation::sourceLabel() const { return design::toQString(m_model.sourceLabel()); }
bool DocumentTranslation::sourceIsPlaceholder() const { return m_model.source().isAutomatic() && !m_model.detected(); }
bool DocumentTranslation::canSwap() const { return translate::canSwap(m_model); }
QString DocumentTranslation::targetLabel() const { return design::toQString(m_model.target().label()); }
QString DocumentTranslation::targetName() const { return design::toQString(m_model.target().name()); }
bool DocumentTranslation::targetIsRightToLeft() const { return m_model.target().isRightToLeft(); }

int DocumentTranslation::layoutIndex() const { return m_model.layout() == pdf::TranslationRenderer::Layout::replace ? 0 : 1; }

void DocumentTranslation::setLayoutIndex(int index)
{
    // Only 1 selects the bilingual layout. Any other index, such as the -1 of a selector with
    // nothing chosen, falls back to replace, which layoutIndex reports as 0.
    m_model.setLayout(index == 1 ? pdf::TranslationRenderer::Layout::bilingual : pdf::TranslationRenderer::Layout::replace);
}

QVariantList DocumentTranslation::readingPairs() const
{
    QVariantList out;
    for (const auto& pair : m_model.readingPairs()) {
        QVariantMap row;
        row.insert(QStringLiteral("source"), design::toQString(pair.source));
        row.insert(QStringLiteral("translation"), design::toQString(pair.translation));
        row.insert(QStringLiteral("sourceIsRightToLeft"), sourceIsRightToLeft(pair.source));
        out.push_back(row);
    }
    return out;
}

QString DocumentTranslation::shareText() const { return design::toQString(translate::shareText(m_model.readingPairs())); }
QString DocumentTranslation::errorMessage() const { return design::toQString(m_model.errorMessage().value_or("")); }

void DocumentTranslation::appear()
{
    if (m_appeared)
        return;
    // Set before the load is spawned, so a second appearance starts nothing, even while the first
    // load is still running.
    m_appeared = true;
    m_tasks.spawn(m_model.load());
}
void DocumentTranslation::showPage(int page) { m_tasks.spawn(m_model.showPage(page)); }
void DocumentTranslation::preparePage(int page) { m_tasks.spawn(m_model.preparePage(page)); }

// The unnamed int has no effect on the result. A QML binding that passes the revision there is
// evaluated again when bump raises it; the same holds for pageAspect and hitAreas.
QString DocumentTranslation::pageImage(int page, int) const
{
    const PageImage* image = translate::pageImage(m_model, page);
    if (!image || !image->data)
        return QString();
    // Prefix "t3/" and revision 7 give "t3/7". A picture with a new revision gets a new URL, so
    // Qt's image cache can't answer with the old one. The page is not part of the id, so the
    // revision alone has to tell the pictures of different pages apart.
    const std::string id = m_imageKey.toStdString() + std::to_string(image->revision);
    // Published before the URL is returned, since QML may request the picture as soon as it has
    // the URL.
    TranslatedPageProvider::publish(id, image->data);
    return QStringLiteral("image://%1/%2").arg(QString::fromLatin1(kTranslatedPageProviderName), design::toQString(id));
}

double DocumentTranslation::pageAspect(int page) const { return translate::pageAspect(m_model, page); }
double DocumentTranslation::pageAspect(int page, int) const { return pageAspect(page); }

QVariantList DocumentTranslation::hitAreas(int page, double width, int) const
{
    QVariantList out;
    // The aspect is height over width: a page 300 wide with an aspect of 1.4 is 420 high. The
    // width must be the one the page is drawn at, or the areas miss their blocks.
    const double height = width * pageAspect(page);
    for (const auto& b : m_model.blocks(page)) {
        if (!b.isTranslatable())
            continue;
        const auto area = blockHitArea(b.frame, width, height);
        QVariantMap row;
        row.insert(QStringLiteral("id"), design::toQString(b.id.text()));
        row.insert(QStringLiteral("x"), area.x);
        row.insert(QStringLiteral("y"), area.y);
        row.insert(QStringLiteral("width"), area.width);
        row.insert(QStringLiteral("height"), area.height);
        row.insert(QStringLiteral("label"), design::toQString(accessibilityLabel(b)));
        out.push_back(row);
    }
    return out;
}


QVariantList DocumentTranslation::pickerRows(bool pickingSource, const QString& query) const
{
    const auto& catalogue = m_services.model.catalogue;
    // The target is wrapped as a fixed source so that one row builder serves both pickers.
    const TranslationSource selection = pickingSource ? m_model.source() : TranslationSource::fixedTo(m_model.target());
    QVariantList out;
    for (const auto& r : translate::pickerRows(catalogue.languages(), query.toStdString(), pickingSource, selection,
                                               m_model.detected())) {
        QVariantMap row;
        row.insert(QStringLiteral("automatic"), r.isAutomatic);
        row.insert(QStringLiteral("code"), design::toQString(r.code));
        row.insert(QStringLiteral("title"), design::toQString(r.title));
        row.insert(QStringLiteral("subtitle"), design::toQString(r.subtitle));
        row.insert(QStringLiteral("isChosen"), r.isChosen);
        out.push_back(row);
    }
    return out;
}

void DocumentTranslation::chooseLanguage(bool pickingSource, bool automatic, const QString& code)
{
    // The code is read only when automatic is false, so the automatic row may pass an empty one.
    translate::chooseLanguage(m_model, pickingSource,
                              automatic ? TranslationSource::automatic()
                                        : TranslationSource::fixedTo(TranslationLanguage{code.toStdString()}));
}

void DocumentTranslation::swapLanguages() { translate::swapLanguages(m_model); }
void DocumentTranslation::holdMoved() { translate::holdMoved(m_model); }
void DocumentTranslation::holdEnded() { translate::holdEnded(m_model); }
void DocumentTranslation::retry() { m_tasks.spawn(m_model.prepare()); }
void DocumentTranslation::save() { m_tasks.spawn(m_model.exportDocument()); }
void DocumentTranslation::clearError() { m_model.setErrorMessage(std::nullopt); }
// Goes through the model instead of touching m_arrival: when the model reports finished, changed
// drops the screen and tells QML.
void DocumentTranslation::closeArrival() { m_model.setFinished(std::nullopt); }

void DocumentTranslation::copyShareText() const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(shareText());
}

void DocumentTranslation::loadLanguages()
{
    // The object is passed as a parameter, not captured: the lambda is a temporary that is gone
    // once spawn returns, while a coroutine keeps its parameters in its frame. The frame holds
    // only a reference, so the task must not resume after the object is destroyed.
    m_tasks.spawn([](DocumentTranslation& self) -> concurrency::Task<void> {
        co_await self.m_services.model.catalogue.load();
        emit self.languagesChanged();
    }(*this));
}

}  // namespace quillo::translate
