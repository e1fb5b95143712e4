/*
 * Checks the reading and writing of HTTP messages as plain strings, with no socket involved. parse
 * takes a growing buffer and answers once the head is complete, giving the request and the body
 * length to expect; parseHead reads the head alone. The cookie, form and multipart tests cover how
 * received text is taken apart, and the response tests fix the exact text sent back.
 */
#include "quillo/share/HTTP.h"

#include <gtest/gtest.h>

namespace quillo::share::http {
namespace {

// Ends after one line break, so the head is still open; the first two cases differ only by the
// CRLF that closes it.
const std::string kHead = "GET / HTTP/1.1\r\nHost: h\r\n";

struct ParseCase {
    const char* name;
    std::string buffer;
    bool parses;
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    // The declared length after capping, not the bytes at hand: length_cut_to_limit has three
    // bytes of body but expects kBodyLimit.
    std::int64_t expected;
    std::string body;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseTest, ReadsTheRequest)
{
    const ParseCase& c = GetParam();
    const auto parsed = parse(c.buffer);
    ASSERT_EQ(parsed.has_value(), c.parses);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->first.method, c.method);
    EXPECT_EQ(parsed->first.path, c.path);
    EXPECT_EQ(parsed->first.query, c.query);
    EXPECT_EQ(parsed->second, c.expected);
    EXPECT_EQ(parsed->first.body, c.body);
}

// In query_and_escapes the method is upper-cased, %20 and the plus in a value become spaces, the
// broken %zz leaves y empty and the lone "=" is dropped. A path with a broken escape stays raw
// instead. A length that is negative, overflows or is not a number counts as 0, so the body comes
// out empty; "+3" is read as 3 and cuts "abcdef" to "abc".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(
        ParseCase{"head_without_empty_line", kHead, false, "", "", {}, 0, ""},
        ParseCase{"one_more_crlf", kHead + "\r\n", true, "GET", "/", {}, 0, ""},
        ParseCase{"query_and_escapes", "get /a%20b?x=1+2&y=%zz&=&z HTTP/1.1\r\n\r\n", true, "GET", "/a b",
                  {{"x", "1 2"}, {"y", ""}, {"z", ""}}, 0, ""},
        ParseCase{"plus_in_key_stays", "GET /?a+b=c+d\r\n\r\n", true, "GET", "/", {{"a+b", "c d"}}, 0, ""},
        ParseCase{"bad_path_escape_stays_raw", "GET /x%G1y HTTP/1.1\r\n\r\n", true, "GET", "/x%G1y", {}, 0, ""},
        ParseCase{"escape_not_utf8_stays_raw", "GET /%FF HTTP/1.1\r\n\r\n", true, "GET", "/%FF", {}, 0, ""},
        ParseCase{"later_equals_belong_to_value", "GET /?k==v=w\r\n\r\n", true, "GET", "/", {{"k", "=v=w"}}, 0, ""},
        ParseCase{"single_token_never_parses", "GET\r\n\r\nmore bytes", false, "", "", {}, 0, ""},
        ParseCase{"empty_request_line", "\r\n\r\n", false, "", "", {}, 0, ""},
        ParseCase{"not_utf8", "GET /\xC3 HTTP/1.1\r\n\r\n", false, "", "", {}, 0, ""},
        ParseCase{"length_not_a_number", "POST /u\r\nContent-Length: 12a\r\n\r\nbody", true, "POST", "/u", {}, 0, ""},
        ParseCase{"negative_length", "POST /u\r\nContent-Length: -5\r\n\r\nbody", true, "POST", "/u", {}, 0, ""},
        ParseCase{"length_overflows", "POST /u\r\nContent-Length: 99999999999999999999\r\n\r\nb", true, "POST", "/u",
                  {}, 0, ""},
        ParseCase{"length_cut_to_limit", "POST /u\r\nContent-Length: 300000000\r\n\r\nabc", true, "POST", "/u", {},
                  kBodyLimit, "abc"},
        ParseCase{"body_beyond_length_dropped", "POST /u\r\ncontent-length: +3\r\n\r\nabcdef", true, "POST", "/u",
                  {}, 3, "abc"}),
    [](const ::testing::TestParamInfo<ParseCase>& testCase) { return std::string(testCase.param.name); });

