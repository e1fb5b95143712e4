/*
 * Translates text by running the programs of an Apertium mode file as child processes piped
 * together. The engine maps language pairs to mode files once, at construction; a session settles
 * the source language, moves to the engine's executor and calls prepareNow() or translateNow().
 * These find or create the pair's pipeline, which keeps running between texts. A text goes through
 * encode(), then exchange(), then decode(), with a NUL marking the end of each stream. The
 * pipelines have no lock, so two calls must not use them at the same time.
 */
#include "platform/translation/ApertiumEngine.h"

#include "platform/translation/LanguageRecognizer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; start() copies the children's environment from it.
extern char** environ;

namespace quillo::translation {

namespace {

// Apertium's three-letter names of the languages that have a two-letter code.
constexpr std::pair<std::string_view, std::string_view> kTwoLetterCodes[] = {
    {"afr", "af"}, {"ara", "ar"}, {"arg", "an"}, {"aze", "az"}, {"bak", "ba"}, {"bel", "be"}, {"ben", "bn"},
    {"bre", "br"}, {"bul", "bg"}, {"cat", "ca"}, {"ces", "cs"}, {"chv", "cv"}, {"cos", "co"}, {"cym", "cy"},
    {"dan", "da"}, {"deu", "de"}, {"ell", "el"}, {"eng", "en"}, {"epo", "eo"}, {"est", "et"}, {"eus", "eu"},
    {"fao", "fo"}, {"fin", "fi"}, {"fra", "fr"}, {"fry", "fy"}, {"gla", "gd"}, {"gle", "ga"}, {"glg", "gl"},
    {"guj", "gu"}, {"hbs", "sh"}, {"heb", "he"}, {"hin", "hi"}, {"hun", "hu"}, {"hye", "hy"}, {"ind", "id"},
    {"isl", "is"}, {"ita", "it"}, {"jpn", "ja"}, {"kaz", "kk"}, {"kir", "ky"}, {"kor", "ko"}, {"kur", "ku"},
    {"lat", "la"}, {"lav", "lv"}, {"lit", "lt"}, {"ltz", "lb"}, {"mar", "mr"}, {"mkd", "mk"}, {"mlt", "mt"},
    {"mon", "mn"}, {"msa", "ms"}, {"nld", "nl"}, {"nno", "nn"}, {"nob", "nb"}, {"nor", "no"}, {"oci", "oc"},
    {"pan", "pa"}, {"pol", "pl"}, {"por", "pt"}, {"ron", "ro"}, {"rus", "ru"}, {"sme", "se"}, {"slk", "sk"},
    {"slv", "sl"}, {"spa", "es"}, {"sqi", "sq"}, {"srd", "sc"}, {"swe", "sv"}, {"tat", "tt"}, {"tgk", "tg"},
    {"tur", "tr"}, {"ukr", "uk"}, {"urd", "ur"}, {"uzb", "uz"}, {"vie", "vi"}, {"zho", "zh"},
};

// Characters with a meaning in Apertium's stream format. encode() puts a backslash before each,
// and decode() takes it off again.
constexpr std::string_view kSpecial = "[]^$/\\@<>{}";

void ignoreBrokenPipes()
{
    // A pipeline that dies while a text is written to it must fail that
    // text, not end the app.
    static std::once_flag once;
    // The setting holds for the whole process, so once is enough. A write to a dead program then
    // returns EPIPE, which exchange() reports as a failure.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Splits a command into words much as a shell would, without expansions or backslash escapes.
// Quoted and bare text that touch form one word: a'b c'd gives "ab cd".
std::vector<std::string> tokens(std::string_view command)
{
    std::vector<std::string> out;
    std::string current;
    // Tells an empty quoted word ('') from no word at all; both leave the current text empty.
    bool inToken = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '\'' || c == '"') {
            // Everything up to the matching quote is taken literally. A quote that is not closed
            // takes the rest of the command.
            const std::size_t end = command.find(c, i + 1);
            current.append(command.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            inToken = true;
            if (end == std::string_view::npos)
                break;
            // The index now stands on the closing quote, and the loop's increment steps past it.
            i = end;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inToken)
                out.push_back(std::move(current));
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken)
        out.push_back(std::move(current));
    return out;
}

// Splits a mode's text at the pipes outside quotes.
std::vector<std::string_view> stages(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The quote character that is open, or 0. The other kind of quote inside it is plain text, and
    // so is a pipe.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '|') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last stage has no pipe after it. Empty text gives one empty stage, which
    // pipelinePrograms() drops.
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

// One pair's running programs, piped into each other; the first reads what
// this side writes, this side reads what the last writes.
class ApertiumEngine::Pipeline {
public:
    // Only stores the commands; no program runs before start().
    Pipeline(std::vector<std::vector<std::string>> programs, std::chrono::milliseconds silence)
        : m_programs(std::move(programs)), m_silence(silence)
    {
    }
    ~Pipeline() { stop(); }

    // Starts the programs unless they already run, which an open m_in shows. If a pipe or program
    // can't be made, those already started are stopped before the exception leaves, so a later
    // call begins from nothing.
    void start()
    {
        if (m_in >= 0)
            return;
        if (m_programs.empty())
            throw TranslationFailure(TranslationError::engineFailed, "empty mode");
        ignoreBrokenPipes();
        std::vector<std::string> environment;
        // An inherited LC_ALL is left out so that the UTF-8 one added below is the only entry.
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, "LC_ALL=", 7) != 0)
                environment.emplace_back(*e);
        environment.emplace_back("LC_ALL=C.UTF-8");
        // The pointers are taken once the environment is complete, as adding strings could move
        // the earlier ones.
        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int input[2];
        // Close-on-exec keeps the children from inheriting pipe ends that are not theirs. A stray
        // copy of a write end would hold a pipe open and hide the end of its stream. The copies
        // made for standard input and output are not affected.
        if (pipe2(input, O_CLOEXEC) != 0)
            throw TranslationFailure(TranslationError::engineFailed, std::strerror(errno));
        // Kept in the member at once, so that stop() closes it if a later step fails.
        m_in = input[1];
        int readEnd = input[0];
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // On entry to each round readEnd is what the next program reads. With two programs, the
        // first reads the input pipe and writes pipe A, the second reads A and writes pipe B, and
        // B's read end is left over as m_out.
        for (auto& program : m_programs) {
            int output[2];
            if (pipe2(output, O_CLOEXEC) != 0) {
                close(readEnd);
                if (devNull >= 0)
                    close(devNull);
                stop();
                throw TranslationFailure(TranslationError::engineFailed, std::strerror(errno));
            }
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, readEnd, STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            if (devNull >= 0)
                posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& a : program)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = -1;
            // The program is looked up in PATH. The error comes back as the return value, not in
            // errno.
            const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
            posix_spawn_file_actions_destroy(&actions);
            // The child has its own copies by now. If this side kept the write end, reading would
            // not see the end of the stream when the program exits.
            close(readEnd);
            close(output[1]);
            readEnd = output[0];
            if (failed != 0) {
                close(readEnd);
                if (devNull >= 0)
                    close(devNull);
                stop();
                throw TranslationFailure(TranslationError::engineFailed, program.front() + ": " + std::strerror(failed));
            }
            // Recorded right away, so that stop() also ends this program if a later one can't be
            // started.
            m_pids.push_back(pid);
        }
        if (devNull >= 0)
            close(devNull);
        m_out = readEnd;
        // Without blocking, a write takes what fits in the pipe and returns. A blocking write of a
        // long text could wait for room while the last program waits for its output to be read.
        fcntl(m_in, F_SETFL, fcntl(m_in, F_GETFL) | O_NONBLOCK);
        fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
    }

