/*
 * Exercises the JSON reader end to end. Bodies are fed to StreamReader whole and in small pieces,
 * the tree is decoded into a Login record, and the fields or the error message are compared with a
 * table of cases. Separate tests cover what Feed returns mid-stream, Parse on whole texts, type
 * errors that still let later keys be read, and EqualFold in both argument orders.
 */
#include "pkg/json/reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A record shaped like the request bodies: text, integer and boolean fields.
struct Login {
  std::string username;
  std::string password;
  std::int64_t count = 0;
  bool flag = false;
  std::optional<std::vector<std::string>> tags;

  // A key's position in kKeys is the field number the switch receives, so the two must stay in the
  // same order. The JSON key "showHidden" fills flag.
  void DecodeJSON(json::Decoder& d, const json::Value& v) {
    static constexpr std::string_view kKeys[] = {"username", "password", "count", "showHidden",
                                                 "tags"};
    // Object pushes the matched key onto the decoder's path while the setter runs, which is how a
    // type error names its field, e.g. "count".
    d.Object(v, "Login", kKeys, [&](std::size_t field, const json::Value& m) {
      switch (field) {
        case 0:
          d.Read(m, username);
          break;
        case 1:
          d.Read(m, password);
          break;
        case 2:
          d.Read(m, count);
          break;
        case 3:
          d.Read(m, flag);
          break;
        case 4:
          // tags is an optional list: null resets it, and a non-array value is a type error naming
          // "array".
          d.Read(m, tags);
          break;
      }
    });
  }
};

// Feeds body in pieces of `chunk` bytes (0: all at once), then the end.
errors::Result<Login> ReadBody(std::string_view body, std::size_t chunk) {
  json::StreamReader reader;
  // chunk 0 means one piece holding the whole body. An empty body feeds nothing and leaves the end
  // of input to Finish.
  if (chunk == 0) chunk = body.size() == 0 ? 1 : body.size();
  for (std::size_t i = 0; i < body.size(); i += chunk) {
    // Each piece here is non-empty, since an empty piece would mark the end of input early.
    errors::Result<bool> done = reader.Feed(body.substr(i, chunk));
    if (!done) return std::unexpected(done.error());
    // Once the first value is complete the rest of the body is not fed; Feed would not examine it
    // anyway.
    if (*done) break;
  }
  // Finish sends the end marker itself when the value is not yet done, so a blank body surfaces
  // here as "EOF" and a cut-off one as "unexpected EOF".
  errors::Result<json::Value> v = reader.Finish();
  if (!v) return std::unexpected(v.error());
  Login login;
  if (errors::Result<void> r = json::Decode(*v, login); !r) return std::unexpected(r.error());
  return login;
}

struct BodyCase {
  const char* name;
  std::string body;
  std::string error;  // empty: success
  // Expected fields after a successful read. The defaults are what Login holds when the body
  // leaves a field unset or null.
  std::string username = {};
  std::string password = {};
  std::int64_t count = 0;
  bool flag = false;
};

class StreamReaderTest : public testing::TestWithParam<BodyCase> {};

TEST_P(StreamReaderTest, WholeAndByteByByte) {
  const BodyCase& c = GetParam();
  // Pieces of 1 and 3 bytes split escapes, literals and multi-byte sequences across Feed calls.
  // This exercises the surrogate filter's held-back escapes and the parser's partial tokens, while
  // 0 feeds the body whole.
  for (std::size_t chunk : {0, 1, 3}) {
    SCOPED_TRACE(chunk);
    errors::Result<Login> r = ReadBody(c.body, chunk);
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      // Failures compare the exact message text, including the quoted field name and the JSON
      // kind.
      EXPECT_EQ(r.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->username, c.username);
    EXPECT_EQ(r->password, c.password);
    EXPECT_EQ(r->count, c.count);
    EXPECT_EQ(r->flag, c.flag);
  }
}

