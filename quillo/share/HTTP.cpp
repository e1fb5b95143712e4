/*
 * Turns received bytes into a request, takes form fields, cookies and uploaded files out of it,
 * and builds responses and their head. parse() joins headEnd() and parseHead() for a buffer that
 * holds the whole message so far; a caller that reads in steps can use those two itself. Queries,
 * cookies, forms and part headers share splitDroppingEmpty() and splitOnce(), whose results are
 * views into the caller's text, so that text has to outlive them. There is no shared state: the
 * functions depend on their arguments alone.
 */
#include "quillo/share/HTTP.h"

#include "platform/foundation/Numbers.h"

#include "platform/foundation/Unicode.h"
#include "platform/foundation/PercentEncoding.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillo::share::http {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Changes the bytes A to Z and leaves the rest, so UTF-8 sequences pass through whole and the
// locale has no say.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Cuts `text` at each `separator` and leaves out empty pieces: "a&&b&" split at "&" gives "a" and
// "b". The separator must not be empty, or `start` would stop advancing and the loop would not
// end.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t at = text.find(separator, start);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        if (at == std::string_view::npos)
            break;
        start = at + separator.size();
    }
    return pieces;
}

// Splits once at `separator`, leading separators skipped: one part (a key
// without a value), two, or none when only separators remain.
std::vector<std::string_view> splitOnce(std::string_view item, char separator)
{
    // Leading separators go first, so "=a=b" becomes "a" and "b". The cut is at the first
    // separator after that, which keeps later ones in the value: "a=b=c" gives "a" and "b=c".
    const std::size_t first = item.find_first_not_of(separator);
    if (first == std::string_view::npos)
        return {};
    item.remove_prefix(first);
    const std::size_t at = item.find(separator);
    if (at == std::string_view::npos)
        return {item};
    std::string_view rest = item.substr(at + 1);
    if (rest.empty())
        return {item.substr(0, at)};
    return {item.substr(0, at), rest};
}

// Has to run before percent-decoding: a real plus sign is sent as "%2B" and would turn into a
// space if the order were reversed.
std::string plusAsSpace(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '+', ' ');
    return out;
}

// When a key occurs twice the later item wins: "a=1&a=2" gives "2". formValue() does the opposite
// and takes the first.
std::map<std::string, std::string> queryItems(std::string_view text)
{
    std::map<std::string, std::string> items;
    for (std::string_view item : splitDroppingEmpty(text, "&")) {
        const auto parts = splitOnce(item, '=');
        if (parts.empty())
            continue;
        // A key that cannot be decoded is kept as sent, while such a value becomes empty. The plus
        // sign stands for a space in values, not in keys.
        std::string key = percentDecoded(parts[0]).value_or(std::string(parts[0]));
        std::string value = parts.size() == 2 ? percentDecoded(plusAsSpace(parts[1])).value_or("") : "";
        items[std::move(key)] = std::move(value);
    }
    return items;
}

}  // namespace

// Walks the text one code point at a time, rebuilding its value from the lead byte and the
// continuation bytes. For C3 A9 the lead gives 3, and 3 shifted by six bits with 29 hex added is
// E9 hex. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    while (i < text.size()) {
        const unsigned char c = s[i];
        std::size_t length = 0;
        char32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are missing here because they could only start an over-long form of an ASCII
        // character; a lone continuation byte, or a lead above F4, ends in the last branch.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text is refused instead of read past.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out every bad value. E0 80 80 is an over-long zero, ED
        // A0 80 is the surrogate D800, and F4 90 80 80 comes to 110000 hex, one past the last code
        // point.
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// Adds the UTF-8 check to the foundation's decoder: "%FF" is well-formed escaping but yields a
// byte that is no text, so the result is nothing. Unqualified calls in this namespace reach this
// version.
std::optional<std::string> percentDecoded(std::string_view text)
{
    auto out = foundation::percentDecoded(text);
    if (!out || !isValidUtf8(*out))
        return std::nullopt;
    return out;
}

