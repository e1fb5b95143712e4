/*
 * Reads a PDF's bytes into an index of objects and pages and answers questions about them, mostly
 * with views into those bytes. However a source is built, load() runs readTrailer(),
 * indexObjects() and collectPages() in that order, as the page walk looks objects up in the
 * finished, sorted index. Objects are found by scanning the file's tokens, not by following table
 * offsets. The static helpers, with readValue() at the bottom and value() and keys() above it,
 * need no source and work on the text they are given. Layouts that cannot be handled end in an
 * exception during construction.
 */
#include "quillo/pdf/objects/PDFSource.h"

#include "platform/foundation/Hex.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFLexer.h"
#include "quillo/pdf/objects/TextCoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace quillo::pdf {

namespace {

using lexer::Token;
using lexer::TokenKind;

[[noreturn]] void unsupported()
{
    throw PDFFormWriter::Failure::unsupportedLayout();
}

bool nameMatches(std::string_view written, std::string_view key)
{
    // The plain comparison spares the decoding's new string. With escapes, "Prod#75cer" decodes to
    // "Producer" and matches; key itself is taken as already decoded.
    if (written.find('#') == std::string_view::npos)
        return written == key;
    return PDFSource::decodeName(written) == key;
}

// The bytes a literal string token stands for, escapes resolved.
std::string literalBytes(std::string_view inner)
{
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= inner.size())
            break;
        const char e = inner[i];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        // A backslash before a line break joins the lines and adds no byte; CR LF counts as one
        // break, so the LF is skipped too.
        case '\r':
            if (i + 1 < inner.size() && inner[i + 1] == '\n')
                ++i;
            break;
        case '\n':
            break;
        default:
            if (e >= '0' && e <= '7') {
                int value = 0;
                std::size_t digits = 0;
                // One to three octal digits are taken: "\1012" gives byte 65 from 101 and then a
                // plain 2. The loop stops one past the last digit, and the --i makes up for the
                // outer loop's ++i.
                while (digits < 3 && i < inner.size() && inner[i] >= '0' && inner[i] <= '7') {
                    value = value * 8 + (inner[i] - '0');
                    ++i, ++digits;
                }
                --i;
                out.push_back(static_cast<char>(value & 0xFF));
            } else {
                out.push_back(e);  // covers ( ) and backslash as well
            }
        }
    }
    return out;
}

// Pairs up hex digits and passes over other characters, so "48 6 9" gives the bytes 0x48 and 0x69.
// high is -1 while no first digit is waiting for its partner.
std::string hexBytes(std::string_view inner)
{
    std::string out;
    int high = -1;
    for (const char c : inner) {
        const int v = foundation::hexDigitValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        out.push_back(static_cast<char>(high));
    return out;
}

// Whether "endstream" stands at `pos`, followed by a token boundary. The byte
// before it is not examined: the data's last byte may touch the keyword.
bool endstreamAt(std::string_view d, std::size_t pos)
{
    constexpr std::string_view kEndstream = "endstream";
    // Clamping pos keeps the subtraction from wrapping, and the length test comes first because
    // compare() throws when pos lies beyond the end.
    if (d.size() - std::min(pos, d.size()) < kEndstream.size() || d.compare(pos, kEndstream.size(), kEndstream) != 0)
        return false;
    const std::size_t after = pos + kEndstream.size();
    return after == d.size() || lexer::isBoundary(d[after]);
}

// From just after a "stream" keyword: where scanning resumes, past the data.
// A direct /Length is trusted only when "endstream" stands right after the
// data it measures; otherwise the data ends at the next "endstream".
std::size_t skipStreamData(std::string_view d, std::size_t pos, std::string_view body)
{
    const std::size_t size = d.size();
    if (pos < size && d[pos] == '\r')
        ++pos;
    if (pos < size && d[pos] == '\n')
        ++pos;
    if (const auto length = PDFSource::value("Length", body)) {
        // For /Length 5 the keyword is looked for 5 bytes on, past white space. Comparing with
        // size - pos, rather than adding first, avoids overflow for a huge length. A length given
        // as a reference is no integer here, so the search below decides.
        if (const auto n = length->value.asInteger(); n && *n >= 0 && static_cast<std::uint64_t>(*n) <= size - pos) {
            const std::size_t end = lexer::skipWhite(d, pos + static_cast<std::size_t>(*n));
            if (endstreamAt(d, end))
                return end + 9;
        }
    }
    for (std::size_t at = d.find("endstream", pos); at != std::string_view::npos; at = d.find("endstream", at + 1)) {
        if (endstreamAt(d, at))
            return at + 9;
    }
    // No end marker at all: skip to the object's end so that the data is
    // never read as objects.
    const std::size_t endobj = lexer::findKeyword(d, pos, "endobj");
    return endobj == std::string_view::npos ? size : endobj;
}

}  // namespace

