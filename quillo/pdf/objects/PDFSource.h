#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// An indirect reference as written: object number and generation.
struct ObjectRef {
    std::int64_t number = 0;
    std::int64_t generation = 0;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// Reads the object syntax of one PDF file held in memory, well enough to
// change single objects by an incremental update: where each object's body
// lies, what the last trailer says, which objects are the pages and which are
// widget annotations. It does not render, decompress or interpret content
// streams.
//
// Objects are found by scanning the file for "n g obj" headers with a real
// tokenizer, so keywords inside strings, names and comments never cut an
// object short; the latest definition of a number wins. Only files whose last
// "startxref" points at a classic cross-reference table are opened: files with
// cross-reference streams (and hybrids) may keep objects inside object
// streams, which this reader never sees, so they fail to open and their users
// re-save them first (PDFFileUpdate).
//
// Texts are the file's bytes one char per byte (ISO Latin-1), so bodies can be
// edited as text and written back byte for byte. The views handed out point
// into the source and live as long as it (or a copy of it) does. The file's
// bytes are held once: in the string given, or in a read-only mapping of the
// file, which only the scanned parts ever fault in.
class PDFSource {
public:
    struct Trailer {
        ObjectRef root;
        std::optional<ObjectRef> info;
        // The inside of /ID's brackets, its tokens joined by single spaces
        // (comments dropped), written back as it is by the update writer.
        std::optional<std::string> identifier;
        std::int64_t size = 0;  // /Size, or 0 when missing or not a whole number
        std::int64_t previousStartXref = 0;  // the offset after the last "startxref"
        bool encrypted = false;  // the trailer holds /Encrypt
    };

    struct Value {
        enum class Kind { reference, array, dictionary, name, other, none };
        Kind kind = Kind::none;
        // array: the text between the brackets; dictionary: "<<" through ">>";
        // name: the characters after "/" as written; other: the whole token
        // (string with its delimiters, number, keyword); reference and none: empty.
        std::string_view text;
        ObjectRef reference;  // for `reference`

        std::optional<ObjectRef> asReference() const;
        std::optional<std::int64_t> asInteger() const;
        bool isName(std::string_view name) const;  // compares the decoded name
    };

    // A value found by `value(key, text)`: its range inside that text (from its
    // first character to just after its last) and the range of its key.
    struct Entry {
        std::size_t keyBegin = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        Value value;
    };

    struct Widget {
        std::int64_t number = 0;
        std::string_view body;
        std::optional<ObjectRef> parent;
        std::string name;  // decoded /T of the widget, else of its parent, else empty (UTF-8)
        std::optional<std::string> onState;  // first decoded name in /AP /N other than "Off"
    };

    static constexpr std::size_t kMaxPages = 20000;
    // Object numbers and generations beyond these are not object headers.
    static constexpr std::int64_t kMaxObjectNumber = 8388607;
    static constexpr std::int64_t kMaxGeneration = 65535;

    // Throws PDFFormWriter::Failure::unsupportedLayout when the file has no
    // usable classic trailer, no catalogue, no page tree or a page tree that
    // loops.
    explicit PDFSource(std::string bytes);
    // Maps `file` read-only and opens it; throws std::filesystem::filesystem_error
    // when it cannot be read. The file must not shrink while the source lives
    // (appending to it is fine).
    static PDFSource open(const std::filesystem::path& file);

    std::string_view data() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    const Trailer& trailer() const { return m_trailer; }
    std::int64_t catalogNumber() const { return m_trailer.root.number; }
    const std::vector<std::int64_t>& pageNumbers() const { return m_pages; }
    std::int64_t highestObjectNumber() const { return m_highestObjectNumber; }
    std::size_t objectCount() const { return m_objects.size(); }

    std::optional<std::string_view> body(std::int64_t number) const;
    // The body when the object is indexed with the reference's generation.
    std::optional<std::string_view> body(const ObjectRef& ref) const;
    std::optional<std::int64_t> generation(std::int64_t number) const;

    // Every widget annotation, in ascending object number.
    std::vector<Widget> widgets() const;

    // The value of `key` (without "/", compared with names decoded) among the
    // top-level entries of the first dictionary in `text`. A key with nothing
    // after it gives a `none` value with an empty range.
    static std::optional<Entry> value(std::string_view key, std::string_view text);
    // The top-level keys of the first dictionary in `text`, as written.
    static std::vector<std::string_view> keys(std::string_view text);
    // Every indirect reference in `text`, in order, duplicates kept; strings,
    // names and comments are skipped.
    static std::vector<ObjectRef> references(std::string_view text);
    // The UTF-8 text a string token stands for: escapes resolved, and UTF-16BE
    // when its bytes begin FE FF; other tokens come back trimmed.
    static std::string text(std::string_view token);
    // The bytes a string token stands for, escapes resolved; absent for any
    // other token.
    static std::optional<std::string> stringBytes(std::string_view token);
    // A name with its #xx escapes resolved (bytes as written otherwise).
    static std::string decodeName(std::string_view name);
    // The value standing at `pos` of `text` (white space and comments skipped)
    // and the position just after it.
    static std::pair<Value, std::size_t> readValue(std::string_view text, std::size_t pos);

    // True when the name /Encrypt (in any spelling) appears anywhere in the
    // bytes: a conservative test for files this reader cannot open.
    static bool mentionsEncryption(std::string_view bytes);

private:
    struct Object {
        std::int64_t number;
        std::int64_t generation;
        std::size_t begin;
        std::size_t end;
    };

    struct Storage;
    explicit PDFSource(std::shared_ptr<const Storage> storage);
    void load();
    void readTrailer();
    void indexObjects();
    void collectPages(const ObjectRef& root);
    const Object* find(std::int64_t number) const;

    std::shared_ptr<const Storage> m_storage;
    std::string_view m_bytes;
    std::vector<Object> m_objects;  // sorted by number, one per number
    Trailer m_trailer;
    std::vector<std::int64_t> m_pages;
    std::int64_t m_highestObjectNumber = 0;
};

}  // namespace quillo::pdf
