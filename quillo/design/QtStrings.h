#pragma once

#include <QString>

#include <string_view>

namespace quillo::design {

// UTF-8 text of the plain C++ layers as a QString for the views.
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quillo::design
