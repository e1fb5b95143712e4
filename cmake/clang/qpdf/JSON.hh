// Stands in for qpdf's JSON.hh in builds with clang (the fuzz preset).
//
// Under C++20 clang defines the defaulted destructor of a class nested in
// qpdf's JSON as soon as it is declared, while JSON is still incomplete, and
// libstdc++'s constexpr std::vector<JSON> destructor then fails on the
// incomplete type ("template argument must be a complete class", "arithmetic
// on a pointer to an incomplete type 'JSON'"). g++ defers the definition.
//
// Our code never touches qpdf's JSON: the other qpdf headers name it only in
// declarations of functions we never call, for which an incomplete class is
// enough. So clang builds see the declaration and the headers the real one
// brings in, nothing else. A call into qpdf's JSON API fails to compile here,
// never at run time.
#ifndef JSON_HH
#define JSON_HH

#include <qpdf/DLL.h>
#include <qpdf/Types.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class JSON;

#endif  // JSON_HH