// KelvinAndLongS fills username through folding, while the Kelvin key folds to "k", which no field
// has. DottedIIsNotI leaves username empty because that letter has no simple fold. TrailingGarbage
// and SecondValue succeed because only the first value is read. HighThenPair gives one replacement
// character followed by the intact pair. OverflowForInt fails because 9223372036854775808 is one
// above the int64 maximum.
INSTANTIATE_TEST_SUITE_P(
    Bodies, StreamReaderTest,
    testing::Values(
        // Accepted shapes.
        BodyCase{"Object", R"({"username":"admin","password":"pw"})", "", "admin", "pw"},
        BodyCase{"Null", " null ", ""}, BodyCase{"EmptyObject", "{}", ""},
        BodyCase{"Escapes", R"({"username":"a\"\\\/\b\u00e9\ud83d\ude00"})", "",
                 "a\"\\/\b\xC3\xA9\xF0\x9F\x98\x80"},
        BodyCase{"NumbersAndBool", R"({"count":-42,"showHidden":true})", "", "", "", -42, true},
        // Keys: exact, else folded; later duplicates win; unknown ones ignored.
        BodyCase{"UpperCaseKeys", R"({"USERNAME":"a","PassWord":"b"})", "", "a", "b"},
        BodyCase{"KelvinAndLongS",
                 "{\"u\xC5\xBF"
                 "ername\":\"a\",\"showHidden\":false,"
                 "\"\xE2\x84\xAA\":1}",
                 "", "a"},
        BodyCase{"DottedIIsNotI", "{\"usernam\xC4\xB0\":\"a\"}", ""},
        BodyCase{"DuplicateLaterWins", R"({"username":"a","USERNAME":"b","username":"c"})", "",
                 "c"},
        BodyCase{"UnknownKeys", R"({"other":[1,{"x":null}],"username":"a"})", "", "a"},
        BodyCase{"NullLeavesField", R"({"username":null,"count":null})", ""},
        // Only the first value counts.
        BodyCase{"TrailingGarbage", R"({"username":"a"}xyz{)", "", "a"},
        BodyCase{"SecondValue", R"({"username":"a"} {"username":"b"})", "", "a"},
        // Invalid UTF-8 in strings and keys becomes U+FFFD, one per byte.
        BodyCase{"InvalidUtf8", "{\"username\":\"a\xFF\xE4\xBD\",\"password\":\"\xC3\xA9\"}", "",
                 "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xC3\xA9"},
        // Escapes of unpaired UTF-16 surrogates read as U+FFFD.
        BodyCase{"LoneHighSurrogate", R"({"username":"a\ud800b"})", "",
                 "a\xEF\xBF\xBD"
                 "b"},
        BodyCase{"LoneLowSurrogate", R"({"username":"\uDC00"})", "", "\xEF\xBF\xBD"},
        BodyCase{"HighThenLetter", R"({"username":"\ud800\u0041"})", "",
                 "\xEF\xBF\xBD"
                 "A"},
        BodyCase{"HighThenPair", R"({"username":"\ud800\ud83d\ude00"})", "",
                 "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        BodyCase{"HighThenShortEscape", R"({"username":"\ud800\n","password":"\\\"\ud800"})", "",
                 "\xEF\xBF\xBD\n", "\\\"\xEF\xBF\xBD"},
        BodyCase{"HighInKey", R"({"\ud800":"x","username":"y"})", "", "y"},
        // End of input.
        BodyCase{"Empty", "", "EOF"}, BodyCase{"WhiteSpaceOnly", " \r\n\t ", "EOF"},
        BodyCase{"Truncated", R"({"username":"ad)", "unexpected EOF"},
        BodyCase{"TruncatedAfterSpace", "  {", "unexpected EOF"},
        BodyCase{"TruncatedLiteral", "nul", "unexpected EOF"},
        // Syntax.
        BodyCase{"BadToken", "{username}", "json: syntax error"},
        BodyCase{"MissingComma", R"({"a":1 "b":2})", "json: syntax error"},
        BodyCase{"BadEscape", R"({"a":"\x"})", "json: syntax error"},
        BodyCase{"BadUnicodeEscape", R"({"a":"\u12G4"})", "json: syntax error: expected hex digit"},
        // Types: the first mismatch is reported, the remaining keys are read.
        BodyCase{"NumberForText", R"({"username":5,"password":"p"})",
                 R"(json: cannot unmarshal number into field "username" of type string)"},
        BodyCase{"TextForBool", R"({"showHidden":"yes"})",
                 R"(json: cannot unmarshal string into field "showHidden" of type bool)"},
        BodyCase{"FractionForInt", R"({"count":1.5})",
                 R"(json: cannot unmarshal number 1.5 into field "count" of type int64)"},
        BodyCase{
            "OverflowForInt", R"({"count":9223372036854775808})",
            R"(json: cannot unmarshal number 9223372036854775808 into field "count" of type int64)"},
        BodyCase{"TextForList", R"({"tags":"a"})",
                 R"(json: cannot unmarshal string into field "tags" of type array)"},
        BodyCase{"ArrayForRecord", "[1]", "json: cannot unmarshal array into value of type Login"},
        BodyCase{"StringForRecord", R"("x")",
                 "json: cannot unmarshal string into value of type Login"}),
    [](const auto& i) { return std::string(i.param.name); });