    // Closes both pipe ends, ends the programs and waits for them, so no zombie processes remain.
    // With nothing running it does nothing, and afterwards start() can begin afresh.
    void stop()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        m_in = m_out = -1;
        // All programs are signalled before the first wait, so they can shut down side by side. A
        // wait interrupted by a signal is taken up again.
        for (const pid_t pid : m_pids)
            kill(pid, SIGTERM);
        for (const pid_t pid : m_pids)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        m_pids.clear();
    }

    // Writes one stream and reads its answer up to the NUL, both at once so
    // that a long text never fills the pipes both ways. Silence for longer
    // than the limit, or programs that end, fail the text and stop the
    // pipeline; the next text starts it again.
    std::string exchange(const std::string& stream)
    {
        start();
        std::size_t written = 0;
        std::string answer;
        for (;;) {
            // Once the text is written the descriptor is -1, which poll() ignores. A pipe with
            // room would otherwise make poll() return at once each time, and the silence limit
            // would not be reached.
            pollfd fds[2] = {{m_out, POLLIN, 0}, {written < stream.size() ? m_in : -1, POLLOUT, 0}};
            // The limit starts anew in each round, so it bounds the time without progress and not
            // the length of the whole translation.
            const int ready = poll(fds, 2, static_cast<int>(m_silence.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                stop();
                throw TranslationFailure(TranslationError::timedOut);
            }
            if (ready < 0)
                fail(std::strerror(errno));
            // An error or hang-up also leads to the write, whose errno then gives the reason.
            if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
                const ssize_t n = write(m_in, stream.data() + written, stream.size() - written);
                // A full pipe or an interruption is no failure; the rest is tried again in the
                // next round.
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    fail(std::strerror(errno));
                if (n > 0)
                    written += static_cast<std::size_t>(n);
            }
            // A hang-up can come while output is still waiting, so reading goes on until it
            // returns 0.
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = read(m_out, buffer, sizeof buffer);
                if (n == 0)
                    fail("the pipeline ended");
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    fail(std::strerror(errno));
                if (n > 0) {
                    const std::string_view got(buffer, static_cast<std::size_t>(n));
                    // An answer may arrive in several pieces. A piece without a NUL is appended
                    // whole, as the position is then npos.
                    const std::size_t nul = got.find('\0');
                    answer.append(got.substr(0, nul));
                    // One stream is in the pipeline at a time, so nothing
                    // follows its NUL.
                    if (nul != std::string_view::npos)
                        return answer;
                }
            }
        }
    }

