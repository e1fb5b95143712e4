#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reading a PDF's objects and running its content streams operator by
// operator, without drawing. Everything read from the file is untrusted:
// probes answer "absent" for a missing key or an object of another type, and
// scans run under a budget.
class QPDF;

namespace quillo::pdfcontent {

struct FileState;

// One object of an open file (or a direct object inside one). Copies are
// cheap handles onto the same object; they keep the file open.
class Object {
public:
    Object() = default;
    // A direct object from its PDF source ("<< /W [1 2] >>"); null when the
    // text is not one object. No file stands behind it: no references, no streams.
    static Object parse(std::string_view source);

    bool isNull() const;
    bool isDictionary() const;  // streams answer false; use dictionary()
    bool isArray() const;
    bool isStream() const;

    std::optional<std::string> name() const;      // without the slash
    std::optional<double> number() const;         // integers and reals; finite only
    std::optional<long long> integer() const;     // integers only
    std::optional<std::string> string() const;    // the bytes of a string

    // A dictionary's (or a stream dictionary's) value for a key given
    // without the slash; null when missing.
    Object key(std::string_view name) const;
    bool hasKey(std::string_view name) const;
    std::size_t keyCount() const;
    // The first value of a dictionary; null when it has none.
    Object firstValue() const;
    // A stream's dictionary; null for anything else.
    Object dictionary() const;

    std::size_t size() const;  // array length, 0 for anything else
    Object at(std::size_t index) const;

    // A stream's data with every filter decoded; absent when it cannot be
    // decoded or would exceed maxBytes.
    std::optional<std::string> streamData(std::size_t maxBytes) const;

    // Equal for two handles on the same object, stable while the file is open.
    std::uintptr_t identity() const;

    struct Impl;
    explicit Object(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) { }
    const Impl* impl() const { return m_impl.get(); }

private:
    std::shared_ptr<const Impl> m_impl;
};

// A PDF file opened for reading its objects. Warnings of the parser stay
// quiet; a damaged file is read as far as its repairs allow.
class ContentFile {
public:
    // Absent when the file cannot be read as a PDF (a password other than the
    // empty one included).
    static std::unique_ptr<ContentFile> open(const std::filesystem::path& file);
    // The objects of a file that a document has open, read through the
    // document's own parser instead of a second one (see
    // pdfdoc::Document::contentFile); `owner` keeps that parser alive as long
    // as this file or an object read from it. For the thread reading the
    // document.
    static std::unique_ptr<ContentFile> sharing(std::shared_ptr<void> owner, QPDF& qpdf);
    ~ContentFile();

    int pageCount() const;
    // The page dictionary (its inherited entries pushed onto it); null when
    // there is no such page.
    Object page(int index) const;
    Object catalog() const;

private:
    ContentFile() = default;
    std::shared_ptr<FileState> m_state;
};

// An operand of a content-stream operator.
struct Operand {
    enum class Kind { integer, real, name, string, array, other };
    Kind kind = Kind::other;
    double number = 0;         // integer and real
    long long integer = 0;     // integer, exactly
    std::string text;          // name (without the slash) or string bytes
    std::vector<Operand> items;  // array

    bool isNumber() const { return kind == Kind::integer || kind == Kind::real; }
};

// The operands of one operator, popped last first. A pop takes the top
// operand whatever it is and answers absent when it is not of the kind asked
// for (numbers also when they are not finite). Operands of a stream parsed
// once to run again are read, not taken: they stay for the next run.
class Operands {
public:
    // Operands that pops may take.
    Operands(Operand* first, std::size_t count) : m_first(first), m_count(count), m_take(true) { }
    // Operands that pops copy and leave as they are.
    Operands(const Operand* first, std::size_t count) : m_first(const_cast<Operand*>(first)), m_count(count) { }

    bool empty() const { return m_count == 0; }
    bool topIsNumber() const { return m_count > 0 && m_first[m_count - 1].isNumber(); }

    std::optional<double> popNumber();
    std::optional<long long> popInteger();
    std::optional<std::string> popName();
    std::optional<std::string> popString();
    std::optional<std::vector<Operand>> popArray();
    // The top operand whatever its kind.
    std::optional<Operand> popOperand();

private:
    // The top operand, taken off; null when none is left.
    Operand* pop() { return m_count > 0 ? &m_first[--m_count] : nullptr; }
    // A value of a popped operand: moved out when the operands may be taken.
    template <typename T>
    T give(T& value) const
    {
        return m_take ? std::move(value) : value;
    }

    Operand* m_first;  // written to only when m_take
    std::size_t m_count;
    bool m_take = false;
};

using OperatorCallback = std::function<void(Operands&)>;

// One callback per operator name; operators without one are passed over.
class OperatorTable {
public:
    void set(std::string_view op, OperatorCallback callback);
    const OperatorCallback* find(std::string_view op) const;

private:
    std::unordered_map<std::string, OperatorCallback> m_callbacks;
};

// A content stream to scan: the page's contents or a form's or an
// appearance's stream, with the resources it names things by. Names not in
// its own resources are looked up in its parent's, up to the page.
class ContentStream {
public:
    static ContentStream forPage(const Object& page);
    ContentStream(Object stream, Object resources, const ContentStream* parent);

    // The named resource of a category ("Font", "XObject", ...); null when
    // neither this stream nor a parent has it.
    Object resource(std::string_view category, std::string_view name) const;
    const Object& contents() const { return m_contents; }
    // Whether it is drawn from inside another stream (a form or an appearance).
    bool isNested() const { return m_parent != nullptr; }

private:
    ContentStream() = default;
    Object m_contents;  // a stream, or an array of streams for a page
    Object m_resources;
    const ContentStream* m_parent = nullptr;
};

// What one page's scans may spend, shared by the page's stream and every
// form and appearance scanned inside it. Past any cap scanning stops and the
// page keeps what was collected so far.
struct ScanBudget {
    std::uint64_t operators = 2'000'000;       // operators run, over all scans
    std::uint32_t scans = 10'000;              // streams scanned, nested ones included
    std::size_t streamBytes = 64u << 20;       // decoded bytes of one stream
    std::size_t totalBytes = 256u << 20;       // decoded bytes over all streams

    bool exhausted() const { return operatorsLeft == 0 || scansLeft == 0; }

    std::uint64_t operatorsLeft = operators;
    std::uint32_t scansLeft = scans;
    std::size_t bytesLeft = totalBytes;
};

// Which parser reads the operators of decoded stream bytes: the scanner's
// own reader, leaving a stream it does not read to qpdf, or qpdf alone. The
// two give the same operators and operands for every stream.
enum class StreamParser { own, qpdf };

// Runs decoded content-stream bytes through the table as a scan of a page's
// contents does, spending the budget's operators.
void runDecoded(std::string_view data, const OperatorTable& table, ScanBudget& budget,
                StreamParser parser = StreamParser::own);

// Runs content streams through an operator table. One scanner serves one
// page: it decodes each stream once, and parses each form's and appearance's
// stream once into its operators, which every later scan of it runs again.
class Scanner {
public:
    Scanner(const OperatorTable& table, ScanBudget& budget);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Scans the stream to its end (or until the budget runs out); calls may
    // nest from inside a callback. False when nothing could be read.
    bool scan(const ContentStream& stream);

    const ScanBudget& budget() const { return m_budget; }

private:
    struct Impl;
    const OperatorTable& m_table;
    ScanBudget& m_budget;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::pdfcontent