// Decoding goes on after a mismatch. username's number fails first and count's text fails too, yet
// only the username error is reported, while password and flag are still filled.
TEST(StreamReaderTest, TypeErrorStillReadsRemainingKeys) {
  json::StreamReader reader;
  ASSERT_TRUE(reader.Feed(R"({"username":1,"password":"p","count":"x","showHidden":true})"));
  errors::Result<json::Value> v = reader.Finish();
  ASSERT_TRUE(v);
  Login login;
  errors::Result<void> r = json::Decode(*v, login);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            R"(json: cannot unmarshal number into field "username" of type string)");
  EXPECT_EQ(login.password, "p");
  EXPECT_TRUE(login.flag);
}

// The first piece ends mid-object, so Feed gives false. The second completes the object at its
// closing brace and leaves the trailing text unparsed. After that, Feed returns true at once
// without looking at its piece.
TEST(StreamReaderTest, StopsAtTheEndOfTheFirstValue) {
  json::StreamReader reader;
  errors::Result<bool> done = reader.Feed(R"({"username":)");
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);
  done = reader.Feed(R"("a"} not json at all)");
  ASSERT_TRUE(done);
  EXPECT_TRUE(*done);
  // Later pieces are not examined.
  done = reader.Feed("}}}");
  ASSERT_TRUE(done);
  EXPECT_TRUE(*done);
  errors::Result<json::Value> v = reader.Finish();
  ASSERT_TRUE(v);
  ASSERT_EQ(v->members.size(), 1u);
  EXPECT_EQ(v->members[0].second.text, "a");
}

// A top-level number can't end at a piece boundary, so "12" leaves Feed false. Finish then sends
// the end marker, which closes the number "123", kept as its literal text.
TEST(StreamReaderTest, TopLevelNumberNeedsItsEnd) {
  json::StreamReader reader;
  errors::Result<bool> done = reader.Feed("12");
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);  // "123" may follow
  ASSERT_TRUE(reader.Feed("3"));
  errors::Result<json::Value> v = reader.Finish();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, json::Value::Kind::kNumber);
  EXPECT_EQ(v->text, "123");
}

TEST(ParseTest, WholeText) {
  // Numbers keep their literal text, so the first array item reads "1" rather than a converted
  // value.
  errors::Result<json::Value> v = json::Parse(" {\"a\":[1,\"x\",true,null]} \n");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->members.size(), 1u);
  const json::Value& a = v->members[0].second;
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_EQ(a.items[0].text, "1");
  EXPECT_EQ(a.items[1].text, "x");
  EXPECT_TRUE(a.items[2].boolean);
  EXPECT_EQ(a.items[3].kind, json::Value::Kind::kNull);

  struct {
    std::string text;
    std::string error;
  } const failures[] = {
      {"", "unexpected end of JSON input"},
      {"{\"a\":", "unexpected end of JSON input"},
      {"{} x", "json: invalid character \"x\" after top-level value"},
      {"{,}", "json: syntax error"},
  };
  // Parse needs exactly one value. An empty or cut-off text is incomplete, and "{} x" fails naming
  // the first character the parser left unconsumed.
  for (const auto& f : failures) {
    errors::Result<json::Value> r = json::Parse(f.text);
    ASSERT_FALSE(r) << f.text;
    EXPECT_EQ(r.error().message, f.error) << f.text;
  }
}

TEST(EqualFoldTest, SimpleFolding) {
  struct {
    std::string a, b;
    bool equal;
  } const cases[] = {
      {"path", "PATH", true},         {"path", "pAtH", true},
      {"path", "pat", false},         {"k", "\xE2\x84\xAA", true},  // Kelvin sign
      {"s", "\xC5\xBF", true},                                      // long s
      {"\xC3\xA9", "\xC3\x89", true},                               // é É
      {"\xC3\xBF", "\xC5\xB8", true},                               // ÿ Ÿ
      {"\xCF\x83", "\xCE\xA3", true},                               // σ Σ
      {"\xCF\x82", "\xCE\xA3", true},                               // ς Σ
      {"\xD0\xB4", "\xD0\x94", true},                               // д Д
      {"\xD1\x91", "\xD0\x81", true},                               // ё Ё
      {"\xC4\x81", "\xC4\x80", true},                               // ā Ā
      {"\xC5\xBA", "\xC5\xB9", true},                               // ź Ź (odd upper)
      {"i", "\xC4\xB0", false},                                     // İ has no simple fold
      {"i", "\xC4\xB1", false},                                     // ı neither
      {"\xFF", "\xFE", false},  // stray bytes equal only themselves
      {"\xFF", "\xFF", true},
  };
  // Each pair is checked in both orders, since the folding must give the same answer either way. A
  // stray byte maps outside Unicode, so "\xFF" equals only itself.
  for (const auto& c : cases) {
    EXPECT_EQ(json::EqualFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(json::EqualFold(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

}  // namespace
