/*
 * Runs the operators of PDF content streams through a table of callbacks, and wraps qpdf's objects
 * in handles that answer empty where a value is missing or of another kind. ContentFile opens or
 * shares a parser and gives out pages as Objects; ContentStream pairs contents with resources;
 * Scanner decodes the contents, caches them by object identity and runs them. Scanning tries the
 * reader of ContentReader first and turns to qpdf's parser for a stream that reader refuses; both
 * hand callbacks operands of the same shape. The caller's ScanBudget is spent across scans, and an
 * exception during one ends it, keeping what already ran.
 */
#include "platform/pdf/ContentStream.h"

#include "platform/pdf/ContentReader.h"
#include "platform/pdf/PageTree.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <fstream>
#include <optional>

namespace quillo::pdfcontent {

using reader::Instruction;
using reader::kMaximumOperands;
using reader::Program;

// Held jointly by the ContentFile and the Objects taken from it, so an Object still works after
// its ContentFile is gone. `open` fills `own` and `sharing` fills `owner`; `qpdf` points at the
// parser in both cases.
struct FileState {
    std::unique_ptr<QPDF> own;    // a file opened for this reader alone
    std::shared_ptr<void> owner;  // or what keeps the parser it shares alive
    QPDF* qpdf = nullptr;
    // Declared after `own` and `owner`, so these handles are destroyed while the parser they
    // belong to is still there.
    std::vector<QPDFObjectHandle> pages;
};

struct Object::Impl {
    std::shared_ptr<FileState> file;  // absent for parsed objects
    mutable QPDFObjectHandle handle;  // qpdf's readers are not const
};

namespace {

// The one place an Object gets its contents. An uninitialised handle and a PDF null both become an
// Object without an Impl, so a missing key, an explicit null and a failed read look alike to
// callers. `file` is passed on from parent to child, which keeps the parser alive.
Object wrap(const std::shared_ptr<FileState>& file, QPDFObjectHandle handle)
{
    if (!handle.isInitialized() || handle.isNull())
        return {};
    return Object(std::make_shared<const Object::Impl>(Object::Impl{file, std::move(handle)}));
}

// qpdf's dictionary keys carry their slash while callers here leave it out: "Contents" becomes
// "/Contents".
std::string slashed(std::string_view name)
{
    std::string key;
    key.reserve(name.size() + 1);
    key.push_back('/');
    key.append(name);
    return key;
}

// Collects decoded bytes up to a cap; past it the decode is abandoned.
class CappedBuffer final : public Pipeline {
public:
    CappedBuffer(std::string& out, std::size_t cap) : Pipeline("capped buffer", nullptr), m_out(out), m_cap(cap) { }
    void write(unsigned char const* data, size_t length) override
    {
        // Subtracting keeps the comparison from overflowing for a huge `length`, but relies on
        // `m_out` never being longer than `m_cap`, also when the buffer is made. With a cap of 100
        // and 90 bytes held, 10 more fit and 11 throw.
        if (length > m_cap - m_out.size()) {
            m_overflowed = true;
            throw std::length_error("stream longer than its cap");
        }
        m_out.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override { }
    bool overflowed() const { return m_overflowed; }

private:
    std::string& m_out;
    std::size_t m_cap;
    bool m_overflowed = false;
};

// Appends to `out` and answers whether the whole stream was decoded. Bytes that arrived before a
// failure stay in `out`, so a caller that wants all or nothing must discard it on false.
bool appendDecoded(QPDFObjectHandle stream, std::string& out, std::size_t cap)
{
    if (!stream.isStream())
        return false;
    CappedBuffer buffer(out, cap);
    try {
        // The specialized level undoes general filters and other lossless ones, but not lossy
        // image compression such as DCT. An overflow of the buffer ends as false here whether qpdf
        // passes the exception on or turns it into a failed result.
        return stream.pipeStreamData(&buffer, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        return false;
    }
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

// ---------------------------------------------------------------------------

Object Object::parse(std::string_view source)
{
    try {
        return wrap(nullptr, QPDFObjectHandle::parse(std::string(source)));
    } catch (const std::exception&) {
        return {};
    }
}

bool Object::isNull() const { return !m_impl; }
bool Object::isDictionary() const { return m_impl && m_impl->handle.isDictionary(); }
bool Object::isArray() const { return m_impl && m_impl->handle.isArray(); }
bool Object::isStream() const { return m_impl && m_impl->handle.isStream(); }

std::optional<std::string> Object::name() const
{
    if (!m_impl || !m_impl->handle.isName())
        return std::nullopt;
    // qpdf gives the name with its slash; /DeviceRGB is answered as "DeviceRGB", the form in which
    // `key` takes names too.
    std::string n = m_impl->handle.getName();
    if (!n.empty() && n.front() == '/')
        n.erase(0, 1);
    return n;
}

// Takes integers and reals alike; a value that is not finite counts as no number, so callers can
// calculate with the result unchecked.
std::optional<double> Object::number() const
{
    if (!m_impl || !m_impl->handle.isNumber())
        return std::nullopt;
    try {
        const double v = m_impl->handle.getNumericValue();
        if (finite(v))
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Only a true integer object counts: 3.0 is a real and gives nothing here, though `number` accepts
// it.
std::optional<long long> Object::integer() const
{
    if (!m_impl || !m_impl->handle.isInteger())
        return std::nullopt;
    return m_impl->handle.getIntValue();
}

std::optional<std::string> Object::string() const
{
    if (!m_impl || !m_impl->handle.isString())
        return std::nullopt;
    // The string's raw bytes, with no conversion to UTF-8.
    return m_impl->handle.getStringValue();
}

// Looks in a stream's own dictionary when the object is a stream, so callers need not call
// `dictionary` first. Anything without a dictionary gives a null Object, which lets lookups be
// chained without checks between them.
Object Object::key(std::string_view name) const
{
    if (!m_impl)
        return {};
    try {
        QPDFObjectHandle dict = m_impl->handle.isStream() ? m_impl->handle.getDict() : m_impl->handle;
        if (!dict.isDictionary())
            return {};
        return wrap(m_impl->file, dict.getKey(slashed(name)));
    } catch (const std::exception&) {
        return {};
    }
}

bool Object::hasKey(std::string_view name) const { return !key(name).isNull(); }

// A key whose value is null counts as absent, in step with `hasKey`: << /A 1 /B null >> has one
// key. Unlike `key`, this does not look into a stream's dictionary and answers 0 for one.
std::size_t Object::keyCount() const
{
    if (!m_impl || !m_impl->handle.isDictionary())
        return 0;
    std::size_t count = 0;
    for (auto [k, v] : m_impl->handle.ditems())
        if (!v.isNull())
            ++count;
    return count;
}

// Skips null values as `keyCount` does, so a dictionary with a count of 1 gives its single real
// entry here. The order is the one qpdf iterates in, which need not be that of the file.
Object Object::firstValue() const
{
    if (!m_impl || !m_impl->handle.isDictionary())
        return {};
    for (auto [k, v] : m_impl->handle.ditems())
        if (!v.isNull())
            return wrap(m_impl->file, v);
    return {};
}

Object Object::dictionary() const
{
    if (!m_impl || !m_impl->handle.isStream())
        return {};
    return wrap(m_impl->file, m_impl->handle.getDict());
}

std::size_t Object::size() const
{
    if (!m_impl || !m_impl->handle.isArray())
        return 0;
    return static_cast<std::size_t>(m_impl->handle.getArrayNItems());
}

Object Object::at(std::size_t index) const
{
    // `size` is 0 for a null object or anything but an array, so passing this check also means
    // `m_impl` is set and the index fits an int.
    if (index >= size())
        return {};
    return wrap(m_impl->file, m_impl->handle.getArrayItem(static_cast<int>(index)));
}

// All or nothing: a stream longer than `maxBytes` gives no value rather than its first bytes,
// since what was decoded up to there is dropped with `out`.
std::optional<std::string> Object::streamData(std::size_t maxBytes) const
{
    if (!m_impl)
        return std::nullopt;
    std::string out;
    if (!appendDecoded(m_impl->handle, out, maxBytes))
        return std::nullopt;
    return out;
}

// Handles to the same underlying qpdf object give the same value, which is what lets Scanner
// recognise a form drawn again. Being an address, it identifies the object only as long as that
// object is alive; 0 stands for null.
std::uintptr_t Object::identity() const
{
    if (!m_impl)
        return 0;
    return reinterpret_cast<std::uintptr_t>(m_impl->handle.getObjectPtr());
}

// ---------------------------------------------------------------------------

ContentFile::~ContentFile() = default;

std::unique_ptr<ContentFile> ContentFile::open(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overload does not throw: a missing path, a directory or a failed lookup all
    // end as a null result.
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    std::unique_ptr<ContentFile> opened(new ContentFile());
    opened->m_state = std::make_shared<FileState>();
    try {
        auto& state = *opened->m_state;
        state.own = std::make_unique<QPDF>();
        state.qpdf = state.own.get();
        state.qpdf->setSuppressWarnings(true);
        state.qpdf->processFile(file.c_str(), "");
        if (pdfdoc::pageTreeLoops(*state.qpdf))  // qpdf would follow it round for ever
            return nullptr;
        // Must come before the pages are handed out: ContentStream::forPage reads Resources from
        // the page itself and does not climb the page tree.
        state.qpdf->pushInheritedAttributesToPage();
        state.pages = state.qpdf->getAllPages();
    } catch (const std::exception&) {
        return nullptr;
    }
    return opened;
}

// As `open`, but on a parser that others use as well. Pushing inherited attributes down changes
// that document in memory, so the other users see it too. On failure the state goes, and its hold
// on `owner` with it.
std::unique_ptr<ContentFile> ContentFile::sharing(std::shared_ptr<void> owner, QPDF& qpdf)
{
    std::unique_ptr<ContentFile> opened(new ContentFile());
    opened->m_state = std::make_shared<FileState>();
    try {
        auto& state = *opened->m_state;
        state.owner = std::move(owner);
        state.qpdf = &qpdf;
        if (pdfdoc::pageTreeLoops(qpdf))  // qpdf would follow it round for ever
            return nullptr;
        qpdf.pushInheritedAttributesToPage();  // each page then carries what it inherits
        state.pages = qpdf.getAllPages();
    } catch (const std::exception&) {
        return nullptr;
    }
    return opened;
}

int ContentFile::pageCount() const { return static_cast<int>(m_state->pages.size()); }

Object ContentFile::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    return wrap(m_state, m_state->pages[static_cast<std::size_t>(index)]);
}

Object ContentFile::catalog() const
{
    try {
        return wrap(m_state, m_state->qpdf->getRoot());
    } catch (const std::exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------

std::optional<double> Operands::popNumber()
{
    // The kind is checked only after the operand is popped, here and in the other typed pops, so a
    // mismatch does not put it back. Integers pass as numbers because both parsers fill `number`
    // for them as well.
    const Operand* top = pop();
    if (!top || !top->isNumber() || !finite(top->number))
        return std::nullopt;
    return top->number;
}

std::optional<long long> Operands::popInteger()
{
    const Operand* top = pop();
    if (!top || top->kind != Operand::Kind::integer)
        return std::nullopt;
    return top->integer;
}

std::optional<std::string> Operands::popName()
{
    Operand* top = pop();
    if (!top || top->kind != Operand::Kind::name)
        return std::nullopt;
    return give(top->text);
}

std::optional<std::string> Operands::popString()
{
    Operand* top = pop();
    if (!top || top->kind != Operand::Kind::string)
        return std::nullopt;
    return give(top->text);
}

std::optional<std::vector<Operand>> Operands::popArray()
{
    Operand* top = pop();
    if (!top || top->kind != Operand::Kind::array)
        return std::nullopt;
    return give(top->items);
}

std::optional<Operand> Operands::popOperand()
{
    Operand* top = pop();
    if (!top)
        return std::nullopt;
    return give(*top);
}

void OperatorTable::set(std::string_view op, OperatorCallback callback)
{
    // Setting an operator again replaces its earlier callback.
    m_callbacks[std::string(op)] = std::move(callback);
}

const OperatorCallback* OperatorTable::find(std::string_view op) const
{
    // The pointer returned leads into the table's own map, and recorded programs keep it. The
    // table must therefore outlive them and keep its entries.
    const auto it = m_callbacks.find(std::string(op));
    return it == m_callbacks.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------

ContentStream ContentStream::forPage(const Object& page)
{
    ContentStream stream;
    // Reads both entries from the page dictionary alone, relying on ContentFile having pushed
    // inherited attributes down to each page.
    stream.m_contents = page.key("Contents");
    stream.m_resources = page.key("Resources");
    return stream;
}

// `parent` is kept as a plain pointer, so the enclosing stream must outlive this one.
ContentStream::ContentStream(Object stream, Object resources, const ContentStream* parent)
    : m_contents(std::move(stream)), m_resources(std::move(resources)), m_parent(parent)
{
}

Object ContentStream::resource(std::string_view category, std::string_view name) const
{
    // Innermost resources win, and the fallback is per name, not per category: a form whose Font
    // dictionary has F1 but not F2 still finds F2 in its parent's. A name whose value is null
    // counts as not found.
    for (const ContentStream* s = this; s; s = s->m_parent) {
        Object found = s->m_resources.key(category).key(name);
        if (!found.isNull())
            return found;
    }
    return {};
}

// ---------------------------------------------------------------------------

namespace {

// Builds what the reader in ContentReader.cpp builds for the same token, so callbacks cannot tell
// which parser ran: names without a slash, integers with `number` filled in too, arrays kept for
// depths 0 to 31. Booleans, nulls, dictionaries and deeper arrays match no branch and leave `out`
// as it was created.
Operand operandOf(QPDFObjectHandle object, int depth)
{
    Operand out;
    if (object.isInteger()) {
        out.kind = Operand::Kind::integer;
        out.integer = object.getIntValue();
        out.number = static_cast<double>(out.integer);
    } else if (object.isReal()) {
        out.kind = Operand::Kind::real;
        out.number = object.getNumericValue();
    } else if (object.isName()) {
        out.kind = Operand::Kind::name;
        out.text = object.getName();
        if (!out.text.empty() && out.text.front() == '/')
            out.text.erase(0, 1);
    } else if (object.isString()) {
        out.kind = Operand::Kind::string;
        out.text = object.getStringValue();
    } else if (object.isArray() && depth < 32) {
        out.kind = Operand::Kind::array;
        const int n = object.getArrayNItems();
        out.items.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            out.items.push_back(operandOf(object.getArrayItem(i), depth + 1));
    }
    return out;
}

// Runs each operator as the stream is parsed.
class Callbacks final : public QPDFObjectHandle::ParserCallbacks {
public:
    Callbacks(const OperatorTable& table, ScanBudget& budget) : m_table(table), m_budget(budget) { }

    void handleObject(QPDFObjectHandle object) override
    {
        // terminateParsing does not return: it throws, and qpdf's parseContentStream catches that
        // and ends normally. Checking first also keeps the count from being lowered below 0.
        if (m_budget.operatorsLeft == 0)
            terminateParsing();
        if (object.isOperator()) {
            // Operators without a callback cost budget too, so a stream of unknown operators still
            // comes to an end.
            --m_budget.operatorsLeft;
            if (const OperatorCallback* callback = m_table.find(object.getOperatorValue())) {
                Operands operands(m_stack.data(), m_stack.size());
                (*callback)(operands);
            }
            // Operands belong to one operator only; leftovers must not reach the next.
            m_stack.clear();
            return;
        }
        // The image's data is no operand, so it stays off the stack.
        if (object.isInlineImage())
            return;
        // The oldest goes first, since operators take their operands from the end: of 4097 numbers
        // in a row the last 4096 remain.
        if (m_stack.size() >= kMaximumOperands)
            m_stack.erase(m_stack.begin());
        m_stack.push_back(operandOf(object, 0));
    }
    void handleEOF() override { }

private:
    const OperatorTable& m_table;
    ScanBudget& m_budget;
    std::vector<Operand> m_stack;
};

// Parses a stream into a program without running anything: at most
// `maxInstructions` operators (no scan could run more), and at most
// `maxOperands` operands kept, past which the program is given up.
class Recorder final : public QPDFObjectHandle::ParserCallbacks {
public:
    Recorder(const OperatorTable& table, Program& program, std::size_t maxInstructions, std::size_t maxOperands)
        : m_table(table), m_program(program), m_maxInstructions(maxInstructions), m_maxOperands(maxOperands)
    {
    }

    bool overflowed() const { return m_overflowed; }

    void handleObject(QPDFObjectHandle object) override
    {
        auto& operands = m_program.operands;
        if (object.isOperator()) {
            if (m_program.instructions.size() >= m_maxInstructions)
                terminateParsing();
            // Operands of all instructions share one list, and each instruction names its range by
            // index, which holds when the list reallocates. "1 0 0 rg 5 w" gives the list 1 0 0 5,
            // with rg at first 0, count 3, and w at first 3, count 1.
            m_program.instructions.push_back(
                {m_table.find(object.getOperatorValue()), m_pending, operands.size() - m_pending});
            m_pending = operands.size();
            return;
        }
        if (object.isInlineImage())
            return;
        // Drops the oldest operand still waiting, not the oldest in the list: those before
        // `m_pending` belong to recorded instructions, whose ranges would shift.
        if (operands.size() - m_pending >= kMaximumOperands)
            operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(m_pending));
        // Tested before adding, so the list never grows past `m_maxOperands`; `program` relies on
        // that when it subtracts the size from what is left.
        if (operands.size() >= m_maxOperands) {
            m_overflowed = true;
            terminateParsing();
        }
        operands.push_back(operandOf(object, 0));
    }
    void handleEOF() override
    {
        // Operands after the last operator run nothing.
        m_program.operands.resize(m_pending);
    }

private:
    const OperatorTable& m_table;
    Program& m_program;
    std::size_t m_maxInstructions;
    std::size_t m_maxOperands;
    std::size_t m_pending = 0;  // where the operands of the next operator start
    bool m_overflowed = false;
};

// Runs a stream of a document through the table with qpdf's parser.
void runWithQPDF(QPDFObjectHandle stream, const OperatorTable& table, ScanBudget& budget)
{
    Callbacks callbacks(table, budget);
    QPDFObjectHandle::parseContentStream(stream, &callbacks);
}

}  // namespace

void runDecoded(std::string_view data, const OperatorTable& table, ScanBudget& budget, StreamParser parser)
{
    try {
        // A stream the reader refuses has run nothing yet, so starting over with qpdf does not run
        // an operator twice.
        if (parser == StreamParser::own && reader::run(data, table, budget))
            return;
        QPDF scratch;
        scratch.setSuppressWarnings(true);
        // A stream object needs a document to belong to, so an empty one is set up before
        // newStream.
        scratch.emptyPDF();
        runWithQPDF(scratch.newStream(std::string(data)), table, budget);
    } catch (const std::exception&) {
        // Damaged content: what ran before the damage stays collected.
    }
}

struct Scanner::Impl {
    // A stream's decoded bytes, kept for the scanner's life so a form drawn
    // many times is decoded once.
    struct Decoded {
        std::string data;
        bool unreadable = false;  // by our own reader: qpdf parses it
        QPDFObjectHandle copy;    // the bytes as a stream of `scratch`, for qpdf
    };
    // Keyed by Object::identity. An entry without a value records a stream that could not be
    // decoded, so it is not tried again. Adding entries to an unordered_map does not move existing
    // ones, so pointers to a Decoded stay good while others are added.
    std::unordered_map<std::uintptr_t, std::optional<Decoded>> decoded;
    // Made only for a stream our reader does not read.
    std::unique_ptr<QPDF> scratch;
    // Forms and appearances parsed once; absent for one too large to keep,
    // which is parsed again at each scan.
    std::unordered_map<std::uintptr_t, std::shared_ptr<const Program>> programs;
    // Shared by all programs kept: 1,048,576 operands in total, not for each.
    std::size_t programOperandsLeft = 1u << 20;

    // The stream's decoded bytes; null when it cannot be read.
    Decoded* decode(const Object& contents, ScanBudget& budget);
    // The bytes as a stream qpdf parses; uninitialised when it cannot be made.
    QPDFObjectHandle qpdfCopy(Decoded& decoded);
    // The program of a decoded stream, parsed on its first scan; null when
    // it is too large to keep.
    std::shared_ptr<const Program> program(std::uintptr_t id, Decoded& decoded, const OperatorTable& table,
                                           const ScanBudget& budget);
};

Scanner::Impl::Decoded* Scanner::Impl::decode(const Object& contents, ScanBudget& budget)
{
    const std::uintptr_t id = contents.identity();
    if (auto it = decoded.find(id); it != decoded.end())
        return it->second ? &*it->second : nullptr;
    std::string data;
    // The tighter of the limit for one stream and what remains for all of them. For an array the
    // cap covers the joined streams together, not each.
    const std::size_t cap = std::min(budget.streamBytes, budget.bytesLeft);
    bool any = false;
    QPDFObjectHandle handle = contents.impl()->handle;
    try {
        if (handle.isArray()) {
            for (int i = 0; i < handle.getArrayNItems(); ++i) {
                // One stream that decodes is enough. A failed one is passed over, though bytes it
                // gave before failing stay in `data`.
                if (appendDecoded(handle.getArrayItem(i), data, cap))
                    any = true;
                // Adding the separator only below the cap keeps `data` within it, as
                // CappedBuffer's subtraction requires.
                if (data.size() < cap)
                    data.push_back('\n');  // streams of an array break tokens between them
            }
        } else {
            any = appendDecoded(handle, data, cap);
        }
    } catch (const std::exception&) {
        any = false;
    }
    // Creates the entry before the outcome is looked at, so a failure is remembered as an empty
    // one.
    auto& entry = decoded[id];
    if (!any)
        return nullptr;
    // Charged only on the first decode; later scans of the same stream find the entry above and
    // cost no bytes.
    budget.bytesLeft -= std::min(budget.bytesLeft, data.size());
    entry.emplace();
    entry->data = std::move(data);
    return &*entry;
}

QPDFObjectHandle Scanner::Impl::qpdfCopy(Decoded& d)
{
    // Made once per stream and then reused. After a failure the copy stays uninitialised, so a
    // later call tries again.
    if (d.copy.isInitialized())
        return d.copy;
    try {
        if (!scratch) {
            scratch = std::make_unique<QPDF>();
            scratch->setSuppressWarnings(true);
            scratch->emptyPDF();
        }
        d.copy = scratch->newStream(d.data);
    } catch (const std::exception&) {
        return {};
    }
    return d.copy;
}

std::shared_ptr<const Program> Scanner::Impl::program(std::uintptr_t id, Decoded& d, const OperatorTable& table,
                                                      const ScanBudget& budget)
{
    // A null program found here means the stream was too large to keep; it is passed on as such
    // without parsing again.
    if (auto it = programs.find(id); it != programs.end())
        return it->second;
    // Cutting the program off at the operators left now loses nothing as long as the budget is
    // only ever spent: no later scan could get further.
    const auto maxInstructions = static_cast<std::size_t>(budget.operatorsLeft);
    auto made = std::make_shared<Program>();
    bool overflowed = false;
    switch (reader::record(d.data, table, *made, maxInstructions, programOperandsLeft)) {
    case reader::Recording::complete:
        break;
    case reader::Recording::overflowed:
        overflowed = true;
        break;
    case reader::Recording::unreadable: {
        // Remembered for `scan`, which then goes straight to qpdf if this program turns out too
        // large to keep.
        d.unreadable = true;
        // Starts afresh, since the reader may have recorded operators before it met the token it
        // does not read.
        made = std::make_shared<Program>();
        Recorder recorder(table, *made, maxInstructions, programOperandsLeft);
        try {
            if (const QPDFObjectHandle copy = qpdfCopy(d); copy.isInitialized())
                QPDFObjectHandle::parseContentStream(copy, &recorder);
        } catch (const std::exception&) {
            // Damaged content: the operators before the damage are the program.
        }
        // Read after the parse, because an overflow ends it through terminateParsing and not
        // through an exception that reaches this function.
        overflowed = recorder.overflowed();
        break;
    }
    }
    if (overflowed) {
        programs.emplace(id, nullptr);
        return nullptr;
    }
    // Cannot wrap: both parsers stop before holding more operands than were left.
    programOperandsLeft -= made->operands.size();
    made->operands.shrink_to_fit();
    made->instructions.shrink_to_fit();
    programs.emplace(id, made);
    return made;
}

Scanner::Scanner(const OperatorTable& table, ScanBudget& budget)
    : m_table(table), m_budget(budget), m_impl(std::make_unique<Impl>())
{
}

// Defined here, where Impl is complete, as destroying the unique_ptr to it requires.
Scanner::~Scanner() = default;

bool Scanner::scan(const ContentStream& stream)
{
    if (m_budget.exhausted() || stream.contents().isNull())
        return false;
    // Spent even if the decode then fails, so streams that cannot be read use up scans as well.
    --m_budget.scansLeft;
    Impl::Decoded* decoded = m_impl->decode(stream.contents(), m_budget);
    if (!decoded)
        return false;
    // A page's own contents run once, as they are parsed; what a page draws
    // from inside is kept parsed, as it may be drawn again.
    std::shared_ptr<const Program> program;
    if (stream.isNested())
        program = m_impl->program(stream.contents().identity(), *decoded, m_table, m_budget);
    if (!program) {
        try {
            // Reached for a page's own contents and for programs too large to keep. The latter may
            // have overflowed before their end was read, so the reader checks the whole stream
            // itself before running any of it.
            if (!decoded->unreadable && reader::run(decoded->data, m_table, m_budget))
                return true;
            // Spares a later scan of this stream the reader's check, which would fail again.
            decoded->unreadable = true;
            const QPDFObjectHandle copy = m_impl->qpdfCopy(*decoded);
            if (!copy.isInitialized())
                return false;
            runWithQPDF(copy, m_table, m_budget);
        } catch (const std::exception&) {
            // Damaged content: what ran before the damage stays collected.
        }
        return true;
    }
    try {
        for (const Instruction& instruction : program->instructions) {
            // Checked at each step, because a callback may itself have spent operators from the
            // same budget. Counting every instruction, with or without a callback, makes a kept
            // program cost as much as parsing the stream again.
            if (m_budget.operatorsLeft == 0)
                break;
            --m_budget.operatorsLeft;
            if (instruction.callback) {
                // The program is const here, so the operands are handed over as const, and the
                // same program can serve the next scan.
                Operands operands(program->operands.data() + instruction.first, instruction.count);
                (*instruction.callback)(operands);
            }
        }
    } catch (const std::exception&) {
        // As for damaged content: what ran before stays collected.
    }
    return true;
}

}  // namespace quillo::pdfcontent