std::optional<std::string> Request::header(const std::string& name) const
{
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

// "a=1; b=2" splits into "a=1" and " b=2", and trimming removes the blank that follows the
// semicolon. A cookie without a value is left out, and of two with the same name the later stays.
std::map<std::string, std::string> Request::cookies() const
{
    std::map<std::string, std::string> jar;
    const auto value = header("cookie");
    if (!value)
        return jar;
    for (std::string_view piece : splitDroppingEmpty(*value, ";")) {
        const auto parts = splitOnce(piece, '=');
        if (parts.size() != 2)
            continue;
        jar[foundation::unicode::trimmingBlanks(parts[0])] = foundation::unicode::trimmingBlanks(parts[1]);
    }
    return jar;
}

// The terminator may be split between two reads, so a caller that passes `from` has to step back
// three bytes from where the new bytes begin.
std::optional<std::size_t> headEnd(std::string_view buffer, std::size_t from)
{
    const std::size_t at = buffer.find(kHeadEnd, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    return at + kHeadEnd.size();
}

std::optional<Head> parseHead(std::string_view head)
{
    if (!isValidUtf8(head))
        return std::nullopt;
    // The loop adds at least one line even for an empty head, which is what makes lines.front()
    // below valid.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = head.find(kCRLF, start);
        lines.push_back(head.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + kCRLF.size();
    }
    const auto tokens = splitDroppingEmpty(lines.front(), " ");
    if (tokens.size() < 2)
        return std::nullopt;

    Head result;
    Request& request = result.request;
    request.method = asciiUpper(tokens[0]);
    const std::string_view target = tokens[1];
    // The query is cut off before decoding, so an encoded "%3F" stays part of the path and does
    // not start a query.
    const std::size_t question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    request.path = percentDecoded(rawPath).value_or(std::string(rawPath));
    if (question != std::string_view::npos)
        request.query = queryItems(target.substr(question + 1));

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string name = foundation::unicode::trimmingBlanks(asciiLower(line.substr(0, colon)));
        std::string value = foundation::unicode::trimmingBlanks(line.substr(colon + 1));
        // A framing another reader could take differently is no request:
        // bodies come by Content-Length only, and only by one.
        if (name == "transfer-encoding")
            return std::nullopt;
        // The two lengths are compared as trimmed text, so "5" and "05" count as different and the
        // head is refused. Other repeated headers overwrite the earlier value.
        const auto earlier = request.headers.find(name);
        if (name == "content-length" && earlier != request.headers.end() && earlier->second != value)
            return std::nullopt;
        request.headers[std::move(name)] = std::move(value);
    }
    const auto length = request.header("content-length");
    result.declaredLength = std::max<std::int64_t>(0, length ? foundation::decimalInteger(*length).value_or(0) : 0);
    return result;
}

// A result does not mean that the body is complete: with 10 bytes declared and 4 received, the
// body has 4 bytes and the returned length is 10. The caller compares the two.
std::optional<std::pair<Request, std::int64_t>> parse(std::string_view buffer)
{
    const auto end = headEnd(buffer);
    if (!end)
        return std::nullopt;
    auto head = parseHead(buffer.substr(0, *end - kHeadEnd.size()));
    if (!head)
        return std::nullopt;
    const std::int64_t expected = std::min(head->declaredLength, kBodyLimit);
    const std::string_view rest = buffer.substr(*end);
    head->request.body = std::string(rest.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                                        expected, static_cast<std::int64_t>(rest.size())))));
    return std::make_pair(std::move(head->request), expected);
}

// The name is compared as sent, without decoding. An item with an empty value, such as "code=", is
// passed over; the first one with a value ends the search, even when that value cannot be decoded.
std::optional<std::string> formValue(std::string_view name, std::string_view body)
{
    if (!isValidUtf8(body))
        return std::nullopt;
    for (std::string_view item : splitDroppingEmpty(body, "&")) {
        const auto parts = splitOnce(item, '=');
        if (parts.size() != 2 || parts[0] != name)
            continue;
        return percentDecoded(plusAsSpace(parts[1]));
    }
    return std::nullopt;
}