std::optional<ObjectRef> PDFSource::Value::asReference() const
{
    if (kind != Kind::reference)
        return std::nullopt;
    return reference;
}

std::optional<std::int64_t> PDFSource::Value::asInteger() const
{
    if (kind != Kind::other)
        return std::nullopt;
    return lexer::signedInteger(text);
}

bool PDFSource::Value::isName(std::string_view name) const
{
    return kind == Kind::name && nameMatches(text, name);
}

// Files up to this size are read rather than mapped: mapping and unmapping
// a small file costs more than copying it, most of all in a process with
// many threads, where every unmapping stops them all to flush their view.
constexpr off_t kLargestReadFile = 1 << 20;

// Holds the bytes, either in the string or as a mapping. Copying is off because two owners would
// unmap the same memory twice; the bytes are shared through a shared_ptr instead, and views into
// them stay valid as long as one owner is left.
struct PDFSource::Storage {
    std::string owned;
    void* mapping = nullptr;
    std::size_t length = 0;

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage()
    {
        if (mapping)
            ::munmap(mapping, length);
    }

    std::string_view bytes() const
    {
        return mapping ? std::string_view(static_cast<const char*>(mapping), length) : std::string_view(owned);
    }
};

PDFSource::PDFSource(std::string bytes)
{
    auto storage = std::make_shared<Storage>();
    // The string must be in place before bytes() is called, as the view points into it; moving it
    // later could leave that view dangling.
    storage->owned = std::move(bytes);
    m_storage = std::move(storage);
    m_bytes = m_storage->bytes();
    load();
}

PDFSource::PDFSource(std::shared_ptr<const Storage> storage)
    : m_storage(std::move(storage))
    , m_bytes(m_storage->bytes())
{
    load();
}

PDFSource PDFSource::open(const std::filesystem::path& file)
{
    auto fail = [&](int error) {
        throw std::filesystem::filesystem_error("cannot read the PDF", file, std::error_code(error, std::generic_category()));
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno ? errno : EINVAL;
        ::close(fd);
        fail(error);
    }
    auto storage = std::make_shared<Storage>();
    if (info.st_size > 0 && info.st_size <= kLargestReadFile) {
        storage->owned.resize(static_cast<std::size_t>(info.st_size));
        // pread() may deliver fewer bytes than asked for, hence the loop. Zero before the expected
        // size means the file became shorter meanwhile, and is reported as EIO.
        for (std::size_t done = 0; done < storage->owned.size();) {
            const ssize_t n = ::pread(fd, storage->owned.data() + done, storage->owned.size() - done, off_t(done));
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                ::close(fd);
                fail(error);
            }
            done += std::size_t(n);
        }
    } else if (info.st_size > 0) {
        void* mapping = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            // Saved first, because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        storage->mapping = mapping;
        storage->length = static_cast<std::size_t>(info.st_size);
    }
    ::close(fd);  // the mapping stays valid without the descriptor
    // An empty file gets here with empty storage, kept away from mmap(), which rejects a length of
    // zero; loading then refuses it for want of a "startxref".
    return PDFSource(std::shared_ptr<const Storage>(std::move(storage)));
}

