#pragma once

#include "quillo/camera/SessionImages.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class FileStore;
}

namespace quillo::camera {

// The result of a text capture: the text read from every page, one page at a
// time behind the engine's other work, joined into one text the user can
// edit, copy, or save as a plain-text file to open and share. It reads once
// per screen, so edits survive coming back into view. A file that could not
// be written is not offered: the save stays and says why. Nothing goes into
// the library. Main thread only.
class TextResultModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the capture review")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    // "%lld characters", counting what a reader sees as one character.
    Q_PROPERTY(QString characterCountText READ characterCountText NOTIFY textChanged)
    // The result actions bar: the files written (the first is the main one) and the further ones.
    Q_PROPERTY(QStringList outputs READ outputList NOTIFY outputsChanged)
    Q_PROPERTY(QVariantList extraOutputs READ extraOutputs NOTIFY outputsChanged)
    Q_PROPERTY(QString saveError READ saveErrorText NOTIFY outputsChanged)
    Q_PROPERTY(QString previewURL READ previewURL NOTIFY previewURLChanged)

public:
    struct Services {
        pdf::PDFEngine& engine;
        const storage::FileStore& files;
        // Writes the file, throwing on failure; none: a plain write.
        std::function<void(const std::filesystem::path&, std::span<const std::uint8_t>)> writeFile;
        // Share: shows the file in its folder; none: Share does nothing.
        std::function<void(const std::filesystem::path&)> showInFolder;
    };

    TextResultModel(std::vector<Bytes> frames, std::function<void()> onDone, Services services,
                    QObject* parent = nullptr);
    ~TextResultModel() override;

    // The page texts: lines joined by line feeds, pages by blank lines.
    static std::string joinedPages(const std::vector<std::vector<std::string>>& pages);
    static long long characterCount(const QString& text);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isWorking() const { return m_isWorking; }
    QString characterCountText() const;
    const std::vector<std::filesystem::path>& outputs() const { return m_outputs; }
    QStringList outputList() const;
    QVariantList extraOutputs() const;
    const std::optional<std::string>& saveError() const { return m_saveError; }
    QString saveErrorText() const;
    QString previewURL() const;

    // The first appearance reads the pages; later ones keep the text as it is.
    Q_INVOKABLE void appear();
    concurrency::Task<void> recognize();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void save();
    Q_INVOKABLE void open();
    Q_INVOKABLE void openExtra(int index);
    Q_INVOKABLE void share();
    Q_INVOKABLE void done();
    Q_INVOKABLE void closePreview();

signals:
    void textChanged();
    void isWorkingChanged();
    void outputsChanged();
    void previewURLChanged();

private:
    void setWorking(bool working);
    void setPreview(std::optional<std::filesystem::path> url);

    std::vector<Bytes> m_frames;
    std::function<void()> m_onDone;
    Services m_services;
    bool m_started = false;
    QString m_text;
    bool m_isWorking = false;
    std::vector<std::filesystem::path> m_outputs;
    std::optional<std::string> m_saveError;
    std::optional<std::filesystem::path> m_previewURL;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