std::optional<std::string> boundary(std::string_view contentType)
{
    constexpr std::string_view key = "boundary=";
    const std::size_t at = contentType.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = contentType.substr(at + key.size());
    rest = rest.substr(0, rest.find(';'));
    std::string value = foundation::unicode::trimmingBlanks(rest);
    // The size test keeps a value that is one lone quote from counting as both the opening and the
    // closing one.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> headerValue(std::string_view lowerCaseName, std::string_view headerBlock)
{
    for (std::string_view line : splitDroppingEmpty(headerBlock, kCRLF)) {
        const auto parts = splitOnce(line, ':');
        if (parts.size() == 2 && asciiLower(parts[0]) == lowerCaseName)
            return foundation::unicode::trimmingBlanks(parts[1]);
    }
    return std::nullopt;
}

// Goes from delimiter to delimiter; a part counts only when another delimiter follows its content,
// so one cut off by the end of the body is left out.
std::vector<FilePart> fileParts(std::string_view body, std::string_view contentType)
{
    std::vector<FilePart> parts;
    const auto mark = boundary(contentType);
    if (!mark)
        return parts;
    const std::string delimiter = "--" + *mark;
    std::size_t position = 0;
    while (true) {
        const std::size_t found = body.find(delimiter, position);
        if (found == std::string_view::npos)
            break;
        std::size_t p = found + delimiter.size();
        // The delimiter followed by two dashes closes the body, and whatever comes after it is
        // ignored.
        if (body.size() - p >= 2 && body.substr(p, 2) == "--")
            break;
        if (body.substr(p, 2) == kCRLF)
            p += 2;
        const std::size_t blockEnd = body.find(kHeadEnd, p);
        if (blockEnd == std::string_view::npos)
            break;
        const std::string_view rawBlock = body.substr(p, blockEnd - p);
        // A block that is not UTF-8 is replaced by an empty one. No file name is found in it, so
        // the part is skipped while the parts after it are still read.
        const std::string_view block = isValidUtf8(rawBlock) ? rawBlock : std::string_view();
        const std::size_t contentStart = blockEnd + kHeadEnd.size();
        const std::size_t next = body.find(delimiter, contentStart);
        if (next == std::string_view::npos)
            break;
        std::size_t contentEnd = next;
        // The line break before a delimiter belongs to the delimiter, not to the file, so it is
        // taken off the content.
        if (contentEnd >= 2 && body.substr(contentEnd - 2, 2) == kCRLF)
            contentEnd -= 2;
        // When the delimiter directly follows the empty line, the break just taken off was the
        // header block's own and the end lies before the start. Raising it again gives a length of
        // 0 instead of a wrapped subtraction.
        contentEnd = std::max(contentEnd, contentStart);
        // The next round starts on the delimiter that ended this part, which is also the one that
        // opens the following part.
        position = next;

        constexpr std::string_view filenameKey = "filename=\"";
        const std::size_t nameAt = block.find(filenameKey);
        if (nameAt == std::string_view::npos)
            continue;
        const std::size_t nameStart = nameAt + filenameKey.size();
        const std::size_t nameEnd = block.find('"', nameStart);
        // Browsers send an empty file name for a file field in which nothing was chosen; such a
        // part is no upload.
        if (nameEnd == std::string_view::npos || nameEnd == nameStart)
            continue;
        parts.push_back(FilePart{std::string(block.substr(nameStart, nameEnd - nameStart)),
                                 headerValue("content-type", block).value_or("application/octet-stream"),
                                 std::string(body.substr(contentStart, contentEnd - contentStart))});
    }
    return parts;
}

Response json(const foundation::Json& value, int status, const std::optional<std::string>& setCookie)
{
    Response response;
    response.status = status;
    response.headers["Content-Type"] = "application/json; charset=utf-8";
    if (setCookie)
        response.headers["Set-Cookie"] = *setCookie;
    // The strict handler throws on a string that is not UTF-8. The answer then has "{}" as its
    // body but keeps the status and the cookie.
    try {
        response.body = value.dump(-1, ' ', false, foundation::Json::error_handler_t::strict);
    } catch (const foundation::Json::exception&) {
        response.body = "{}";
    }
    return response;
}

Response text(int status, std::string_view body)
{
    Response response;
    response.status = status;
    response.headers["Content-Type"] = "text/plain; charset=utf-8";
    response.body = std::string(body);
    return response;
}

Response html(int status, std::string page, const std::optional<std::string>& setCookie)
{
    Response response;
    response.status = status;
    response.headers["Content-Type"] = "text/html; charset=utf-8";
    if (setCookie)
        response.headers["Set-Cookie"] = *setCookie;
    response.body = std::move(page);
    return response;
}

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
    }
}

// The length is passed in rather than taken from a body, so the same head serves files sent
// separately and answers to HEAD requests.
std::string responseHead(int status, const Headers& headers, std::int64_t contentLength, std::string_view cacheControl)
{
    Headers fields = headers;
    fields["Content-Length"] = std::to_string(contentLength);
    fields["Connection"] = "close";
    fields["X-Content-Type-Options"] = "nosniff";
    fields["X-Frame-Options"] = "DENY";
    fields["Cache-Control"] = std::string(cacheControl);
    // Our own pages' requests name their origin, which the server checks;
    // other sites learn nothing of our addresses.
    fields["Referrer-Policy"] = "same-origin";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status));
    for (const auto& [name, value] : fields)  // std::map orders names by byte value
        head += std::string(kCRLF) + name + ": " + value;
    // Each field above was written with its line break in front, so this ends the last field and
    // adds the empty line in one go.
    head += kHeadEnd;
    return head;
}

}  // namespace quillo::share::http