private:
    // Stops the pipeline first, so the next text does not meet the remains of this one. The reason
    // is already a string, so the system calls in stop() can't alter it.
    [[noreturn]] void fail(const std::string& why)
    {
        stop();
        throw TranslationFailure(TranslationError::engineFailed, why);
    }

    // Kept after the start, because a pipeline stopped by a failure is started again from them.
    std::vector<std::vector<std::string>> m_programs;
    std::chrono::milliseconds m_silence;
    std::vector<pid_t> m_pids;
    // Both descriptors are -1 while nothing runs; m_in is also the sign start() goes by.
    int m_in = -1;
    int m_out = -1;
};

namespace {

// Ties a language configuration to the engine. It settles the source language itself and leaves
// the blocking work to the engine's executor.
class ApertiumSession final : public TranslationSession {
public:
    ApertiumSession(ApertiumEngine& engine, TranslationConfiguration configuration)
        : m_engine(engine), m_configuration(std::move(configuration))
    {
    }

    // Starts the pair's programs ahead of time, so that the first text need not wait for them. An
    // unsupported pair already fails here.
    concurrency::Task<void> prepareTranslation() override
    {
        if (!m_configuration.source)
            co_return;  // the pair is known once a text tells its language
        const std::string source = *m_configuration.source;
        co_await concurrency::on(m_engine.executor());
        m_engine.prepareNow(source, m_configuration.target);
    }

    concurrency::Task<std::vector<TranslationResponse>> translations(std::vector<TranslationRequest> requests) override
    {
        // The language is recognised once, from all the texts together, so a short text gains from
        // its neighbours and the batch uses one pair.
        std::string joined;
        for (const auto& r : requests)
            joined += (joined.empty() ? "" : " ") + r.sourceText;
        const std::string source = sourceFor(joined);
        co_await concurrency::on(m_engine.executor());
        std::vector<TranslationResponse> responses;
        for (auto& r : requests) {
            // Cancellation takes effect between texts; one already in the pipeline is finished
            // first. A cancelled or failed batch returns none of its responses.
            co_await concurrency::checkCancellation();
            std::string target = m_engine.translateNow(source, m_configuration.target, r.sourceText);
            // The source text is moved out only now, after the translation has read it.
            responses.push_back({std::move(r.sourceText), std::move(target), std::move(r.clientIdentifier)});
        }
        co_return responses;
    }

    concurrency::Task<TranslationResponse> translate(std::string text) override
    {
        const std::string source = sourceFor(text);
        co_await concurrency::on(m_engine.executor());
        std::string target = m_engine.translateNow(source, m_configuration.target, text);
        co_return TranslationResponse{std::move(text), std::move(target), std::nullopt};
    }

private:
    // A configured language wins over recognition, so the text is examined only when none is set.
    // Throws when neither gives a language.
    std::string sourceFor(const std::string& text) const
    {
        if (m_configuration.source)
            return *m_configuration.source;
        if (auto recognised = LanguageRecognizer::dominantLanguage(text))
            return *recognised;
        throw TranslationFailure(TranslationError::undeterminedLanguage);
    }

    // A reference, so the engine must outlive its sessions.
    ApertiumEngine& m_engine;
    TranslationConfiguration m_configuration;
};

}  // namespace

