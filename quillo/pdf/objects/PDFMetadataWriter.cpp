/*
 * Writes the app's name into a finished PDF's information dictionary by appending an update.
 * stamp() first lets carriesStamp() look for the same /Producer with a few short reads near the
 * file's end and at the dictionary; failing that, it opens the file with PDFFileUpdate. The
 * dictionary is then edited as text by withEntry(), handed to the update's writer and committed
 * with the trailer. False from the quick look merely costs the full reading, while true ends the
 * work, so a doubtful case there has to be false.
 */
#include "quillo/pdf/objects/PDFMetadataWriter.h"

#include "quillo/Version.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFLexer.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace quillo::pdf::PDFMetadataWriter {

namespace {

// `length` bytes of the file from `offset`, fewer at its end; empty when it
// cannot be read.
std::string bytesAt(std::ifstream& in, std::uintmax_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    // An earlier read that ran into the file's end leaves the stream in a failed state, in which
    // seekg() would do nothing; clearing it lets one stream serve several reads.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    // A short read sets the fail state, and gcount() then gives the length: asking for 4096 bytes
    // with 300 left returns 300. After a failed seek nothing is read and the result is empty.
    bytes.resize(in ? length : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Whether the information dictionary that the file's last cross-reference
// table finds already holds `producerToken` as its /Producer (and a /Creator
// when one is wanted): read from the file's end, its last table and that one
// object, not the whole file. False whenever that cannot be told so: the
// whole reading then decides.
bool carriesStamp(const std::filesystem::path& file, std::uintmax_t size, const std::string& producerToken,
                  bool wantsCreator)
{
    using lexer::Token;
    using lexer::TokenKind;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uintmax_t>(size, 1024));
    const std::string tail = bytesAt(in, size - tailLength, tailLength);
    const std::size_t mark = tail.rfind("startxref");
    if (mark == std::string::npos)
        return false;
    const Token offsetToken = lexer::next(tail, mark + 9);
    const auto offset = lexer::unsignedInteger(lexer::textOf(tail, offsetToken));
    if (!offset || static_cast<std::uintmax_t>(*offset) >= size)
        return false;
    // The last table and its trailer, which a small file's end holds.
    constexpr std::size_t kMostTable = 64 * 1024;
    const std::uintmax_t tableLength = size - static_cast<std::uintmax_t>(*offset);
    if (tableLength > kMostTable)
        return false;
    const std::string table = bytesAt(in, static_cast<std::uintmax_t>(*offset), static_cast<std::size_t>(tableLength));
    std::size_t pos = lexer::skipWhite(table, 0);
    if (!lexer::keywordAt(table, pos, "xref"))
        return false;
    struct Entry {
        std::int64_t number, offset, generation;
        bool used;
    };
    std::vector<Entry> entries;
    Token t = lexer::next(table, pos + 4);
    // Each pass reads one subsection: a header with the first object number and the count, then
    // that many entries of offset, generation and type. A header of "4 2" yields entries for
    // objects 4 and 5. The trailer keyword comes after them all, so none can be skipped.
    while (t.kind == TokenKind::regular && lexer::textOf(table, t) != "trailer") {
        const auto first = lexer::unsignedInteger(lexer::textOf(table, t));
        const Token countToken = lexer::next(table, t.end);
        const auto count = lexer::unsignedInteger(lexer::textOf(table, countToken));
        if (!first || !count || *count > 100000)
            return false;
        t = countToken;
        for (std::int64_t k = 0; k < *count; ++k) {
            const Token o = lexer::next(table, t.end), g = lexer::next(table, o.end), kind = lexer::next(table, g.end);
            const auto at = lexer::unsignedInteger(lexer::textOf(table, o));
            const auto generation = lexer::unsignedInteger(lexer::textOf(table, g));
            const std::string_view type = lexer::textOf(table, kind);
            if (!at || !generation || (type != "n" && type != "f"))
                return false;
            entries.push_back({*first + k, *at, *generation, type == "n"});
            t = kind;
        }
        t = lexer::next(table, t.end);
    }
    if (t.kind != TokenKind::regular)
        return false;
    const auto [trailer, end] = PDFSource::readValue(table, t.end);
    if (trailer.kind != PDFSource::Value::Kind::dictionary)
        return false;
    const auto info = PDFSource::value("Info", trailer.text);
    const auto ref = info ? info->value.asReference() : std::nullopt;
    if (!ref || PDFSource::value("Encrypt", trailer.text))
        return false;
    // Only this table is searched. When the dictionary was last written by an earlier update, it
    // has no entry here and the answer is false.
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.number == ref->number; });
    if (entry == entries.end() || !entry->used || entry->generation != ref->generation
        || static_cast<std::uintmax_t>(entry->offset) >= size)
        return false;
    const std::string object = bytesAt(in, static_cast<std::uintmax_t>(entry->offset),
                                       static_cast<std::size_t>(std::min<std::uintmax_t>(size - entry->offset, 4096)));
    const Token number = lexer::next(object, 0), generation = lexer::next(object, number.end),
                keyword = lexer::next(object, generation.end);
    // The offset is believed only if the object's own header repeats the reference's number and
    // generation. A number that cannot be read is an empty optional, which compares unequal.
    if (lexer::unsignedInteger(lexer::textOf(object, number)) != ref->number
        || lexer::unsignedInteger(lexer::textOf(object, generation)) != ref->generation
        || lexer::textOf(object, keyword) != "obj")
        return false;
    const auto [body, bodyEnd] = PDFSource::readValue(object, keyword.end);
    // readValue() accepts a dictionary that is never closed and ends it with the text, so the
    // "endobj" behind it is what shows that the 4096 bytes held the dictionary whole.
    if (body.kind != PDFSource::Value::Kind::dictionary || !lexer::keywordAt(object, lexer::skipWhiteAndComments(object, bodyEnd), "endobj"))
        return false;
    const auto stamped = PDFSource::value("Producer", body.text);
    // Compared as written, not as decoded text: the same name spelled as another kind of string
    // counts as different.
    if (!stamped || body.text.substr(stamped->begin, stamped->end - stamped->begin) != producerToken)
        return false;
    if (wantsCreator) {
        const auto creator = PDFSource::value("Creator", body.text);
        if (!creator || creator->value.kind == PDFSource::Value::Kind::none)
            return false;
    }
    return true;
}

}  // namespace

