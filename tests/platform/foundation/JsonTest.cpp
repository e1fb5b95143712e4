/*
 * Checks the path from JSON text to typed records and back, and the errors raised on the way.
 * Entry and Index stand in for real records: parseJson makes a Json value, fromJson pulls typed
 * members out of it, and toJson with encodeJson goes the other way. Failures arrive as
 * DecodingError, whose kind tells syntax, missing member, wrong type and invalid value apart.
 * Later tests pin down date and number conversion, nesting depth, and the streaming reader that
 * hands members to a callback.
 */
#include "platform/foundation/Json.h"
#include "platform/foundation/JsonMembers.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using namespace quillo::foundation;

namespace {

// A record shaped like the app's own files: required, optional, nested and dated members.
struct Entry {
    std::string path;
    std::int64_t byteCount = 0;
    Date modified;
    std::optional<std::string> note;
    std::vector<std::string> pages;

    // Throws DecodingError at the first member that does not fit. The braces evaluate their parts
    // from left to right, so with several bad members the one listed first is reported.
    static Entry fromJson(const Json& json)
    {
        // Absent pages become an empty list, so a record without the member equals one with an
        // empty list. An absent note stays nullopt, which differs from an empty string.
        return Entry{required<std::string>(json, "path"), required<std::int64_t>(json, "byteCount"),
                     required<Date>(json, "modified"), optional<std::string>(json, "note"),
                     optional<std::vector<std::string>>(json, "pages").value_or(std::vector<std::string>{})};
    }

    Json toJson() const
    {
        Json json = Json::object();
        setMember(json, "path", path);
        setMember(json, "byteCount", byteCount);
        setMember(json, "modified", modified);
        // An empty optional adds no member at all, not a null; the encoding test relies on this.
        setMember(json, "note", note);
        setMember(json, "pages", pages);
        return json;
    }

    // Compares member by member, dates included, so a round trip must bring back the exact
    // instant.
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Index {
    std::vector<Entry> entries;
    // Decodes the elements through Entry::fromJson, which makes this a test of records nested in a
    // list.
    static Index fromJson(const Json& json) { return Index{required<std::vector<Entry>>(json, "entries")}; }
};

Date at(double secondsSinceReference)
{
    // The conversion gives an empty result for values the clock cannot hold, and it is
    // dereferenced unchecked, so pass only dates in range.
    return *dateFromSecondsSinceReferenceDate(secondsSinceReference);
}

}  // namespace

TEST(Json, FilesDecodeOrBecomeUnreadable)
{
    struct Case {
        const char* name;
        const char* text;
        // Holds either the decoded record or the kind of error; the alternative in use decides
        // which branch of the loop runs.
        std::variant<Entry, DecodingErrorKind> want;
        // Name the error must carry. Left empty, the name is not compared, as in the rows where
        // the whole document is at fault.
        const char* member = "";
    };
    // Null counts as absent: fine for note, a missing member for path. A present value of the
    // wrong type is an error even when the member is optional. 3.0 passes as an integer, whereas
    // 1.5 is a number of the right type with an unusable value, so it gives invalidValue and not
    // wrongType.
    const Case cases[] = {
        {"all members", R"({"path":"A.pdf","byteCount":12,"modified":1.5,"note":"n","pages":["x"]})",
         Entry{"A.pdf", 12, at(1.5), "n", {"x"}}},
        {"optional members absent", R"({"path":"A.pdf","byteCount":12,"modified":0})", Entry{"A.pdf", 12, at(0), {}, {}}},
        {"null optional is absent", R"({"path":"A.pdf","byteCount":12,"modified":0,"note":null})",
         Entry{"A.pdf", 12, at(0), {}, {}}},
        {"unknown members skipped", R"({"future":{"x":[1,2]},"path":"A.pdf","byteCount":1,"modified":0,"v":2})",
         Entry{"A.pdf", 1, at(0), {}, {}}},
        {"escaped slash accepted", R"({"path":"Work\/A.pdf","byteCount":1,"modified":0})",
         Entry{"Work/A.pdf", 1, at(0), {}, {}}},
        {"integral double as integer", R"({"path":"A","byteCount":3.0,"modified":0})", Entry{"A", 3, at(0), {}, {}}},
        {"missing required member", R"({"path":"A.pdf","modified":0})", DecodingErrorKind::missingMember, "byteCount"},
        {"null required member", R"({"path":null,"byteCount":1,"modified":0})", DecodingErrorKind::missingMember,
         "path"},
        {"string where a number belongs", R"({"path":"A","byteCount":"12","modified":0})", DecodingErrorKind::wrongType,
         "byteCount"},
        {"fraction where an integer belongs", R"({"path":"A","byteCount":1.5,"modified":0})",
         DecodingErrorKind::invalidValue, "byteCount"},
        {"mistyped optional member is not skipped", R"({"path":"A","byteCount":1,"modified":0,"note":7})",
         DecodingErrorKind::wrongType, "note"},
        {"mistyped list element", R"({"path":"A","byteCount":1,"modified":0,"pages":["a",2]})",
         DecodingErrorKind::wrongType, "pages"},
        {"date beyond the clock", R"({"path":"A","byteCount":1,"modified":1e300})", DecodingErrorKind::invalidValue,
         "modified"},
        {"date as text", R"({"path":"A","byteCount":1,"modified":"2024-01-01"})", DecodingErrorKind::wrongType,
         "modified"},
        {"not an object", R"([1,2])", DecodingErrorKind::wrongType},
        {"truncated file", R"({"path":"A","byteCount":1,"modi)", DecodingErrorKind::syntax},
        {"trailing garbage", R"({"path":"A","byteCount":1,"modified":0} x)", DecodingErrorKind::syntax},
        {"ill-formed UTF-8", "{\"path\":\"\xff\",\"byteCount\":1,\"modified\":0}", DecodingErrorKind::syntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const auto* want = std::get_if<Entry>(&c.want)) {
            EXPECT_EQ(Entry::fromJson(parseJson(c.text)), *want);
            continue;
        }
        try {
            Entry::fromJson(parseJson(c.text));
            // Records the failure without throwing, so the catch below is not entered and the
            // remaining rows still run.
            ADD_FAILURE() << "decoded although it should not";
        } catch (const DecodingError& error) {
            // std::get cannot throw here, since rows holding an Entry have already left through
            // continue.
            EXPECT_EQ(error.kind(), std::get<DecodingErrorKind>(c.want));
            if (*c.member) {
                EXPECT_EQ(error.member(), c.member);
            }
        }
    }
}

TEST(Json, EncodingIsCompactLeavesOutAbsentMembersAndRoundTrips)
{
    // The .25 is exact in binary, so the date can be compared as text and after the round trip
    // without a tolerance. None of the strings holds a space, "note" or "null", so a hit in the
    // searches below could come only from the encoder.
    const Entry entry{"Work/Scan.pdf", 2048, at(756'000'000.25), std::nullopt, {"p1"}};
    const std::string text = encodeJson(entry.toJson());
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("note"), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"modified\":756000000.25"), std::string::npos) << text;
    EXPECT_EQ(Entry::fromJson(parseJson(text)), entry);

    const Index index = Index::fromJson(parseJson(encodeJson(Json{{"entries", Json::array({entry.toJson()})}})));
    // Must be fatal: the next line reads element 0, which an empty list does not have.
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0], entry);
}