TEST(HTTPHeadTest, HeadersAreLowerCasedTrimmedAndTheLastWins)
{
    // Names are trimmed and lower-cased before they are stored, so " X-A " and "X-a" share a slot
    // and the later one wins. That also loses the cookie a=1, as the second Cookie line replaces
    // the first.
    const auto head = parseHead("GET / HTTP/1.1\r\n X-A :\t one:two \xC2\xA0\r\nno colon\r\nX-a: last\r\nCookie: a=1\r\n"
                                "Cookie: b=2");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->request.headers.at("x-a"), "last");
    EXPECT_EQ(head->request.cookies(), (std::map<std::string, std::string>{{"b", "2"}}));
    // Only the first colon splits, and the no-break space (C2 A0) is trimmed along with the blanks
    // and the tab.
    const auto spaced = parseHead("GET / HTTP/1.1\r\nX-B :\t one:two \xC2\xA0");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->request.headers.at("x-b"), "one:two");
    // parseHead reports the length as declared; the cut to kBodyLimit shows only in what parse
    // returns.
    EXPECT_EQ(parseHead("POST /u\r\nContent-Length: 300000000")->declaredLength, 300000000);
}

TEST(HTTPHeadTest, AFramingOtherReadersCouldTakeDifferentlyIsRefused)
{
    struct Case {
        const char* name;
        const char* head;
        bool readable;
    };
    // With lengths 5 and 60, or a length beside a transfer coding, two readers could end the body
    // at different bytes and take the rest for a new request. The same length twice leaves no such
    // doubt and passes.
    const Case cases[] = {
        {"one_length", "POST /u\r\nContent-Length: 5", true},
        {"the_same_length_twice", "POST /u\r\nContent-Length: 5\r\ncontent-length: 5", true},
        {"two_lengths", "POST /u\r\nContent-Length: 5\r\nContent-Length: 60", false},
        {"chunked", "POST /u\r\nTransfer-Encoding: chunked", false},
        {"chunked_beside_a_length", "POST /u\r\nContent-Length: 5\r\nTransfer-Encoding: chunked", false},
        {"any_coding", "POST /u\r\nTRANSFER-ENCODING : gzip", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHead(c.head).has_value(), c.readable) << c.name;
}

TEST(HTTPHeadTest, EveryCutOfARequestWaitsForTheRest)
{
    const std::string request = "POST /auth?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 11\r\n\r\ncode=123456";
    const std::size_t headLength = request.find("\r\n\r\n") + 4;
    for (std::size_t cut = 0; cut <= request.size(); ++cut) {
        const auto parsed = parse(std::string_view(request).substr(0, cut));
        // The head alone decides whether parse answers, and a partial body is returned as it
        // stands: four bytes past the head give "code". A caller has to compare the body with the
        // expected length to know that it is complete.
        ASSERT_EQ(parsed.has_value(), cut >= headLength) << cut;
        if (parsed) {
            EXPECT_EQ(parsed->first.body, request.substr(headLength, cut - headLength));
        }
    }
}

TEST(HTTPCookieTest, PiecesNeedANameAndAValue)
{
    Request request;
    // A piece with an empty value is dropped, while one with an empty name is kept under "". The
    // first "=" splits, so d keeps "x=y", and quotes stay part of the value.
    request.headers["cookie"] = "a=1; b=; =c; d=x=y; e=\"q\"";
    EXPECT_EQ(request.cookies(),
              (std::map<std::string, std::string>{{"a", "1"}, {"", "c"}, {"d", "x=y"}, {"e", "\"q\""}}));
    EXPECT_TRUE(Request{}.cookies().empty());
}

TEST(HTTPFormTest, FirstNamedItemWithAValueDecides)
{
    struct Case {
        const char* body;
        std::optional<std::string> code;
    };
    // An empty value is passed over, so the second item decides in the first row. One that fails
    // to decode is not: %zz ends the search with nothing although code=1 follows. Names match by
    // case.
    const Case cases[] = {
        {"code=&code=12+34", "12 34"},
        {"Code=1", std::nullopt},
        {"code=%zz&code=1", std::nullopt},
        {"x=1&code=12%2034", "12 34"},
        {"\xFF=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formValue("code", c.body), c.code) << c.body;
}

TEST(HTTPMultipartTest, FilePartsInBodyOrder)
{
    EXPECT_EQ(boundary("multipart/form-data; boundary=\"ab c\"; x=1"), "ab c");
    EXPECT_EQ(boundary("multipart/form-data; Boundary=x"), std::nullopt);
    EXPECT_EQ(boundary("multipart/form-data; boundary=;"), std::nullopt);
    EXPECT_EQ(headerValue("content-type", "Content-Disposition: x\r\n\r\nContent-Type:  a/b "), "a/b");

    // Three of the five parts come back: the one without a filename and the one with an empty
    // filename are skipped. The "--" inside the first file is not followed by XY, so it is data.
    // empty.bin goes straight from its headers to the next delimiter and still yields a part, with
    // no bytes.
    const std::string body =
        "preamble\r\n--XY\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nplain\r\n"
        "--XY\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.pdf\"\r\nContent-Type: application/pdf\r\n"
        "\r\n%PDF\r\n--\r\n"
        "--XY\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\nskipped\r\n"
        "--XY\r\nContent-Disposition: form-data; filename=\"empty.bin\"\r\n\r\n--XY\r\n"
        "Content-Disposition: form-data; filename=\"dir/b.png\"\r\n\r\n\x89PNG\r\n--XY--\r\nepilogue";
    const auto parts = fileParts(body, "multipart/form-data; boundary=XY");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].filename, "a.pdf");
    EXPECT_EQ(parts[0].contentType, "application/pdf");
    EXPECT_EQ(parts[0].data, "%PDF\r\n--");
    EXPECT_EQ(parts[1].filename, "empty.bin");
    EXPECT_EQ(parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(parts[1].data, "");
    EXPECT_EQ(parts[2].filename, "dir/b.png");
    EXPECT_EQ(parts[2].data, "\x89PNG");

    // A body cut inside its last part keeps the parts completed before.
    EXPECT_EQ(fileParts(body.substr(0, body.find("\x89PNG") + 2), "multipart/form-data; boundary=XY").size(), 2u);
    EXPECT_TRUE(fileParts(body, "multipart/form-data").empty());
}

TEST(HTTPResponseTest, HeadSetsTheFixedFieldsInNameOrder)
{
    // Fixed fields replace entries of the same spelling, so max-age=9 gives way to no-store. Names
    // compare by case: "cache-control" survives as its own field and sorts last, since capitals
    // precede small letters in ASCII. Status 418 has no phrase of its own and takes the one for
    // 500.
    const std::string head = responseHead(418, {{"Cache-Control", "max-age=9"}, {"cache-control", "x"},
                                                {"Content-Type", "a/b"}, {"Content-Disposition", "d"}},
                                          5);
    EXPECT_EQ(head, "HTTP/1.1 418 Internal Server Error\r\nCache-Control: no-store\r\nConnection: close\r\n"
                    "Content-Disposition: d\r\nContent-Length: 5\r\nContent-Type: a/b\r\n"
                    "Referrer-Policy: same-origin\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
                    "cache-control: x\r\n\r\n");
    // A different cache policy goes in through the fourth argument, not through the header map.
    EXPECT_NE(responseHead(200, {}, 0, "private, max-age=60").find("Cache-Control: private, max-age=60\r\n"),
              std::string::npos);
    const std::pair<int, const char*> phrases[] = {{200, "OK"}, {204, "No Content"}, {303, "See Other"},
                                                   {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"},
                                                   {404, "Not Found"}, {405, "Method Not Allowed"},
                                                   {413, "Payload Too Large"}, {429, "Too Many Requests"},
                                                   {500, "Internal Server Error"}, {503, "Service Unavailable"}};
    for (const auto& [status, phrase] : phrases)
        EXPECT_EQ(reasonPhrase(status), phrase);
}

TEST(HTTPResponseTest, JsonIsCompactAndFallsBackToEmptyObject)
{
    const Response ok = json({{"a", 1}}, 201, "c=1");
    EXPECT_EQ(ok.status, 201);
    EXPECT_EQ(ok.body, "{\"a\":1}");
    EXPECT_EQ(ok.headers.at("Set-Cookie"), "c=1");
    EXPECT_EQ(ok.headers.at("Content-Type"), "application/json; charset=utf-8");
    // A lone FF byte is not UTF-8 and cannot be written as JSON text, so the body becomes an empty
    // object instead of the call failing.
    EXPECT_EQ(json({{"bad", std::string("\xFF")}}, 400).body, "{}");
}

}  // namespace
}  // namespace quillo::share::http
