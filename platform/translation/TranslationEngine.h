#pragma once

#include "platform/concurrency/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::translation {

// Whether text can be translated from one language into another here:
// `supported` pairs would first have to be installed, which this machine's
// engine cannot do itself; an engine that can may answer it.
enum class PairStatus { installed, supported, unsupported };

enum class TranslationError {
    unsupportedPair,        // no installed pair translates between the two languages
    undeterminedLanguage,   // no source given and none recognised in the text
    timedOut,               // the engine stayed silent; it is restarted for the next text
    engineFailed,           // the engine could not be started or stopped answering
};

// The text shown for an error.
std::string description(TranslationError error);

struct TranslationFailure : std::runtime_error {
    TranslationFailure(TranslationError code, std::string detail = {});
    TranslationError code;
    std::string detail;
};

struct TranslationRequest {
    std::string sourceText;
    std::optional<std::string> clientIdentifier;
};

struct TranslationResponse {
    std::string sourceText;
    std::string targetText;
    std::optional<std::string> clientIdentifier;
    friend bool operator==(const TranslationResponse&, const TranslationResponse&) = default;
};

// What a session translates between: the source language (recognised from the
// text when absent) and the target. Two configurations are equal by their
// languages; invalidating one asks for a new session on the same languages.
struct TranslationConfiguration {
    std::optional<std::string> source;
    std::string target;
    std::uint64_t generation = 0;

    void invalidate() { ++generation; }
    friend bool operator==(const TranslationConfiguration& a, const TranslationConfiguration& b)
    {
        return a.source == b.source && a.target == b.target;
    }
};

// Translates texts for one configuration. Its operations may be awaited from
// any executor; each resumes its caller where it was.
class TranslationSession {
public:
    virtual ~TranslationSession() = default;
    // Makes the languages ready (starting the engine's programs); throws
    // TranslationFailure when the pair is not installed.
    virtual concurrency::Task<void> prepareTranslation() = 0;
    // One response per request, in order, each text translated on its own.
    virtual concurrency::Task<std::vector<TranslationResponse>> translations(std::vector<TranslationRequest> requests) = 0;
    virtual concurrency::Task<TranslationResponse> translate(std::string text) = 0;
};

// The machine's translation: which languages it has, which pairs, and
// sessions over them. Languages are base codes ("en", "es", "sh").
class TranslationEngine {
public:
    virtual ~TranslationEngine() = default;
    // Every language of an installed pair, once each, in the engine's order.
    virtual std::vector<std::string> supportedLanguages() const = 0;
    virtual PairStatus status(const std::string& source, const std::string& target) const = 0;
    virtual std::shared_ptr<TranslationSession> makeSession(const TranslationConfiguration& configuration) = 0;
};

}  // namespace quillo::translation