TEST(Json, DatesCountSecondsFromTheStartOf2001)
{
    struct Case {
        const char* name;
        double seconds;
        std::int64_t unixSeconds;
    };
    // 978'307'200 seconds separate the Unix epoch from the start of 2001. The last row adds them
    // to 1e9 and gets 1'978'307'200.
    const Case cases[] = {
        {"the reference date itself", 0, 978'307'200},
        {"before the reference date", -978'307'200, 0},
        {"a billion seconds later", 1e9, 1'978'307'200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Date date{std::chrono::seconds(c.unixSeconds)};
        EXPECT_EQ(encodeDate(date).get<double>(), c.seconds);
        EXPECT_EQ(decodeValue<Date>(Json(c.seconds), "d"), date);
    }
    const Date precise = Date(std::chrono::seconds(1'700'000'000)) + std::chrono::microseconds(123'456);
    // A double holds today's dates to about a tenth of a microsecond.
    const auto drift = decodeValue<Date>(encodeDate(precise), "d") - precise;
    EXPECT_LE(std::chrono::abs(drift), std::chrono::microseconds(1));
    // Infinity and NaN have no instant, so the result is empty and nothing is thrown.
    EXPECT_FALSE(dateFromSecondsSinceReferenceDate(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(dateFromSecondsSinceReferenceDate(std::nan("")));
}

TEST(Json, NumbersDecodeOnlyIntoTypesThatHoldThem)
{
    struct Case {
        const char* name;
        const char* text;
        bool asUint8;
        bool asInt64;
        bool asUint64;
    };
    // The range of the target type decides, not the way the number is written: 255.0 fits a byte,
    // 300 does not. 18446744073709551615 is the largest uint64, so it is refused as int64. A
    // fraction is refused by all three types and not cut.
    const Case cases[] = {
        {"small", "200", true, true, true},
        {"too big for a byte", "300", false, true, true},
        {"negative", "-1", false, true, false},
        {"beyond int64", "18446744073709551615", false, false, true},
        {"integral double", "255.0", true, true, true},
        {"fraction", "2.5", false, false, false},
        {"huge double", "1e30", false, false, false},
        {"Boolean is not a number", "true", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json value = parseJson(c.text);
        // The tag's value is unused; its type alone selects the decodeValue instance. Only
        // DecodingError counts as a refusal, so another exception would still fail the test.
        const auto decodes = [&](auto tag) {
            try {
                decodeValue<decltype(tag)>(value, "n");
                return true;
            } catch (const DecodingError&) {
                return false;
            }
        };
        EXPECT_EQ(decodes(std::uint8_t{}), c.asUint8);
        EXPECT_EQ(decodes(std::int64_t{}), c.asInt64);
        EXPECT_EQ(decodes(std::uint64_t{}), c.asUint64);
    }
    EXPECT_EQ(decodeValue<double>(parseJson("3"), "n"), 3.0);
    // The reverse of the Boolean row above: a number does not become a bool either.
    EXPECT_THROW(decodeValue<bool>(parseJson("1"), "b"), DecodingError);
}

TEST(Json, HostileInputIsBoundedAndStringsStayValid)
{
    // 100'000 nested lists must end in an ordinary syntax error and not exhaust the stack. The
    // depth of 100 further down must still parse, so a depth limit has to lie between the two.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    try {
        parseJson(deep);
        ADD_FAILURE() << "a deeply nested document was accepted";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingErrorKind::syntax);
    }
    EXPECT_NO_THROW(parseJson(std::string(100, '[') + std::string(100, ']')));

    // A name that is not UTF-8 (possible on Linux) is written as U+FFFD, not a failure.
    EXPECT_EQ(encodeJson(Json{{"name", std::string("a\xff")}}), "{\"name\":\"a\xEF\xBF\xBD\"}");
    // Slashes are written plain, although the escaped form is accepted when reading.
    EXPECT_EQ(encodeJson(Json{{"s", "a/b"}}), R"({"s":"a/b"})");
}

TEST(Json, ObjectMembersAreHandedOnOneByOne)
{
    const std::string deep = "{\"a\":" + std::string(1000, '[') + std::string(1000, ']') + "}";
    const struct {
        const char* name;
        std::string text;
        // Filled even in rows that expect an error, because members are handed on before the rest
        // of the text has been read. In R"({"k":{"v":1},"l":)" the receiver gets k, then the
        // syntax error follows. A caller must therefore be ready to drop what it has already
        // received.
        std::vector<std::pair<std::string, Json>> want;  // the members handed on, in order
        // Empty when the text is read to its end without an error.
        std::optional<DecodingErrorKind> error;
    } cases[] = {
        {"an empty object", "{}", {}, std::nullopt},
        {"members of every kind, in file order", R"( {"z":{"pages":["x","y"]},"a":[1,{"b":2}],"n":null,"s":"t"} )",
         {{"z", Json{{"pages", {"x", "y"}}}}, {"a", Json::parse(R"([1,{"b":2}])")}, {"n", nullptr}, {"s", "t"}},
         std::nullopt},
        {"a repeated key is handed on twice", R"({"k":1,"k":2})", {{"k", 1}, {"k", 2}}, std::nullopt},
        {"cut short after a member", R"({"k":{"v":1},"l":)", {{"k", Json{{"v", 1}}}},
         DecodingErrorKind::syntax},
        {"not JSON", "{\"k\": nope}", {}, DecodingErrorKind::syntax},
        {"empty", "", {}, DecodingErrorKind::syntax},
        {"text after the object", R"({"k":1} {})", {{"k", 1}}, DecodingErrorKind::syntax},
        {"a list", R"([{"k":1}])", {}, DecodingErrorKind::wrongType},
        {"a string", R"("k")", {}, DecodingErrorKind::wrongType},
        {"nested too deeply", deep, {}, DecodingErrorKind::syntax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        std::vector<std::pair<std::string, Json>> got;
        std::optional<DecodingErrorKind> error;
        try {
            // Pairs go into a vector and not a map, so that file order and repeated keys stay
            // visible.
            parseJsonMembers(in, [&](std::string key, Json value) { got.emplace_back(std::move(key), std::move(value)); });
        } catch (const DecodingError& thrown) {
            error = thrown.kind();
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(error, c.error);
    }

    // What the receiver throws ends the reading and comes out unchanged.
    std::istringstream in(R"({"a":1,"b":2,"c":3})");
    std::vector<std::string> keys;
    try {
        // Throws the same type the reader uses for its own errors, so a reader that rewrapped or
        // replaced it would show up in the kind or member checked below.
        parseJsonMembers(in, [&](std::string key, const Json&) {
            keys.push_back(key);
            if (key == "b")
                throw DecodingError(DecodingErrorKind::missingMember, "b");
        });
        ADD_FAILURE() << "the receiver's error was swallowed";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingErrorKind::missingMember);
        EXPECT_EQ(error.member(), "b");
    }
    // The key is stored before the throw, so b is listed; c is missing because reading stopped
    // there.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}
