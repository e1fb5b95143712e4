#pragma once

#include <string>

namespace quillo::storage::test {

// A valid PDF of `pages` empty US-letter pages, written by hand with a
// correct cross-reference table, so the reader needs no repair. Shared by the
// tests and the listing benchmark.
std::string minimalPdf(int pages);

}  // namespace quillo::storage::test
