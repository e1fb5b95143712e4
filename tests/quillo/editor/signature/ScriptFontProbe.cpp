// Prints the script faces the signature sheet finds installed, one raw name a
// line: the tests run it under a font configuration of their own, which
// fontconfig reads once per process.

#include "quillo/editor/signature/SignatureTypes.h"

#include <cstdio>

// Fontconfig's caches, kept for the life of the process, are passed over by
// the leak check through the suppressions the test's environment names.

int main()
{
    for (const auto font : quillo::signature::availableScriptFonts())
        std::printf("%s\n", std::string(quillo::signature::rawValue(font)).c_str());
    return 0;
}
