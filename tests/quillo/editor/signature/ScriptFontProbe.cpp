// Prints the script faces the signature sheet finds installed, one raw name a
// line: the tests run it under a font configuration of their own, which
// fontconfig reads once per process.

#include "quillo/editor/signature/SignatureTypes.h"

#include <cstdio>

// Fontconfig keeps its caches for the life of the process; not a leak of
// ours (the test programs' main says the same to the sanitizer).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main()
{
    for (const auto font : quillo::signature::availableScriptFonts())
        std::printf("%s\n", std::string(quillo::signature::rawValue(font)).c_str());
    return 0;
}