std::string description(TranslationError error)
{
    switch (error) {
    case TranslationError::unsupportedPair: return "These languages can't be translated on this device.";
    case TranslationError::undeterminedLanguage: return "The language of this text couldn't be recognised.";
    case TranslationError::timedOut: return "Translation took too long.";
    case TranslationError::engineFailed: return "Translation stopped working.";
    }
    // Reached only by a value outside the enumeration.
    return "Translation failed.";
}

// what() gives the sentence for the user, while detail keeps the technical cause, such as a
// program's name and its system error.
TranslationFailure::TranslationFailure(TranslationError c, std::string d)
    : std::runtime_error(description(c)), code(c), detail(std::move(d))
{
}

ApertiumEngine::ApertiumEngine(std::filesystem::path modesFolder, std::chrono::milliseconds silence)
    : m_folder(std::move(modesFolder)), m_silence(silence)
{
    // With the error code, a folder that can't be opened counts as empty: the engine then supports
    // no pairs instead of throwing.
    std::error_code error;
    std::vector<std::filesystem::path> modes;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        if (entry.path().extension() == ".mode")
            modes.push_back(entry.path());
    // Directory order is unspecified. Sorting makes the choice between equally ranked modes, and
    // the order of the languages, the same on each run.
    std::sort(modes.begin(), modes.end());
    // One mode per pair: a side without a variant ("spa-eng" over
    // "spa-eng_US") is preferred, then the shorter name.
    auto rank = [](const std::filesystem::path& p) {
        const std::string stem = p.stem().string();
        // Pairs compare from the left and false comes before true: "spa-eng" gives (false, 7) and
        // beats "spa-eng_US" with (true, 10).
        return std::pair{stem.find('_') != std::string::npos, stem.size()};
    };
    for (const auto& mode : modes) {
        const std::string stem = mode.stem().string();
        // Exactly one dash with text on both sides makes a pair: "spa-eng" splits at 3 into "spa"
        // and "eng", stored as "es" and "en".
        const std::size_t dash = stem.find('-');
        if (dash == std::string::npos || stem.find('-', dash + 1) != std::string::npos || dash == 0
            || dash + 1 == stem.size())
            continue;  // the modes of a pair's single steps ("eng-spa-morph") are not pairs
        const std::string source = languageOfModeSide(std::string_view(stem).substr(0, dash));
        const std::string target = languageOfModeSide(std::string_view(stem).substr(dash + 1));
        // Two variants of one language, as in "eng_GB-eng_US", both become "en" and are no
        // translation pair.
        if (source == target)
            continue;
        // The first mode for a pair stays unless a later one ranks strictly lower, so a tie goes
        // to the name that sorts first.
        auto [at, inserted] = m_pairs.try_emplace({source, target}, mode);
        if (!inserted && rank(mode) < rank(at->second))
            at->second = mode;
        for (const auto& language : {source, target})
            if (std::find(m_languages.begin(), m_languages.end(), language) == m_languages.end())
                m_languages.push_back(language);
    }
}

// The executor is the last member: it is gone, its jobs done, before the
// pipelines are stopped.
ApertiumEngine::~ApertiumEngine() = default;

// Drops the variant and shortens the code where the table has it: "eng_US" gives "en". A code not
// in the table, such as "ast", is kept as it is.
std::string ApertiumEngine::languageOfModeSide(std::string_view side)
{
    const std::string_view base = side.substr(0, side.find('_'));
    for (const auto& [three, two] : kTwoLetterCodes)
        if (three == base)
            return std::string(two);
    return std::string(base);
}

// Brings a caller's code to the form the pair map uses: "en-US" gives "en". Each lookup must go
// through it, or regional codes would not be found.
std::string ApertiumEngine::pairLanguage(std::string_view code)
{
    std::string base(code.substr(0, code.find('-')));
    if (base.empty())
        base = std::string(code);
    // The table turns "hbs" modes into "sh", so Croatian, Serbian and Bosnian have to be looked up
    // under that code.
    if (base == "hr" || base == "sr" || base == "bs")
        return "sh";
    return base;
}