void PDFSource::load()
{
    readTrailer();
    indexObjects();
    const std::int64_t highestIndexed = m_objects.empty() ? 0 : m_objects.back().number;
    // Takes the larger of what was found and what the trailer claims: objects up to 9 with /Size
    // 12 give 11. An unusable /Size is stored as 0 and gives -1, which loses to the index.
    m_highestObjectNumber = std::max(highestIndexed, m_trailer.size - 1);

    const auto catalog = body(m_trailer.root);
    if (!catalog)
        unsupported();
    const auto pages = value("Pages", *catalog);
    if (!pages || !pages->value.asReference())
        unsupported();
    collectPages(pages->value.reference);
    if (m_pages.empty())
        unsupported();
}

void PDFSource::readTrailer()
{
    const std::string_view d = m_bytes;
    std::size_t mark = std::string_view::npos;
    // Searches backwards for the last "startxref" that keywordAt() accepts. The test of at against
    // 0 is needed: at - 1 would wrap to npos there and start the search again from the file's end,
    // over and over.
    for (std::size_t at = d.rfind("startxref"); at != std::string_view::npos; at = at ? d.rfind("startxref", at - 1) : std::string_view::npos) {
        if (lexer::keywordAt(d, at, "startxref")) {
            mark = at;
            break;
        }
    }
    if (mark == std::string_view::npos)
        unsupported();
    const Token offsetToken = lexer::next(d, mark + 9);
    const auto offset = offsetToken.kind == TokenKind::regular ? lexer::unsignedInteger(lexer::textOf(d, offsetToken)) : std::nullopt;
    if (!offset || static_cast<std::uint64_t>(*offset) >= d.size())
        unsupported();

    // The last update must end in a classic table; a cross-reference stream
    // there means objects may live in object streams.
    const std::size_t table = lexer::skipWhite(d, static_cast<std::size_t>(*offset));
    if (!lexer::keywordAt(d, table, "xref"))
        unsupported();
    std::size_t pos = table + 4;
    Token t;
    // The entries are only checked for shape, not stored, because indexObjects() finds the objects
    // itself. Anything but an integer, "n" or "f" before "trailer" makes the file unsupported.
    while (true) {
        t = lexer::next(d, pos);
        if (t.kind != TokenKind::regular)
            unsupported();
        const std::string_view word = lexer::textOf(d, t);
        if (word == "trailer")
            break;
        if (!lexer::unsignedInteger(word) && word != "n" && word != "f")
            unsupported();
        pos = t.end;
    }
    const auto [dictionary, end] = readValue(d, t.end);
    if (dictionary.kind != Value::Kind::dictionary)
        unsupported();
    const std::string_view text = dictionary.text;

    if (value("XRefStm", text))
        unsupported();  // a hybrid file: part of it is only in a cross-reference stream
    const auto root = value("Root", text);
    if (!root || !root->value.asReference())
        unsupported();
    m_trailer.root = root->value.reference;
    if (const auto info = value("Info", text))
        m_trailer.info = info->value.asReference();
    if (const auto id = value("ID", text); id && id->value.kind == Value::Kind::array) {
        std::string joined;
        const std::string_view inner = id->value.text;
        for (Token token = lexer::next(inner, 0); token.kind != TokenKind::end; token = lexer::next(inner, token.end))
            joined += (joined.empty() ? "" : " ") + std::string(lexer::textOf(inner, token));
        m_trailer.identifier = joined;
    }
    if (const auto size = value("Size", text)) {
        const auto n = size->value.asInteger();
        // /Size is one above the highest object number, hence the + 1 in the limit. Larger claims
        // are refused, while zero, negative or unreadable ones are stored as 0.
        if (n && *n > kMaxObjectNumber + 1)
            unsupported();
        m_trailer.size = n && *n > 0 ? *n : 0;
    }
    // Encryption is recorded here, not refused, so whoever uses the source has to look at the
    // flag. An explicit null counts as no encryption.
    if (const auto encrypt = value("Encrypt", text))
        m_trailer.encrypted = encrypt->value.kind != Value::Kind::none && encrypt->value.text != "null";
    m_trailer.previousStartXref = *offset;
}

