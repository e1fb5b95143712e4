#pragma once

#include "platform/imaging/Image.h"

#include <QImage>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace quillo::design {

// A picture of the plain C++ layers as a QImage over the picture's own
// pixels, without a copy: the QImage (and every copy of it) keeps the picture
// alive for as long as it uses them.
QImage toQImage(imaging::Image picture);
QImage toQImage(std::shared_ptr<const imaging::Image> picture);

// Gives `engine` the image provider `name` the first time an item of it asks,
// made by `make` (the engine owns it); nothing when there is no engine or the
// engine has that provider already.
template <class Make>
void addImageProviderOnce(QQmlEngine* engine, const QString& name, Make&& make)
{
    if (engine && !engine->imageProvider(name))
        engine->addImageProvider(name, make());
}

}  // namespace quillo::design
