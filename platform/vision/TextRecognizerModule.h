#pragma once

#include "platform/vision/TextRecognizer.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace quillo::vision {

// The text recognition module, looked for in a list of places and loaded the
// first time a picture is to be read: the recogniser and the libraries under
// it (dozens of MiB of code and data a program that never reads text would
// otherwise map at start) come in only then. Loaded once and never unloaded,
// since its threads' engines live until those threads end.
class TextRecognizerModule {
public:
    explicit TextRecognizerModule(std::vector<std::filesystem::path> candidates);

    // The module of the program: beside its executable, else in the build
    // tree it was built in.
    static TextRecognizerModule& shared();
    static std::vector<std::filesystem::path> defaultCandidates();

    // Whether one of the candidates is a file; loads nothing.
    bool isPresent() const;

    // The recogniser of the first candidate that loads and offers this
    // interface version, loaded on the first call. Throws VisionError ("Text
    // recognition is not available.") when none does.
    const recognizer::Recognizer& recognizer();

    // The file the recogniser was loaded from; empty before a load or when
    // none loaded.
    std::filesystem::path loadedFrom() const;

private:
    std::vector<std::filesystem::path> m_candidates;
    std::once_flag m_loaded;
    std::atomic<const recognizer::Recognizer*> m_recognizer = nullptr;  // set after m_loadedFrom
    std::filesystem::path m_loadedFrom;
};

}  // namespace quillo::vision