void PDFSource::indexObjects()
{
    const std::string_view d = m_bytes;
    // The object whose "obj" has been read but whose end has not; begin lies just past that
    // keyword.
    struct Open {
        std::int64_t number;
        std::int64_t generation;
        std::size_t begin;
    };
    std::optional<Open> open;
    auto close = [&](std::size_t end) {
        m_objects.push_back({ open->number, open->generation, open->begin, std::max(open->begin, end) });
        open.reset();
    };

    Token previous2;
    Token previous1;
    std::size_t pos = 0;
    while (true) {
        const Token t = lexer::next(d, pos);
        if (t.kind == TokenKind::end)
            break;
        if (t.kind == TokenKind::regular) {
            const std::string_view word = lexer::textOf(d, t);
            if (word == "obj") {
                // The two tokens before "obj" are the number and generation: in "12 0 obj"
                // previous2 is 12 and previous1 is 0. If they are not integers in range, the word
                // is passed over as ordinary content.
                const auto number = previous2.kind == TokenKind::regular ? lexer::unsignedInteger(lexer::textOf(d, previous2)) : std::nullopt;
                const auto generation = previous1.kind == TokenKind::regular ? lexer::unsignedInteger(lexer::textOf(d, previous1)) : std::nullopt;
                if (number && generation && *number <= kMaxObjectNumber && *generation <= kMaxGeneration) {
                    if (open)
                        close(previous2.begin);  // the previous object lacks its "endobj"
                    open = Open { *number, *generation, t.end };
                }
            } else if (word == "endobj") {
                if (open)
                    close(t.begin);
            } else if (word == "stream") {
                // The body stops before "stream", so a stream object is indexed by its dictionary
                // alone. It is taken before close() empties open, because skipStreamData() needs
                // its /Length. The "endobj" after the data then finds nothing open.
                const std::string_view body = open ? d.substr(open->begin, t.begin - open->begin) : std::string_view();
                if (open)
                    close(t.begin);
                pos = skipStreamData(d, t.end, body);
                previous2 = previous1 = Token();
                continue;
            }
        }
        previous2 = previous1;
        previous1 = t;
        pos = t.end;
    }
    if (open)
        close(d.size());

    // Stable, so that among equal numbers the file order stays and the latest
    // definition can be kept.
    std::stable_sort(m_objects.begin(), m_objects.end(), [](const Object& a, const Object& b) { return a.number < b.number; });
    std::vector<Object> latest;
    latest.reserve(m_objects.size());
    for (const Object& object : m_objects) {
        // If object 5 is defined at two places in the file, the later body replaces the earlier,
        // as an incremental update intends. Afterwards each number occurs once, in ascending
        // order, which find() relies on.
        if (!latest.empty() && latest.back().number == object.number)
            latest.back() = object;
        else
            latest.push_back(object);
    }
    m_objects = std::move(latest);
}

void PDFSource::collectPages(const ObjectRef& root)
{
    // An explicit stack keeps the walk in document order without recursion.
    std::vector<ObjectRef> stack { root };
    std::unordered_set<std::int64_t> visited;
    while (!stack.empty() && m_pages.size() < kMaxPages) {
        const ObjectRef ref = stack.back();
        stack.pop_back();
        if (!visited.insert(ref.number).second)
            unsupported();  // a node reached twice: the tree loops or shares a node
        const auto node = body(ref);
        if (!node)
            continue;
        if (const auto type = value("Type", *node); type && type->value.isName("Page")) {
            m_pages.push_back(ref.number);
            continue;
        }
        if (const auto kids = value("Kids", *node); kids && kids->value.kind == Value::Kind::array) {
            const auto children = references(kids->value.text);
            // Pushed in reverse so that the first kid is on top: for kids 3, 7, 9 the stack gives
            // up 3, and then the pages under it, before 7.
            stack.insert(stack.end(), children.rbegin(), children.rend());
            continue;
        }
        // Neither a stated page nor a node with kids: a /Contents entry is enough to count it as a
        // page.
        if (value("Contents", *node))
            m_pages.push_back(ref.number);
    }
}

