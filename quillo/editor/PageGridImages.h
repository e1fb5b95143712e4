#pragma once

#include "quillo/editor/PageGridSources.h"

#include <QQuickAsyncImageProvider>

#include <cstdint>

class QQmlEngine;

namespace quillo::editor {

// Serves "image://quillogrid/<key>/<page>/<revision>": the page's thumbnail,
// its longer side 260 pixels, upright (a page turned a quarter is
// landscape), drawn on the engine's executor straight into the QImage's
// pixels. A request Qt dropped before its turn came (its cell left the
// view) is skipped without drawing. A new revision in the URL (the file
// changed) draws afresh.
class PageGridImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr double kLongerSide = 260;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    static void install(QQmlEngine& engine);

    // How many thumbnails were drawn and how many requests were skipped (for tests and benches).
    static std::uint64_t drawnCount();
    static std::uint64_t skippedCount();
};

}  // namespace quillo::editor
