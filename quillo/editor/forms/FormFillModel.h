#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Geometry.h"
#include "quillo/pdf/engine/KeptDocument.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/pdf/forms/PDFFormFiller.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/StoredDocument.h"
#endif

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::forms {

enum class FormFillHaptic { selection, success };

// What filling one form works with; everything but the engine and the store
// has a default.
struct FormFillServices {
    pdf::PDFEngine& engine;
    storage::DocumentStore& store;
    // Brings the filled copy into the library under the output name; none:
    // DocumentStore::importFile with usage recorded.
    std::function<concurrency::Task<storage::StoredDocument>(std::filesystem::path file, std::string name)> import = {};
    // Where "haptics.enabled" is read; none: the standard user defaults.
    const foundation::UserDefaults* defaults = nullptr;
    // Notes a usage event without waiting; none: AchievementStore::post.
    std::function<void(record::RecordEvent)> note = {};
    // Plays feedback; none plays nothing (this desktop has no haptic engine).
    std::function<void(FormFillHaptic)> haptics = {};
};

// The state of filling one library PDF that already has form fields: the
// fields as read, the answers by field name, the signatures by field id, the
// page images near the page in view, the focus, and a save that adds a
// filled copy to the library and leaves the source as it was. Views read it
// through FormFillScreen. Loading and rendering end with the model; a save
// runs to its end (the copy is imported) and writes back only while the
// model lives. Main thread only.
class FormFillModel final : public QObject {
    Q_OBJECT

public:
    using Field = pdf::PDFFormField;
    // Pages rendered this far from the page in view are dropped, and made
    // again when they come back.
    static constexpr int kKeptPageDistance = 4;
    static constexpr double kRenderDPI = 144;

    FormFillModel(storage::StoredDocument document, FormFillServices services, QObject* parent = nullptr);
    ~FormFillModel() override;

    const storage::StoredDocument& document() const { return m_document; }
    const std::vector<Field>& fields() const { return m_fields; }
    const std::map<std::string, std::string>& values() const { return m_values; }
    const std::map<std::string, std::vector<std::uint8_t>>& signatures() const { return m_signatures; }
    int pageCount() const { return m_pageCount; }
    // Height ÷ width of the displayed page.
    const std::map<int, double>& pageAspects() const { return m_pageAspects; }
    // PNG of each page at kRenderDPI.
    const std::map<int, QByteArray>& renders() const { return m_renders; }
    const std::optional<std::string>& focused() const { return m_focused; }
    int visiblePage() const { return m_visiblePage; }
    bool showsList() const { return m_showsList; }
    bool isWorking() const { return m_working; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::optional<storage::StoredDocument>& finished() const { return m_finished; }

    // Direct writes of the screen: nothing is rendered, focused or recorded.
    void setVisiblePage(int page);
    void setShowsList(bool shows);
    void setErrorMessage(std::optional<std::string> message);
    void setFinished(std::optional<storage::StoredDocument> document);

    // The document's file in the library.
    std::filesystem::path location() const;

    // Fields, page count and page sizes, the answers they already hold and
    // the first fillable field focused; with `showsPage`, that field's page
    // also rendered (a form filled without being shown needs no pictures). A
    // failure shows its text and keeps what was read before it.
    concurrency::Task<void> load(bool showsPage = false);
    // The page and its two neighbours, where missing; failures leave a page
    // out quietly, to be tried again.
    concurrency::Task<void> render(int page);
    // load() for the screen (its first page shown) and render(), as tasks
    // that end with the model.
    void startLoad();
    void startRender(int page);

    // Fields that can be answered: not read-only, not push buttons.
    std::vector<Field> fillableFields() const;
    // Every field on the page, whatever its kind.
    std::vector<Field> fields(int onPage) const;
    // The fillable fields, one per name: what is counted, checked and saved.
    std::vector<Field> questions() const;
    // The fillable fields in order, a radio group standing once (its first button).
    std::vector<Field> navigableFields() const;
    std::vector<Field> radioOptions(const Field& field) const;

    std::string answer(const Field& field) const;
    bool isFilled(const Field& field) const;
    int filledCount() const;
    std::vector<Field> missingRequired() const;
    // A check box is on when the answer is its own on-state, so boxes that
    // share a name with different on-states are told apart; a radio button
    // when the answer is its on-state.
    bool isOn(const Field& field) const;
    // Answers or signatures given since the form was read or last saved:
    // closing now would drop them.
    bool hasUnsavedAnswers() const;

    void setValue(std::string text, const Field& field);
    void toggle(const Field& field);
    void setSignature(std::optional<std::vector<std::uint8_t>> png, const Field& field);

    std::optional<Field> focusedField() const;
    // The focused field's stop: the navigable entry with its id, a radio
    // button's group's first button, else the first entry of its name.
    std::optional<int> focusedIndex() const;
    bool canMoveBack() const;
    void focus(const Field& field);
    void moveFocus(int offset);

    // Writes the filled copy (flattened when asked or when signed) and adds it
    // to the library as "<name> — Filled". The answers are those of the
    // moment of the call.
    void save(bool flatten);

signals:
    void fieldsChanged();
    void valuesChanged();
    void signaturesChanged();
    void pageCountChanged();
    void pageAspectsChanged();
    void rendersChanged();
    void focusedChanged();
    void visiblePageChanged();
    void showsListChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void finishedChanged();

private:
    static concurrency::Task<void> runSave(QPointer<FormFillModel> model, FormFillServices services,
                                           std::filesystem::path file, std::string outputName,
                                           std::map<std::string, std::string> text,
                                           std::vector<pdf::PDFFormFiller::Update> buttons,
                                           std::map<std::string, std::vector<std::uint8_t>> signatures,
                                           std::vector<Field> fields, bool flatten);
    void setWorking(bool working);
    void setFocused(std::optional<std::string> id);
    void fail(const std::exception& error);
    void seedAnswers();
    void keepAnswers();
    // What a load reads of the document, in one opening.
    struct Contents {
        std::vector<pdf::PDFFormField> fields;
        int pages = 0;
        std::vector<graphics::Size> sizes;
    };
    static concurrency::Task<Contents> readContents(pdf::PDFEngine& engine, std::shared_ptr<pdf::KeptDocument> source,
                                                    std::filesystem::path file);
    static concurrency::Task<std::vector<std::uint8_t>> renderPNG(pdf::PDFEngine& engine,
                                                                  std::shared_ptr<pdf::KeptDocument> source,
                                                                  std::filesystem::path file, int page);
    // Drops the images too far from the page in view; true when one went.
    bool dropFarRenders();
    void play(FormFillHaptic haptic) const;

    storage::StoredDocument m_document;
    FormFillServices m_services;
    std::vector<Field> m_fields;
    std::map<std::string, std::string> m_values;
    // Names whose answer was not empty as loaded: clearing one is written.
    std::set<std::string> m_seededNames;
    // The answers as the form was read or last saved, empty ones left out.
    std::map<std::string, std::string> m_keptValues;
    bool m_signedSinceKept = false;
    std::map<std::string, std::vector<std::uint8_t>> m_signatures;
    int m_pageCount = 0;
    std::map<int, double> m_pageAspects;
    std::map<int, QByteArray> m_renders;
    std::shared_ptr<pdf::KeptDocument> m_pageSource;
    std::optional<std::string> m_focused;
    int m_visiblePage = 0;
    bool m_showsList = false;
    bool m_working = false;
    std::optional<std::string> m_errorMessage;
    std::optional<storage::StoredDocument> m_finished;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::forms