const PDFSource::Object* PDFSource::find(std::int64_t number) const
{
    const auto it = std::lower_bound(m_objects.begin(), m_objects.end(), number,
        [](const Object& object, std::int64_t n) { return object.number < n; });
    if (it == m_objects.end() || it->number != number)
        return nullptr;
    return &*it;
}

std::optional<std::string_view> PDFSource::body(std::int64_t number) const
{
    const Object* object = find(number);
    if (!object)
        return std::nullopt;
    return std::string_view(m_bytes).substr(object->begin, object->end - object->begin);
}

std::optional<std::string_view> PDFSource::body(const ObjectRef& ref) const
{
    const Object* object = find(ref.number);
    // A reference with another generation does not mean this object, so it gets nothing;
    // body(number) takes whatever generation the index holds.
    if (!object || object->generation != ref.generation)
        return std::nullopt;
    return body(ref.number);
}

std::optional<std::int64_t> PDFSource::generation(std::int64_t number) const
{
    const Object* object = find(number);
    if (!object)
        return std::nullopt;
    return object->generation;
}

std::vector<PDFSource::Widget> PDFSource::widgets() const
{
    std::vector<Widget> out;
    // Goes through the index, not the pages, so widgets come in object-number order and one that
    // no page lists is included too.
    for (const Object& object : m_objects) {
        const std::string_view b = std::string_view(m_bytes).substr(object.begin, object.end - object.begin);
        const auto subtype = value("Subtype", b);
        if (!subtype || !subtype->value.isName("Widget"))
            continue;
        Widget widget;
        widget.number = object.number;
        widget.body = b;
        if (const auto t = value("T", b); t && t->value.kind == Value::Kind::other)
            widget.name = text(t->value.text);
        if (const auto parent = value("Parent", b))
            widget.parent = parent->value.asReference();
        // A widget without a name of its own takes its parent's /T. Only one level is climbed, and
        // names are not joined.
        if (widget.parent && widget.name.empty()) {
            if (const auto parentBody = body(*widget.parent)) {
                if (const auto t = value("T", *parentBody); t && t->value.kind == Value::Kind::other)
                    widget.name = text(t->value.text);
            }
        }
        if (const auto ap = value("AP", b); ap && ap->value.kind == Value::Kind::dictionary) {
            if (const auto normal = value("N", ap->value.text); normal && normal->value.kind == Value::Kind::dictionary) {
                // The on state is the first key of the normal appearances other than "Off": keys
                // Off and Yes give "Yes". Appearances given through a reference are not followed,
                // so they set no on state.
                for (const std::string_view key : keys(normal->value.text)) {
                    if (std::string state = decodeName(key); state != "Off") {
                        widget.onState = std::move(state);
                        break;
                    }
                }
            }
        }
        out.push_back(std::move(widget));
    }
    return out;
}