std::string withEntry(std::string body, std::string_view key, const std::string& token, bool replace)
{
    const auto entry = PDFSource::value(key, body);
    if (!entry || entry->value.kind == PDFSource::Value::Kind::none)
        return ObjectWriter::addingEntry("/" + std::string(key) + " " + token, body);
    // The offsets are those of the value within body, so only the value is exchanged: in "<<
    // /Producer (A) >>" the three bytes from 13 give way to the token.
    if (replace)
        body.replace(entry->begin, entry->end - entry->begin, token);
    return body;
}

std::string producer()
{
    const std::string version = kVersion;
    return version.empty() ? "Quillo" : "Quillo " + version;
}

void stamp(const std::filesystem::path& file, const std::optional<std::string>& creator, const UpdateOptions& options)
{
    try {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || size <= 32)
            return;

        const std::string producerToken = PDFFormWriter::textString(producer());
        if (carriesStamp(file, size, producerToken, creator.has_value()))
            return;  // as the whole reading would find it: nothing to append
        PDFFileUpdate update = PDFFileUpdate::open(file, options);
        const PDFSource& source = update.source();
        ObjectWriter& writer = update.writer();
        PDFSource::Trailer trailer = source.trailer();

        const auto info = trailer.info ? source.body(*trailer.info) : std::nullopt;
        if (info) {
            std::string body = withEntry(std::string(*info), "Producer", producerToken, true);
            if (creator)
                body = withEntry(std::move(body), "Creator", PDFFormWriter::textString(*creator), false);
            // Reached when the full reading finds the stamp that the quick look could not;
            // returning before commit() keeps an unchanged dictionary from being appended again.
            if (body == *info)
                return;
            writer.set(trailer.info->number, std::move(body));
        } else {
            // Also taken when the trailer names an information object that is not found under that
            // number and generation.
            std::string body = "<< /Producer " + producerToken;
            if (creator)
                body += " /Creator " + PDFFormWriter::textString(*creator);
            body += " >>";
            const std::int64_t number = writer.takeNumber();
            writer.set(number, std::move(body));
            // commit() is given this copy of the trailer, so the new object has to be entered here
            // first; otherwise /Info would not refer to it.
            trailer.info = ObjectRef { number, 0 };
        }
        update.commit(trailer);
    } catch (...) {
        // Best effort by design: the caller's file is already complete.
    }
}

}  // namespace quillo::pdf::PDFMetadataWriter
