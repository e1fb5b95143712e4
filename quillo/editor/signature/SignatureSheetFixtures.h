#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

class QQmlEngine;

namespace quillo::signature {

// Screenshot set-ups of the sheet (component Quillo.Signature.SignatureSheet),
// each over a home of its own and ending "-light" or "-dark":
// "signature-draw-…" (two inks), "signature-type-<font>-…" for each script
// face, "signature-photo-empty-…", "signature-photo-lifting-…",
// "signature-photo-…" (ink lifted) and "signature-strip-…" (saved cards).
// A setup makes the model, owned by `owner`, over a store in a home of its
// own, gives `engine` the cards' provider over that store and hands the model
// over as "model".
using SheetFixture = std::function<void(QQmlEngine& engine, QObject& owner, QVariantMap& properties)>;
std::vector<std::pair<QString, SheetFixture>> signatureSheetFixtures();

}  // namespace quillo::signature