std::pair<PDFSource::Value, std::size_t> PDFSource::readValue(std::string_view text, std::size_t pos)
{
    const Token t = lexer::next(text, pos);
    Value v;
    switch (t.kind) {
    // There is no value to read. The position returned is that of the closing token, not past it,
    // so the caller still sees the end of its own container.
    case TokenKind::end:
    case TokenKind::dictClose:
    case TokenKind::arrayClose:
        return { v, t.begin };
    case TokenKind::dictOpen:
    case TokenKind::arrayOpen: {
        const bool dictionary = t.kind == TokenKind::dictOpen;
        const TokenKind opening = t.kind;
        const TokenKind closing = dictionary ? TokenKind::dictClose : TokenKind::arrayClose;
        std::size_t depth = 1;
        Token u = lexer::next(text, t.end);
        // Only brackets of the container's own kind are counted: in "<< /A [ << /B 1 >> ] >>"
        // depth goes 1, 2, 1, 0, and the array's brackets are ignored. Strings are single tokens,
        // so brackets inside them do not count.
        for (; u.kind != TokenKind::end; u = lexer::next(text, u.end)) {
            if (u.kind == opening)
                ++depth;
            else if (u.kind == closing && --depth == 0)
                break;
        }
        const std::size_t end = u.kind == TokenKind::end ? text.size() : u.end;
        v.kind = dictionary ? Value::Kind::dictionary : Value::Kind::array;
        // A dictionary's text keeps its << and >>, because walkEntries() looks for the opening
        // mark; an array's text is the inside only.
        v.text = dictionary ? text.substr(t.begin, end - t.begin) : text.substr(t.end, u.begin - t.end);
        return { v, end };
    }
    case TokenKind::name:
        v.kind = Value::Kind::name;
        v.text = text.substr(t.begin + 1, t.end - t.begin - 1);
        return { v, t.end };
    case TokenKind::regular: {
        const std::string_view first = lexer::textOf(text, t);
        // An integer may be the start of a reference, which takes two more tokens to tell. "3 0 R"
        // is read whole, while in "612 792 ]" only 612 is taken and reading goes on at 792.
        if (const auto number = lexer::unsignedInteger(first)) {
            const Token second = lexer::next(text, t.end);
            const auto generation = second.kind == TokenKind::regular ? lexer::unsignedInteger(lexer::textOf(text, second)) : std::nullopt;
            if (generation) {
                const Token third = lexer::next(text, second.end);
                if (third.kind == TokenKind::regular && lexer::textOf(text, third) == "R") {
                    v.kind = Value::Kind::reference;
                    v.reference = { *number, *generation };
                    return { v, third.end };
                }
            }
        }
        v.kind = Value::Kind::other;
        v.text = first;
        return { v, t.end };
    }
    case TokenKind::literal:
    case TokenKind::hex:
    case TokenKind::other:
        v.kind = Value::Kind::other;
        v.text = lexer::textOf(text, t);
        return { v, t.end };
    }
    return { v, t.end };
}

namespace {

// Walks the top-level entries of the first dictionary in `text`, calling
// `visit(keyToken, valueBegin, value, valueEnd)` until it returns true.
template <typename Visit>
void walkEntries(std::string_view text, Visit visit)
{
    Token t = lexer::next(text, 0);
    // Skips whatever stands before the dictionary, so an object's whole body can be passed as well
    // as a dictionary's own text.
    while (t.kind != TokenKind::end && t.kind != TokenKind::dictOpen)
        t = lexer::next(text, t.end);
    if (t.kind == TokenKind::end)
        return;
    std::size_t pos = t.end;
    while (true) {
        const Token key = lexer::next(text, pos);
        if (key.kind == TokenKind::end || key.kind == TokenKind::dictClose)
            return;
        if (key.kind != TokenKind::name) {
            // Not a key: jump over it whole (a stray array or dictionary included).
            const auto skipped = PDFSource::readValue(text, key.begin);
            // A stray closing bracket reads as no value and returns its own start; without max()
            // the walk would stand still on it.
            pos = std::max(skipped.second, key.end);
            continue;
        }
        const std::size_t valueBegin = lexer::skipWhiteAndComments(text, key.end);
        const auto [value, valueEnd] = PDFSource::readValue(text, valueBegin);
        if (visit(key, valueBegin, value, value.kind == PDFSource::Value::Kind::none ? valueBegin : valueEnd))
            return;
        pos = std::max(valueEnd, key.end);
    }
}

}  // namespace

std::optional<PDFSource::Entry> PDFSource::value(std::string_view key, std::string_view text)
{
    std::optional<Entry> found;
    // Stops at the first match, so of two equal keys the first counts. Nested dictionaries are not
    // searched, since walkEntries() jumps over each value whole. The offsets are relative to the
    // text passed in, so they fit only that text.
    walkEntries(text, [&](const Token& k, std::size_t begin, const Value& v, std::size_t end) {
        if (!nameMatches(text.substr(k.begin + 1, k.end - k.begin - 1), key))
            return false;
        found = Entry { k.begin, begin, end, v };
        return true;
    });
    return found;
}

std::vector<std::string_view> PDFSource::keys(std::string_view text)
{
    std::vector<std::string_view> out;
    walkEntries(text, [&](const Token& k, std::size_t, const Value&, std::size_t) {
        out.push_back(text.substr(k.begin + 1, k.end - k.begin - 1));
        return false;
    });
    return out;
}

