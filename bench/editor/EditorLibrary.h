#pragma once

#include "bench/support/BenchLibrary.h"
#include "quillo/editor/EditorSession.h"
#include "quillo/pdf/forms/FormFieldDetector.h"

#include <filesystem>

namespace quillo::bench {

// A bench library with every service an editing session needs.
struct EditorLibrary : BenchLibrary {
    EditorLibrary(const std::filesystem::path& root, const std::filesystem::path& pdf)
        : BenchLibrary(root, pdf), detector(finder)
    {
    }

    editor::EditorServices services()
    {
        return {files, documents, edits, engine, finder, detector, {}, {}, {}};
    }

    pdf::FormFieldDetector detector;
};

}  // namespace quillo::bench
