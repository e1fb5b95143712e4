#pragma once

#include "quillo/camera/SessionImages.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdf {
class PDFEngine;
}

namespace quillo::camera {

// The confirmation after a capture was saved as files: what was saved, a
// picture of its first page, and the next steps (open, share, the further
// files of the same save, the caller's suggestions, done). Every text, file
// and action is the caller's; the screen only renders the first page of a
// PDF when the caller has no picture, and asks for an app review when one is
// due. It never dismisses itself. Main thread only.
class SavedScreenModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    // Image provider path of the preview, "" for the placeholder.
    Q_PROPERTY(QString image READ image NOTIFY imageChanged)
    Q_PROPERTY(double imageAspect READ imageAspect NOTIFY imageChanged)
    Q_PROPERTY(bool canShare READ canShare CONSTANT)
    // One entry per further file: name, path.
    Q_PROPERTY(QVariantList extraFiles READ extraFiles CONSTANT)
    Q_PROPERTY(QString suggestionsLabel READ suggestionsLabel CONSTANT)
    // One entry per suggestion: title, symbol.
    Q_PROPERTY(QVariantList suggestions READ suggestionList CONSTANT)
    Q_PROPERTY(QString previewURL READ previewURL NOTIFY previewURLChanged)

public:
    struct Suggestion {
        QUuid id = QUuid::createUuid();
        std::string title;
        std::string symbol;
        std::function<void()> action;
    };
    struct Inputs {
        std::string title;
        std::string summary;
        std::optional<Bytes> thumbnail;  // any encoded picture; undecodable bytes show the placeholder
        std::optional<std::filesystem::path> fileURL;
        std::vector<std::filesystem::path> extraFiles;
        std::string suggestionsLabel;
        std::vector<Suggestion> suggestions;
        std::function<void()> onOpen;  // Open without a file
        std::function<void()> onDone;
    };
    struct Services {
        pdf::PDFEngine& engine;
        std::function<void()> requestReviewIfDue;
        std::function<void(const std::filesystem::path&)> showInFolder;
    };

    SavedScreenModel(Inputs inputs, Services services, QObject* parent = nullptr);
    ~SavedScreenModel() override;

    QString title() const;
    QString summary() const;
    QString image() const;
    double imageAspect() const { return m_aspect; }
    bool hasImage() const { return !m_shownKey.empty(); }
    // The bytes of the rendered first page (PNG), once rendered.
    const std::optional<Bytes>& loadedThumbnail() const { return m_loaded; }
    bool canShare() const { return m_inputs.fileURL.has_value(); }
    QVariantList extraFiles() const;
    QString suggestionsLabel() const;
    const std::vector<Suggestion>& suggestions() const { return m_inputs.suggestions; }
    QVariantList suggestionList() const;
    QString previewURL() const;
    const std::optional<std::filesystem::path>& preview() const { return m_previewURL; }

    // Each appearance asks for the review and renders the first page again.
    Q_INVOKABLE void appear();
    concurrency::Task<void> loadThumbnail();
    // Open and a tap on the picture: the file in the preview, else onOpen.
    Q_INVOKABLE void open();
    Q_INVOKABLE void share();
    Q_INVOKABLE void openExtra(int index);
    Q_INVOKABLE void runSuggestion(int index);
    Q_INVOKABLE void done();
    Q_INVOKABLE void closePreview();

signals:
    void imageChanged();
    void previewURLChanged();

private:
    void setPreview(std::optional<std::filesystem::path> url);
    void showPicture();

    Inputs m_inputs;
    Services m_services;
    std::optional<Bytes> m_loaded;
    std::string m_shownKey;
    double m_aspect = 0.75;
    int m_revision = 0;
    std::optional<std::filesystem::path> m_previewURL;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