std::vector<ObjectRef> PDFSource::references(std::string_view text)
{
    std::vector<ObjectRef> out;
    Token previous2;
    Token previous1;
    for (Token t = lexer::next(text, 0); t.kind != TokenKind::end; t = lexer::next(text, t.end)) {
        // Looks back from each "R" at the two tokens before it: "3 0 R 7 0 R" gives objects 3 and
        // 7, in that order. Other tokens add nothing.
        if (t.kind == TokenKind::regular && lexer::textOf(text, t) == "R" && previous2.kind == TokenKind::regular
            && previous1.kind == TokenKind::regular) {
            const auto number = lexer::unsignedInteger(lexer::textOf(text, previous2));
            const auto generation = lexer::unsignedInteger(lexer::textOf(text, previous1));
            if (number && generation) {
                out.push_back({ *number, *generation });
                previous2 = previous1 = Token();
                continue;
            }
        }
        previous2 = previous1;
        previous1 = t;
    }
    return out;
}

std::optional<std::string> PDFSource::stringBytes(std::string_view token)
{
    std::size_t begin = lexer::skipWhite(token, 0);
    std::size_t end = token.size();
    while (end > begin && lexer::isWhite(token[end - 1]))
        --end;
    token = token.substr(begin, end - begin);
    if (token.size() >= 2 && token.front() == '(' && token.back() == ')')
        return literalBytes(token.substr(1, token.size() - 2));
    if (token.size() >= 2 && token.front() == '<' && token.back() == '>' && !token.starts_with("<<"))
        return hexBytes(token.substr(1, token.size() - 2));
    return std::nullopt;
}

std::string PDFSource::text(std::string_view token)
{
    const auto string = stringBytes(token);
    if (!string) {
        std::size_t begin = lexer::skipWhite(token, 0);
        std::size_t end = token.size();
        while (end > begin && lexer::isWhite(token[end - 1]))
            --end;
        return coding::latin1ToUtf8(token.substr(begin, end - begin));
    }
    const std::string& bytes = *string;

    // The first bytes decide the encoding: FE FF means UTF-16BE, EF BB BF means UTF-8, and without
    // either mark the bytes are read as Latin-1. The marks themselves are left out of the result.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return coding::utf16beToUtf8(std::string_view(bytes).substr(2));
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        std::string utf8;
        for (const char32_t c : coding::scalars(std::string_view(bytes).substr(3)))
            coding::appendUtf8(utf8, c);
        return utf8;
    }
    return coding::latin1ToUtf8(bytes);
}

std::string PDFSource::decodeName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only a # with two hex digits behind it is an escape: "A#42" gives "AB", while "A#4"
        // stays as it is.
        if (name[i] == '#' && i + 2 < name.size() && foundation::hexDigitValue(name[i + 1]) >= 0 && foundation::hexDigitValue(name[i + 2]) >= 0) {
            out.push_back(static_cast<char>(foundation::hexDigitValue(name[i + 1]) * 16 + foundation::hexDigitValue(name[i + 2])));
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

bool PDFSource::mentionsEncryption(std::string_view bytes)
{
    // Every name is tried, escapes decoded, so that no spelling of the key
    // slips through; a stray match in stream data only costs a re-save.
    for (std::size_t at = bytes.find('/'); at != std::string_view::npos; at = bytes.find('/', at + 1)) {
        std::size_t end = at + 1;
        // With each letter escaped, "Encrypt" takes 7 x 3 = 21 characters, so the cut at 24 loses
        // no spelling, and it bounds the work on long runs without a boundary. A name cut there
        // cannot match by accident, as 24 characters decode to at least 8.
        while (end < bytes.size() && !lexer::isBoundary(bytes[end]) && end - at <= 24)
            ++end;
        if (nameMatches(bytes.substr(at + 1, end - at - 1), "Encrypt"))
            return true;
    }
    return false;
}

}  // namespace quillo::pdf
