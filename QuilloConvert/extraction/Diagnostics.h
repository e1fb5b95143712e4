#pragma once

#include "platform/graphics/Geometry.h"

#include <string>
#include <string_view>

// Debugging output of the converter, written only while a debugging variable
// is present in the environment: extraction's lines go to standard error,
// layout analysis's to standard output.
namespace quillo::convert::diagnostics {

// Present with any value, the empty one included; read at every call.
bool isSet(const char* variable);

// Writes the text to standard error as it stands (UTF-8).
void write(std::string_view text);
// Writes the text to standard output as it stands (UTF-8).
void print(std::string_view text);

// The shortest decimal text that reads back as the same double, with a
// decimal point for integral values: 12.0, 0.5, -3.0.
std::string number(double value);

// "AffineTransform(a: 1.0, b: 0.0, c: 0.0, d: 1.0, tx: 0.0, ty: 0.0)".
std::string matrix(const graphics::AffineTransform& m);

}  // namespace quillo::convert::diagnostics
