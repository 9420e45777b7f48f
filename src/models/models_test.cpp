/*
 * Exercises the models' JSON writing, the reading of stored texts, request decoding and validation
 * through gtest. In JsonFormTest, each table case pairs a lambda that builds and marshals a record
 * with the exact text it must produce, and each case runs as its own named test. The reading tests
 * check that NUL padding is stripped and that keys match in any letter case. They also check that
 * a failed read leaves the target as it was, except in the two-step UnmarshalJSON of composed
 * answers. The validation tests follow an error from a single enumeration check up through the
 * composites that records and listings wrap around it.
 */
#include "models/models.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace models;
using namespace std::string_literals;

// ---- JSON form ------------------------------------------------------------

struct FormCase {
  // Becomes the test's name suffix through the generator at the end of the instantiation, so it
  // must be unique and a valid gtest identifier.
  const char* name;
  // Called only inside the test body, so the record is built and marshalled when each test runs.
  std::function<std::string()> marshal;
  // Exact text: key order, escaping and left-out fields all count.
  std::string want;
};

class JsonFormTest : public testing::TestWithParam<FormCase> {};

// A whole-string comparison, so an extra key, a changed order or different escaping fails.
TEST_P(JsonFormTest, Writes) { EXPECT_EQ(GetParam().marshal(), GetParam().want); }

// Every field holds a non-empty value, so every key appears. FileType "file" and IconType "image"
// are allowed values, which lets the round-trip and validation tests reuse this entry as a valid
// one.
FileBasicEntry FullEntry() {
  return FileBasicEntry{
      .DisplayName = "d",
      .FileType = {"file"},
      .IconType = {"image"},
      .Link = "l",
      .Mode = {420},
      .ModifiedTick = {"t"},
      .ModifiedTime = {"2024-05-01 08:30:00"},
      .Name = {"a.png"},
      .Readonly = true,
      .Rights = {"rw"},
      .RootPath = "/srv/a.png",
      .Size = {"1234"},
      .TimeTag = "tt",
  };
}

