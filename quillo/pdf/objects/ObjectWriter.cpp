/*
 * Builds an incremental PDF update in memory and appends it to a file. Bodies gathered by `set`
 * and `replace` stay in the order they were first set. `finish` lays them out with byte offsets
 * counted from the source's size and adds the cross-reference section and trailer. Its bytes are
 * therefore valid only at the end of a file of exactly that length, which is where `append` puts
 * them. The two dictionary helpers edit body text beforehand and leave the input as it was.
 */
#include "quillo/pdf/objects/ObjectWriter.h"

#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFLexer.h"
#include "quillo/pdf/objects/TextCoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillo::pdf {

namespace {

using coding::decimal;

// Fills up with zeros on the left: 1234 at width 10 gives "0000001234". A number already longer
// than `width` is returned uncut.
std::string padded(std::int64_t value, std::size_t width)
{
    std::string digits = decimal(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string reference(const ObjectRef& ref)
{
    return decimal(ref.number) + " " + decimal(ref.generation) + " R";
}

// Takes the error number as an argument because a `close` on the way here may change errno.
[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& file, int error)
{
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

}  // namespace

// Keeps a pointer to the source, which must outlive the writer. The start offset and the first
// free number are fixed here.
ObjectWriter::ObjectWriter(const PDFSource& source)
    : m_source(&source)
    , m_startOffset(source.size())
    , m_nextNumber(source.highestObjectNumber() + 1)
{
    if (source.trailer().encrypted)
        throw PDFFormWriter::Failure::unsupportedLayout();
}

void ObjectWriter::set(std::int64_t number, std::string body)
{
    // One piece per number, so that `finish` writes one cross-reference entry for it.
    for (Piece& piece : m_pieces) {
        if (piece.number == number) {
            piece.body = std::move(body);
            return;
        }
    }
    // An object that stands in the file as "12 2 obj" keeps generation 2; a number the source
    // doesn't know gets 0.
    m_pieces.push_back({ number, m_source->generation(number).value_or(0), std::move(body) });
}

void ObjectWriter::replace(std::int64_t number, std::string body)
{
    for (Piece& piece : m_pieces) {
        if (piece.number == number) {
            piece.body = std::move(body);
            return;
        }
    }
}

std::string ObjectWriter::finish(const PDFSource::Trailer& trailer) const
{
    // The line break keeps the first object off the file's last line, which may have no end of its
    // own. It counts in the offsets: in a file of 1000 bytes the first object stands at 1001.
    std::string update = "\n";
    struct Written {
        std::int64_t number;
        std::int64_t generation;
        std::size_t offset;
    };
    std::vector<Written> written;
    for (const Piece& piece : m_pieces) {
        // Recorded before the object's text is added, so the offset points at the first digit of
        // its number.
        written.push_back({ piece.number, piece.generation, m_startOffset + update.size() });
        update += decimal(piece.number) + " " + decimal(piece.generation) + " obj\n" + piece.body + "\nendobj\n";
    }
    // `section` follows `update` directly, so this is where its "xref" keyword will stand.
    const std::size_t xrefOffset = m_startOffset + update.size();

    // The pieces are in the order they were set, but the runs below need ascending numbers.
    // Sorting this list doesn't move the objects, whose offsets are already taken.
    std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) { return a.number < b.number; });
    std::string section = "xref\n";
    for (std::size_t first = 0; first < written.size();) {
        std::size_t last = first;
        // Gathers consecutive numbers into one subsection: objects 4, 5 and 9 give the headers "4
        // 2" and "9 1".
        while (last + 1 < written.size() && written[last + 1].number == written[last].number + 1)
            ++last;
        section += decimal(written[first].number) + " " + decimal(static_cast<std::int64_t>(last - first + 1)) + "\n";
        // The format wants entries of exactly 20 bytes: 10 digits, a space, 5 digits and " n "
        // with its line feed. Readers find an entry by multiplying, so the space before the line
        // feed must stay.
        for (std::size_t k = first; k <= last; ++k)
            section += padded(static_cast<std::int64_t>(written[k].offset), 10) + " " + padded(written[k].generation, 5) + " n \n";
        first = last + 1;
    }

    // /Size is one above the highest number in the whole file, not just in the update. With a
    // trailer size of 20 and a new object 22 it becomes 23; an update of old objects only leaves
    // it at 20.
    const std::int64_t highest = written.empty() ? 0 : written.back().number;
    const std::int64_t size = std::max(trailer.size, highest + 1);
    section += "trailer\n<< /Size " + decimal(size) + " /Root " + reference(trailer.root);
    if (trailer.info)
        section += " /Info " + reference(*trailer.info);
    if (trailer.identifier)
        section += " /ID [ " + *trailer.identifier + " ]";
    // /Prev leads readers to the older section for the objects this update doesn't contain.
    section += " /Prev " + decimal(trailer.previousStartXref) + " >>\nstartxref\n"
        + decimal(static_cast<std::int64_t>(xrefOffset)) + "\n%%EOF\n";
    return update + section;
}

void ObjectWriter::append(std::string_view bytes, const std::filesystem::path& file, bool synced)
{
    // Not the file manager's append handle: that one creates a missing file,
    // and an update on its own is no PDF.
    if (bytes.empty())
        return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        throwFileError("cannot open the file to append to", file, errno);
    // The size before the first write is what a failed append is cut back to.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        // Saved first, since `close` may overwrite errno.
        const int error = errno;
        ::close(fd);
        throwFileError("cannot open the file to append to", file, error);
    }
    // A part of an update would leave a file that ends in the middle of an
    // object: on any failure the file is cut back to what it was.
    const auto failWith = [&](const char* what, int error) {
        (void)::ftruncate(fd, before.st_size);
        ::close(fd);
        throwFileError(what, file, error);
    };
    // `write` may take only part of the bytes, so the rest is offered again until nothing is left.
    // An interrupted call is simply repeated.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as EIO.
        if (n <= 0)
            failWith("cannot append to the file", n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (synced && ::fsync(fd) != 0)
        failWith("cannot append to the file", errno);
    if (::close(fd) != 0)
        throwFileError("cannot append to the file", file, errno);
}

std::string ObjectWriter::addingEntry(std::string_view entry, std::string_view dictionary)
{
    // Only white space and comments may stand before the dictionary.
    const std::size_t start = lexer::skipWhiteAndComments(dictionary, 0);
    if (dictionary.compare(start, 2, "<<") != 0)
        return std::string(dictionary);
    // `end` is the position just after the value. The shortest dictionary, "<<>>", has four
    // characters, and one without its closing ">>" is left unchanged.
    const auto [value, end] = PDFSource::readValue(dictionary, start);
    if (value.kind != PDFSource::Value::Kind::dictionary || end < 4 || dictionary.compare(end - 2, 2, ">>") != 0)
        return std::string(dictionary);
    // "<< /A 1 >>" with the entry "/B 2" becomes "<< /A 1  /B 2 >>". Text after the dictionary,
    // such as a stream, is kept. A key already present is not looked for, so replacing a value
    // takes `removingKey` first.
    std::string out(dictionary.substr(0, end - 2));
    out += " ";
    out += entry;
    out += " >>";
    out += dictionary.substr(end);
    return out;
}

std::string ObjectWriter::removingKey(std::string_view key, std::string_view dictionary)
{
    const auto entry = PDFSource::value(key, dictionary);
    if (!entry)
        return std::string(dictionary);
    // Cuts from the start of the key to the end of its value; a missing key was handled above.
    std::string out(dictionary.substr(0, entry->keyBegin));
    out += dictionary.substr(entry->end);
    return out;
}

}  // namespace quillo::pdf