// Reads a mode file, a shell pipeline with $1 and $2 as placeholders, into argument lists that run
// without a shell. "lt-proc $1 x.bin | apertium-tagger -g $2 y.prob" gives lt-proc -z -n x.bin and
// apertium-tagger -z -g y.prob. An unreadable file gives an empty list, which start() rejects.
std::vector<std::vector<std::string>> ApertiumEngine::pipelinePrograms(const std::filesystem::path& modeFile)
{
    std::ifstream in(modeFile, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    std::vector<std::vector<std::string>> programs;
    for (const auto stage : stages(content)) {
        std::vector<std::string> argv;
        for (auto& token : tokens(stage)) {
            if (token == "$1")
                argv.push_back("-n");  // unknown words unmarked
            else if (token == "$2" || token.empty())
                continue;  // no tagger option
            else
                argv.push_back(std::move(token));
        }
        if (argv.empty())
            continue;
        // With -z a program flushes its output at each NUL and goes on to the next stream. Without
        // it, exchange() would wait for an answer held in a buffer. It goes right behind the
        // program name, ahead of file arguments.
        if (std::find(argv.begin(), argv.end(), "-z") == argv.end())
            argv.insert(argv.begin() + 1, "-z");
        programs.push_back(std::move(argv));
    }
    return programs;
}

std::string ApertiumEngine::encode(std::string_view text)
{
    // As the plain-text deformatter does: special characters escaped, line
    // breaks kept as blanks, and a final full stop in a blank that ends
    // the stream, so the last sentence is closed and its text untouched.
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        // A NUL inside the text would end the stream early, and the rest would come back as the
        // answer to the next text.
        if (c == '\0')
            continue;
        if (c == '\n') {
            out += "[\n]";
            continue;
        }
        if (kSpecial.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    // For "a[b" and a line break the stream is a\[b, the break in square brackets, then this
    // ending and the NUL that asks for the answer.
    out += ".[]\n";
    out += '\0';
    return out;
}

// Undoes encode() on an answer whose NUL is already removed. The closing line break and ".[]" go
// first, each only if present, then escapes and blank brackets.
std::string ApertiumEngine::decode(std::string_view answer)
{
    if (!answer.empty() && answer.back() == '\n')
        answer.remove_suffix(1);
    if (answer.ends_with(".[]"))
        answer.remove_suffix(3);
    std::string out;
    out.reserve(answer.size());
    bool inBlank = false;
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const char c = answer[i];
        // Checked before the brackets, so an escaped one comes out as text and does not open or
        // close a blank. A lone backslash at the very end is kept.
        if (c == '\\' && i + 1 < answer.size()) {
            out += answer[++i];
        } else if (c == '[' && !inBlank) {
            // Only the brackets of a blank are dropped and its content stays, which brings the
            // line breaks back.
            inBlank = true;
        } else if (c == ']' && inBlank) {
            inBlank = false;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> ApertiumEngine::supportedLanguages() const { return m_languages; }

// Looks only at the map built from the mode files and starts no program. "hr" to "en" counts as
// installed when there is a "hbs-eng" mode.
PairStatus ApertiumEngine::status(const std::string& source, const std::string& target) const
{
    return m_pairs.contains({pairLanguage(source), pairLanguage(target)}) ? PairStatus::installed
                                                                          : PairStatus::unsupported;
}

// The session keeps a copy of the configuration but only a reference to this engine.
std::shared_ptr<TranslationSession> ApertiumEngine::makeSession(const TranslationConfiguration& configuration)
{
    return std::make_shared<ApertiumSession>(*this, configuration);
}

// Finds the pair's pipeline, creating it on first use without starting it. Throws when there is no
// mode for the pair.
ApertiumEngine::Pipeline& ApertiumEngine::pipeline(const std::string& source, const std::string& target)
{
    const auto pair = m_pairs.find({pairLanguage(source), pairLanguage(target)});
    if (pair == m_pairs.end())
        throw TranslationFailure(TranslationError::unsupportedPair, source + "-" + target);
    // Keyed by mode file, so codes that lead to the same mode, such as "hr" and "sr" to "en",
    // share one set of running programs.
    auto& slot = m_pipelines[pair->second];
    if (!slot)
        slot = std::make_unique<Pipeline>(pipelinePrograms(pair->second), m_silence);
    return *slot;
}

// Blocks while the programs are started; a pipeline already running is left as it is.
void ApertiumEngine::prepareNow(const std::string& source, const std::string& target)
{
    pipeline(source, target).start();
}

// Blocks until the answer is complete, and starts the programs if they are not running. A failure
// stops this pair's pipeline only, and its next text starts it again.
std::string ApertiumEngine::translateNow(const std::string& source, const std::string& target, std::string_view text)
{
    return decode(pipeline(source, target).exchange(encode(text)));
}

}  // namespace quillo::translation