// Cases are grouped by the rule they pin down; the last argument names each test after its
// FormCase name.
INSTANTIATE_TEST_SUITE_P(
    Records, JsonFormTest,
    testing::Values(
        // The envelope: empty, failure, every field, markup and raw UTF-8.
        FormCase{"EnvelopeEmpty", [] { return ResponseJSON{}.MarshalJSON(); }, "{}"},
        FormCase{"EnvelopeFailure",
                 [] { return ResponseJSON{.Error = "EOF", .Success = -1}.MarshalJSON(); },
                 R"({"error":"EOF","success":-1})"},
        FormCase{"EnvelopeAll",
                 [] {
                   // Positional: Error "e", Scope 3, Success -1001, written as error, scope,
                   // success.
                   return ResponseJSON{"e", 3, -1001}.MarshalJSON();
                 },
                 R"({"error":"e","scope":3,"success":-1001})"},
        FormCase{"EnvelopeMarkup",
                 [] { return ResponseJSON{.Error = "a<b>&c", .Success = -1}.MarshalJSON(); },
                 R"({"error":"a\u003cb\u003e\u0026c","success":-1})"},
        FormCase{"EnvelopeChinese",
                 [] { return ResponseJSON{.Error = "请先登录", .Success = -1001}.MarshalJSON(); },
                 R"({"error":"请先登录","success":-1001})"},

        // Composed answers: the merge rule's four outcomes.
        FormCase{"BothEmpty", [] { return ResponseSystemMemory{}.MarshalJSON(); }, "{}"},
        FormCase{"ResultOnly",
                 [] { return ResponseSystemMemory{.Result = SystemMemory{42}}.MarshalJSON(); },
                 R"({"result":{"usage":42}})"},
        FormCase{"EnvelopeOnly",
                 [] { return ResponseSystemMemory{.Error = "EOF", .Success = -1}.MarshalJSON(); },
                 R"({"error":"EOF","success":-1})"},
        FormCase{"EnvelopeThenResult",
                 [] {
                   // The envelope keys come first and result after them, as the expected text
                   // shows.
                   return ResponseSystemMemory{
                       .Error = "EOF", .Success = -1, .Result = SystemMemory{42}}
                       .MarshalJSON();
                 },
                 R"({"error":"EOF","success":-1,"result":{"usage":42}})"},

        // Zero values are left out, down to an empty payload.
        FormCase{"MemoryZero",
                 [] { return ResponseSystemMemory{.Result = SystemMemory{}}.MarshalJSON(); },
                 R"({"result":{}})"},
        FormCase{"CpuZero", [] { return ResponseSystemCPU{.Result = SystemCPU{}}.MarshalJSON(); },
                 R"({"result":{}})"},
        FormCase{"CpuUsageOnly",
                 [] { return ResponseSystemCPU{.Result = SystemCPU{.Usage = 12}}.MarshalJSON(); },
                 R"({"result":{"usage":12}})"},
        FormCase{"CpuFull",
                 [] {
                   // Positional: temperature -5, then usage 12. The negative temperature is
                   // written, while zero values are left out.
                   return ResponseSystemCPU{.Result = SystemCPU{-5, 12}}.MarshalJSON();
                 },
                 R"({"result":{"temperature":-5,"usage":12}})"},
        FormCase{
            "InfoFull",
            [] {
              // The last field is the largest uint64, 18446744073709551615, which must appear in
              // full exact digits.
              return ResponseSystemInfo{.Result = SystemInfo{"x86_64", "2024-05-01 08:30:00", "h",
                                                             "6.1", "linux", "debian", "12",
                                                             18446744073709551615u}}
                  .MarshalJSON();
            },
            R"({"result":{"arch":"x86_64","date":"2024-05-01 08:30:00","hostname":"h","kernelVersion":"6.1",)"
            R"("os":"linux","platform":"debian","platformVersion":"12","uptime":18446744073709551615}})"},

        // Keys never left out: absent is null, empty is [].
        FormCase{
            "NetworkNoDns",
            [] {
              // dnsList is absent yet written as null, while the empty string fields are left out.
              return ResponseNetworkStatus{.Result = NetworkStatus{.DefaultInterface = "eth0",
                                                                   .Gateway = "10.0.0.1",
                                                                   .NetworkInfo = "success"}}
                  .MarshalJSON();
            },
            R"({"result":{"defaultInterface":"eth0","dnsList":null,"gateway":"10.0.0.1","networkInfo":"success"}})"},
        FormCase{
            "NetworkFull",
            [] {
              // Positional over all nine fields in key order; "<x>" shows markup escaped inside
              // lists too.
              return NetworkStatus{"eth0", std::vector<std::string>{"1.1.1.1", "<x>"},
                                   "dhcp", "g",
                                   "4",    "6",
                                   "m",    "n",
                                   "p"}
                  .MarshalJSON();
            },
            R"({"defaultInterface":"eth0","dnsList":["1.1.1.1","\u003cx\u003e"],"dnsProto":"dhcp","gateway":"g",)"
            R"("ipv4":"4","ipv6":"6","macAddr":"m","networkInfo":"n","proto":"p"})"},
        FormCase{"NetworkEmptyDns",
                 [] { return NetworkStatus{.DNSList = std::vector<std::string>{}}.MarshalJSON(); },
                 R"({"dnsList":[]})"},
        FormCase{"DhcpAbsent", [] { return ResponseNetworkDhcp{}.MarshalJSON(); },
                 R"({"result":null})"},
        FormCase{
            "DhcpEmpty",
            [] { return ResponseNetworkDhcp{.Result = std::vector<NetworkDhcp>{}}.MarshalJSON(); },
            R"({"result":[]})"},
        FormCase{
            "DhcpFailure",
            [] {
              // A failed answer with no payload still ends with result:null, because a list result
              // is never left out.
              return ResponseNetworkDhcp{.Error = "exit status 1", .Success = -1}.MarshalJSON();
            },
            R"({"error":"exit status 1","success":-1,"result":null})"},
        FormCase{
            "DhcpClients",
            [] {
              // Positional: expires, hostname, ipAddr, macAddr. Empty strings inside a client are
              // left out, so the second client shows only expires.
              return ResponseNetworkDhcp{
                  .Result = std::vector<NetworkDhcp>{{"", "pc", "192.168.1.2", "aa:bb"},
                                                     {"1h", "", "", ""}}}
                  .MarshalJSON();
            },
            R"({"result":[{"hostname":"pc","ipAddr":"192.168.1.2","macAddr":"aa:bb"},{"expires":"1h"}]})"},
        FormCase{"ListingEmpty",
                 [] {
                   // An empty entries list is written [], while an absent one is written null
                   // (next case).
                   return FileBasicListResponse{
                       .Result = FileBasicListResponseResult{std::vector<FileBasicEntry>{}}}
                       .MarshalJSON();
                 },
                 R"({"result":{"entries":[]}})"},
        FormCase{
            "ListingAbsentEntries",
            [] {
              // A default result has absent entries, written null, yet the result object itself
              // still appears.
              return FileBasicListResponse{.Result = FileBasicListResponseResult{}}.MarshalJSON();
            },
            R"({"result":{"entries":null}})"},

        // Entries: mode 0 left out, every key in field order.
        FormCase{
            "EntryDir",
            [] {
              // 2147484141 is bit 31 (2147483648, directory) plus 493, which is rwxr-xr-x; the
              // mode stays a plain integer in the JSON.
              return FileBasicEntry{.FileType = {"dir"},
                                    .Mode = {2147484141},
                                    .ModifiedTime = {"2024-05-01 08:30:00"},
                                    .Name = {"data"},
                                    .RootPath = "/srv/data",
                                    .Size = {"4096"}}
                  .MarshalJSON();
            },
            R"({"fileType":"dir","mode":2147484141,"modifiedTime":"2024-05-01 08:30:00","name":"data",)"
            R"("rootPath":"/srv/data","size":"4096"})"},
        FormCase{"EntryModeZero",
                 [] {
                   // Mode is left at 0, so no mode key appears; the other empty fields are left
                   // out too.
                   return FileBasicEntry{.FileType = {"file"}, .IconType = {"other"}, .Name = {"x"}}
                       .MarshalJSON();
                 },
                 R"({"fileType":"file","iconType":"other","name":"x"})"},
        FormCase{
            "EntryInvalidName",
            [] { return FileBasicEntry{.Name = {"a\xFF"}, .RootPath = "/t/a\xFF"}.MarshalJSON(); },
            R"({"name":"a\ufffd","rootPath":"/t/a\ufffd"})"},
        FormCase{
            "EntryFull", [] { return FullEntry().MarshalJSON(); },
            R"({"displayName":"d","fileType":"file","iconType":"image","link":"l","mode":420,"modifiedTick":"t",)"
            R"("modifiedTime":"2024-05-01 08:30:00","name":"a.png","readonly":true,"rights":"rw",)"
            R"("rootPath":"/srv/a.png","size":"1234","timeTag":"tt"})"},

        // Login and requests.
        FormCase{"LoginSuccess",
                 [] {
                   // The token is written as given; an empty token is left out (next case).
                   return ResponseActionLogin{.Result = ResponseActionLoginResult{"a.b.c"}}
                       .MarshalJSON();
                 },
                 R"({"result":{"token":"a.b.c"}})"},
        FormCase{
            "LoginEmptyToken",
            [] { return ResponseActionLogin{.Result = ResponseActionLoginResult{}}.MarshalJSON(); },
            R"({"result":{}})"},
        FormCase{"RequestLogin",
                 [] {
                   // Positional: password first, then username, the same as the key order.
                   return RequestActionLogin{"p", "u"}.MarshalJSON();
                 },
                 R"({"password":"p","username":"u"})"},
        FormCase{
            "RequestList",
            [] {
              // Positional: filter, order, orderBy, path, search, showHidden. The named types take
              // their own braces around the string.
              return FileBasicListRequest{{"f"}, {"date"}, "o", {"/"}, "s", true}.MarshalJSON();
            },
            R"({"filter":"f","order":"date","orderBy":"o","path":"/","search":"s","showHidden":true})"},
        FormCase{"BinaryIsJson",
                 [] {
                   // MarshalBinary gives the same text MarshalJSON would.
                   return ResponseSystemCPU{.Result = SystemCPU{1, 2}}.MarshalBinary();
                 },
                 R"({"result":{"temperature":1,"usage":2}})"},
        FormCase{"BinaryOfAbsent", [] { return models::MarshalBinary<SystemCPU>(nullptr); }, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- reading stored texts -------------------------------------------------

TEST(UnmarshalBinaryTest, StripsNulBytesAndKeepsTargetOnFailure) {
  // Starts from non-zero values so the read can be seen to replace them.
  SystemCPU cpu{1, 2};
  // The s suffix keeps the embedded NULs, since a plain literal would end the view at the first
  // one. "USAGE" still fills Usage because key case is ignored.
  ASSERT_TRUE(cpu.UnmarshalBinary("\0\0{\"temperature\":50,\"USAGE\":7}\0"s));
  EXPECT_EQ(cpu, (SystemCPU{50, 7}));

  // A fresh record is read, so keys missing from the text are cleared.
  ASSERT_TRUE(cpu.UnmarshalBinary(R"({"usage":3})"));
  // Temperature drops to 0 because UnmarshalRecord decodes into a fresh record before copying it
  // over.
  EXPECT_EQ(cpu, (SystemCPU{0, 3}));

  // Each text fails at a different stage: a type mismatch, a non-integer number, trailing text,
  // nothing left after trimming, and an unclosed object.
  const std::string failures[] = {
      R"({"usage":"high"})",  // type error after a partial read
      R"({"temperature":9,"usage":1.5})",
      R"({"usage":3} x)",  // trailing text
      "\0\0"s,             // nothing but NUL bytes
      R"({"usage":3)",
  };
  for (const std::string& bytes : failures) {
    EXPECT_FALSE(cpu.UnmarshalBinary(bytes)) << bytes;
    // After every failure the record still holds {0, 3} from the last successful read.
    EXPECT_EQ(cpu, (SystemCPU{0, 3})) << bytes;
  }
  errors::Result<void> r = cpu.UnmarshalBinary(R"({"usage":"high"})");
  ASSERT_FALSE(r);
  // The message names the JSON kind found, the field key and the expected type.
  EXPECT_EQ(r.error().message, R"(json: cannot unmarshal string into field "usage" of type int64)");
}

TEST(UnmarshalBinaryTest, RoundTripsEveryShape) {
  // One full entry and one default entry, so both the every-key shape and the all-empty shape must
  // survive the trip.
  FileBasicListResponse listing{
      .Result = FileBasicListResponseResult{std::vector<FileBasicEntry>{FullEntry(), {}}}};
  FileBasicListResponse back;
  ASSERT_TRUE(back.UnmarshalBinary(listing.MarshalBinary()));
  EXPECT_EQ(back, listing);

  NetworkStatus status{.DNSList = std::vector<std::string>{}, .IPV4 = "10.0.0.2"};
  // Starts with a DNS entry that the read must clear; the empty list must come back as [] and not
  // as absent.
  NetworkStatus status_back{.DNSList = std::vector<std::string>{"x"}};
  ASSERT_TRUE(status_back.UnmarshalBinary(status.MarshalBinary()));
  EXPECT_EQ(status_back, status);

  // A failure envelope together with a result, so both parts must be read back.
  ResponseNetworkDhcp dhcp{
      .Error = "e", .Success = -1, .Result = std::vector<NetworkDhcp>{{"", "h", "1.2.3.4", "m"}}};
  ResponseNetworkDhcp dhcp_back;
  ASSERT_TRUE(dhcp_back.UnmarshalBinary(dhcp.MarshalBinary()));
  EXPECT_EQ(dhcp_back, dhcp);

  // The largest uint64 must come back exactly equal after the round trip.
  SystemInfo info{.Uptime = 18446744073709551615u};
  SystemInfo info_back;
  ASSERT_TRUE(info_back.UnmarshalBinary(info.MarshalBinary()));
  EXPECT_EQ(info_back, info);
}

TEST(UnmarshalJsonTest, ReadsEnvelopeThenResult) {
  // Every field is set, so the test can see which fields each read replaces.
  ResponseSystemCPU answer{.Error = "old", .Scope = 1, .Success = -1, .Result = SystemCPU{1, 1}};

  // Both reads succeed; keys in any letter case.
  ASSERT_TRUE(answer.UnmarshalJSON(R"({"ERROR":"EOF","success":-1,"Result":{"usage":42}})"));
  // Scope is now 0 and temperature is 0, since both the envelope read and the payload read start
  // from fresh values.
  EXPECT_EQ(answer, (ResponseSystemCPU{.Error = "EOF", .Success = -1, .Result = SystemCPU{0, 42}}));

  // The first read fails: the target is untouched.
  errors::Result<void> r = answer.UnmarshalJSON(R"({"error":1,"result":{"usage":7}})");
  ASSERT_FALSE(r);
  // A type mismatch in the envelope read leaves every field as it was.
  EXPECT_EQ(r.error().message,
            R"(json: cannot unmarshal number into field "error" of type string)");
  EXPECT_EQ(answer, (ResponseSystemCPU{.Error = "EOF", .Success = -1, .Result = SystemCPU{0, 42}}));

  // The second read fails: the envelope is already copied, Result stays.
  r = answer.UnmarshalJSON(R"({"error":"new","result":{"usage":"x"}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            R"(json: cannot unmarshal string into field "result.usage" of type int64)");
  // The envelope read replaced Error and cleared Success to 0; Result keeps usage 42 because the
  // payload read failed.
  EXPECT_EQ(answer, (ResponseSystemCPU{.Error = "new", .Result = SystemCPU{0, 42}}));

  // No "result": the payload becomes absent.
  ASSERT_TRUE(answer.UnmarshalJSON("{}\0"s));
  EXPECT_EQ(answer, ResponseSystemCPU{});
}

TEST(UnmarshalJsonTest, BinaryLeavesTargetWhenSecondReadFails) {
  ResponseSystemMemory answer{.Error = "keep"};
  // Unlike UnmarshalJSON, UnmarshalBinary keeps the target whole when the payload read fails, here
  // on an array where an object is expected.
  EXPECT_FALSE(answer.UnmarshalBinary(R"({"error":"new","result":[1]})"));
  EXPECT_EQ(answer, ResponseSystemMemory{.Error = "keep"});
}

// ---- request bodies -------------------------------------------------------

TEST(RequestTest, ListRequestFieldsAndTypes) {
  struct {
    std::string body;
    std::string path;
    std::string error;
  } const cases[] = {
      {R"({"path":"/tmp"})", "/tmp", ""},
      {R"({"PATH":"/a"})", "/a", ""},
      {R"({"Path":"/b","order":"Date","filter":"x","search":"y","orderBy":"z","showHidden":true})",
       "/b", ""},
      {R"({"path":"/c","showHidden":"yes"})", "/c",
       R"(json: cannot unmarshal string into field "showHidden" of type bool)"},
      {R"({"path":5})", "", R"(json: cannot unmarshal number into field "path" of type string)"},
      {R"([{"path":"/d"}])", "",
       "json: cannot unmarshal array into value of type FileBasicListRequest"},
      {"null", "", ""},
  };
  // Decoding does not validate, so "Date" is accepted. A top-level null succeeds and leaves the
  // defaults, while an array fails and names the target type.
  for (const auto& c : cases) {
    // Every body is valid JSON, so each failure comes from decoding alone.
    errors::Result<json::Value> v = json::Parse(c.body);
    ASSERT_TRUE(v) << c.body;
    FileBasicListRequest req;
    errors::Result<void> r = json::Decode(*v, req);
    // Checked on failure too: a field read before the type error, such as path "/c", stays set.
    EXPECT_EQ(req.Path.value, c.path) << c.body;
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.body << ": " << r.error().message;
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

// ---- validation -----------------------------------------------------------

TEST(ValidateTest, Enumerations) {
  const FormatRegistry formats;
  struct {
    // Lambdas defer each check, so one table can mix all three enumeration types.
    std::function<Validation()> validate;
    std::string error;  // empty: valid
  } const cases[] = {
      {[&] { return FileOrder{"date"}.Validate(formats); }, ""},
      {[&] { return FileOrder{"filename"}.Validate(formats); }, ""},
      {[&] { return FileOrder{"Date"}.Validate(formats); },
       " in body should be one of [date size filetype filename]"},
      {[&] { return FileOrder{""}.Validate(formats); },
       " in body should be one of [date size filetype filename]"},
      {[&] { return FileType{"dir"}.Validate(formats); }, ""},
      {[&] { return FileType{"link"}.Validate(formats); }, " in body should be one of [file dir]"},
      {[&] { return IconType{"other"}.Validate(formats); }, ""},
      {[&] { return IconType{"pdf"}.Validate(formats); },
       " in body should be one of [archive image video music doc other]"},
  };
  // A failure must match the unnamed message exactly, with code 606 and in "body" and an empty
  // name, because nothing has named it yet.
  for (const auto& c : cases) {
    Validation v = c.validate();
    if (c.error.empty()) {
      EXPECT_TRUE(v) << v.error().Text();
      continue;
    }
    ASSERT_FALSE(v) << c.error;
    EXPECT_EQ(v.error().Text(), c.error);
    EXPECT_EQ(v.error().code, 606);
    EXPECT_EQ(v.error().in, "body");
    EXPECT_EQ(v.error().name, "");
  }
  Validation v = FileOrder{"Date"}.Validate(formats);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().value, "Date");
  // The rejected value is kept as given, and the allowed list follows kValues order.
  EXPECT_EQ(v.error().values, (std::vector<std::string>{"date", "size", "filetype", "filename"}));

  // Pointer gives an owned copy equal to the original.
  std::unique_ptr<IconType> copy = IconType{"doc"}.Pointer();
  EXPECT_EQ(*copy, IconType{"doc"});
}

TEST(ValidateTest, Request) {
  const FormatRegistry formats;
  // An empty order is skipped by CheckProperty, so a default request passes.
  EXPECT_TRUE(FileBasicListRequest{}.Validate(formats));
  EXPECT_TRUE(FileBasicListRequest{.Order = {"date"}}.Validate(formats));

  Validation v = FileBasicListRequest{.Order = {"Date"}}.Validate(formats);
  ASSERT_FALSE(v);
  // The request names the failure "order" and wraps it in a 422 composite holding one error.
  EXPECT_EQ(v.error().code, 422);
  ASSERT_EQ(v.error().errors.size(), 1u);
  EXPECT_EQ(v.error().errors[0].name, "order");
  EXPECT_EQ(v.error().errors[0].Text(),
            "order in body should be one of [date size filetype filename]");
  // Text joins the composite's message to its held error with a colon and a newline.
  EXPECT_EQ(
      v.error().Text(),
      "validation failure list:\norder in body should be one of [date size filetype filename]");
}

TEST(ValidateTest, EntryCollectsEveryFailure) {
  const FormatRegistry formats;
  EXPECT_TRUE(FullEntry().Validate(formats));
  EXPECT_TRUE(FileBasicEntry{}.Validate(formats));  // empty values are not checked

  // Both failures are collected, fileType then iconType, not just the first one.
  Validation v = FileBasicEntry{.FileType = {"DIR"}, .IconType = {"x"}}.Validate(formats);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().Text(),
            "validation failure list:\n"
            "fileType in body should be one of [file dir]\n"
            "iconType in body should be one of [archive image video music doc other]");
}

TEST(ValidateTest, ListingNamesTheFirstFailingEntry) {
  const FormatRegistry formats;
  // Five copies of a valid entry; entries 3 and 4 are then changed to invalid values.
  std::vector<FileBasicEntry> entries(5, FullEntry());
  entries[3].IconType = {"pdf"};
  entries[4].FileType = {"bad"};  // never reached: the first failing entry ends the check
  FileBasicListResponse answer{.Result = FileBasicListResponseResult{entries}};

  Validation v = answer.Validate(formats);
  ASSERT_FALSE(v);
  // answer -> result -> entry 3 -> iconType, each level a composite.
  const ValidationError* e = &v.error();
  // Three composite levels, each holding exactly one error, lead down to the leaf.
  for (int level = 0; level < 3; ++level) {
    ASSERT_TRUE(e->composite);
    ASSERT_EQ(e->errors.size(), 1u);
    e = &e->errors[0];
  }
  // Each enclosing level put its prefix in front through ValidateName, so the leaf holds the whole
  // dotted path, entry index included.
  EXPECT_EQ(e->name, "result.result.entries.3.iconType");
  // Each composite level adds its own heading line above the single leaf message.
  EXPECT_EQ(v.error().Text(),
            "validation failure list:\n"
            "validation failure list:\n"
            "validation failure list:\n"
            "result.result.entries.3.iconType in body should be one of [archive image video music "
            "doc other]");

  // A listing with no result has nothing to check and passes.
  EXPECT_TRUE(FileBasicListResponse{}.Validate(formats));
  // ContextValidate accepts even data that Validate rejects, because no check runs in context.
  EXPECT_TRUE(answer.ContextValidate(ValidateContext{}, formats));
  EXPECT_TRUE(FileOrder{"Date"}.ContextValidate(ValidateContext{}, formats));
}

TEST(ValidationErrorTest, NamingAndText) {
  // FileType::kValues converts to the span parameter; the value "x" is only carried along.
  ValidationError named = ValidationError::EnumFailed("x", FileType::kValues);
  named.ValidateName("iconType");
  named.ValidateName("");  // an empty property changes nothing
  // A second, non-empty name goes in front with a dot.
  named.ValidateName("a");
  EXPECT_EQ(named.name, "a.iconType");
  EXPECT_EQ(named.Text(), "a.iconType in body should be one of [file dir]");

  // An empty composite prints only its message, with no colon.
  EXPECT_EQ(ValidationError::Composite({}).Text(), "validation failure list");
}

}  // namespace
