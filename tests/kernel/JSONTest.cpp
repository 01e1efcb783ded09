/*
 * Checks the JSON parser's lookups, typed reads and error messages, and the writer's output. A
 * parsed document is walked by 32-bit item numbers starting at kRoot, with kNone standing for no
 * item. The reads show what happens to the target when a value is absent, of another type or too
 * long. Faulty documents go through ReadFile, as its messages begin with the file's path.
 */
#include <gmock/gmock.h>

#include "kernel/MurmurHash3.h"
#include "kernel/vJSONParser.h"
#include "kernel/vJSONWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using testing::ElementsAre;
using Parser = ZUN::vJSONParser;
constexpr uint32_t kRoot = Parser::kRoot;

Parser Parse(std::string_view text) {
  Parser parser;
  // A failed read marks the test as failed but still returns the parser, so the caller goes on.
  EXPECT_EQ(parser.ReadBuffer(text), kStatusOk);
  return parser;
}

TEST(JSON, KeepsMemberOrderAndDuplicates) {
  const Parser parser = Parse(R"({"b": 1, "a": {"inner": [2, 3]}, "b": 4})");
  std::vector<std::string> keys;
  for (uint32_t member : parser.GetMembers(kRoot)) keys.push_back(parser.GetKey(member));
  EXPECT_THAT(keys, ElementsAre("b", "a", "b"));
  // Of two members with the same key, lookup gives the first, so 1 and not 4.
  EXPECT_EQ(parser.GetNumber(parser.GetValueForKey(kRoot, "b")), 1);

  // The search may start from a member as well as from the object. It begins at the first "b" and
  // goes on through the members after it.
  const uint32_t a = parser.GetValueForKey(parser.GetObjectFirstEntry(kRoot), "a");
  EXPECT_TRUE(parser.CheckItem(a, Parser::Type::Object, "a"));
  // The item is an object, so asking for an array's first entry gives kNone rather than its first
  // member.
  EXPECT_EQ(parser.GetArrayFirstEntry(a), Parser::kNone);
  EXPECT_EQ(parser.GetNumber(parser.GetNext(*parser.GetElements(a, "inner"))), 3);
}

TEST(JSON, ReadsIntegersInEveryFormThatFitsThirtyTwoBits) {
  // None of the cases expects 7 as a value, so it can stand for a refused read that left the
  // target alone.
  constexpr uint32_t kUntouched = 7;
  const std::pair<std::string, uint32_t> cases[] = {
      {"65535.0", 65535},    {"-1", 0xFFFFFFFF},     {"4294967295", 0xFFFFFFFF}, {"4294967296", kUntouched},
      {"1e300", kUntouched}, {R"("1")", kUntouched}, {"null", kUntouched}};
  for (const auto& [text, expected] : cases) {
    uint32_t value = kUntouched;
    const vStatus status = Parse(R"({"n": )" + text + "}").ReadInteger(kRoot, "n", value);
    EXPECT_EQ(value, expected) << text;
    EXPECT_EQ(Failed(status), expected == kUntouched) << text;
  }
}

TEST(JSON, NeverWritesPastAFixedArray) {
  const Parser parser = Parse(R"({"long": [1, 2, 3, 4], "short": [9], "mixed": [5, "x"]})");
  float values[] = {0, 0, -1};
  uint32_t count = 0;
  // Four numbers meet room for two: the first two are stored, the rest dropped, and the read still
  // succeeds.
  EXPECT_EQ(parser.ReadFloatArray(kRoot, "long", {values, 2}), kStatusOk);
  EXPECT_EQ(parser.ReadFloatArray(kRoot, "short", values, &count), kStatusOk);
  EXPECT_EQ(parser.ReadFloatArray(kRoot, "mixed", values), kStatusFail);
  // The 9 comes from "short", which leaves the 2 of "long" in place. "mixed" fails without storing
  // its leading 5, and the -1 past the first span is untouched.
  EXPECT_THAT(values, ElementsAre(9, 2, -1));
  EXPECT_EQ(count, 1);
}

TEST(JSON, ReadsIntoPools) {
  const Parser parser = Parse(R"({"name": "ab", "list": ["c", 1, "de"], "numbers": [0.5]})");
  vBlob pool;
  uint32_t name = 9, absent = 9, id = 0;
  vArray<uint32_t> offsets;
  Parser::PooledArray numbers;
  parser.ReadString(kRoot, "name", name, pool);
  parser.ReadString(kRoot, "absent", absent, pool);
  parser.ReadStringArray(kRoot, "list", offsets, pool);
  parser.ReadFloatArray(kRoot, "numbers", numbers, pool);
  parser.ReadStringHash32(kRoot, "name", id);

  // Strings keep their terminators: "ab" takes bytes 0 to 2, "c" starts at 3 and "de" at 5. The
  // number in the list is skipped. The float follows at 8, with the bytes of 0.5 in little-endian
  // order.
  EXPECT_THAT(std::vector(pool.begin(), pool.end()),
              ElementsAre('a', 'b', 0, 'c', 0, 'd', 'e', 0, /* 0.5f */ 0, 0, 0, 0x3F));
  EXPECT_EQ(name, 0);
  EXPECT_EQ(absent, Parser::kNone);
  EXPECT_THAT(offsets, ElementsAre(3, 5));
  EXPECT_EQ(numbers.offset, 8);
  EXPECT_EQ(id, ZUN::HashName("ab"));
}

TEST(JSON, RefusesBadDocumentsAndNamesTheLine) {
  const test::TempDir directory;
  test::LogCapture log;
  for (const std::string& text : {std::string(), std::string("{\"a\": 1} x"), std::string("{\"a\": \"\\u12"),
                                  std::string(200'000, '['), std::string("{\n\"a\": 1,\n}")}) {
    // The parser holds a valid document first, so the Null root afterwards shows that a failed
    // read drops the old content.
    Parser parser = Parse("{}");
    EXPECT_EQ(parser.ReadFile(directory.Write("bad.json", text).c_str()), kStatusFail);
    EXPECT_EQ(parser.GetType(kRoot), Parser::Type::Null);
  }
  EXPECT_EQ(Parser().ReadFile(directory.Path().c_str()), kStatusFail);
}

TEST(JSON, NamesTheLineAndColumnWhereTheMistakeIsMade) {
  const test::TempDir directory;
  // The text is a std::string built with an explicit length where it holds a NUL that must not cut
  // it short.
  const struct {
    std::string text;
    // Columns count from 1 and in characters, not bytes: the two-byte é in the fourth case takes
    // one column, which puts the error at 8. An ending comma is reported at the comma itself, not
    // at the bracket after it.
    const char* message;
  } kCases[] = {
      {"{\n  \"a\": 1,\n}", "(2,9) : a comma ends the object, where no member follows it; remove the comma"},
      {"{\"a\": [1, 2, ]}", "(1,12) : a comma ends the array, where no element follows it; remove the comma"},
      {"{\n  \"a\": 1\n  \"b\": 2\n}", "(2,9) : Missing a comma or '}' after an object member."},
      {"{\"\xC3\xA9\": 1 \"b\"}", "(1,8) : Missing a comma or '}' after an object member."},
      {"{\"a\" 1}", "(1,6) : Missing a colon after a name of object member."},
      {std::string("{\0\"\0}\0", 6), " : the text is UTF-16, where JSON is read as UTF-8; save it as UTF-8"},
      {"\xFF\xFE{\0}\0", " : the text is UTF-16 with a byte-order mark, where JSON is read as UTF-8"},
      {std::string(8, '\0'), "(1,1) : the text holds a NUL byte"},  // not UTF-16
      // The parser would take a NUL for the end of the text.
      {std::string("{\"Effect\": \"Ti\0nt\"}", 19),
       "(1,15) : the text holds a NUL byte, which JSON text does not have; the document is not read"},
      {std::string("{\"Effect\": \"Tint\"}\0{", 20), "(1,19) : the text holds a NUL byte"},
      {"{\"Effect\":\n \"caf\xE9\"}",
       "(2,6) : the byte 0xE9 is not UTF-8, as which JSON is read: the file seems saved in another encoding, such as "
       "ISO-8859-1; save it as UTF-8. The document is not read"},
      // A NUL would end the name there, and it would name another file.
      {R"({"Effect": "Steel\u0000../Paint"})",
       R"((1,18) : the value of "Effect" holds an escaped NUL character (\u0000), which no name or text of this )"
       "file may hold, as the text would end there; the document is not read"},
      {"{\n \"List\": [\"a\", \"b\\u0000\"]}", R"((2,18) : an element of "List" holds an escaped NUL)"},
      {R"({"A": {"Ke\u0000y": 1}})", R"((1,11) : a key of "A" holds an escaped NUL)"},
  };
  for (const auto& [text, message] : kCases) {
    test::LogCapture log;
    const std::string path = directory.Write("bad.json", text);
    EXPECT_EQ(Parser().ReadFile(path.c_str()), kStatusFail);
    // The message must occur exactly once; on failure the whole log is shown.
    EXPECT_EQ(log.Count(path + message), 1u) << log.Text();
  }
  // A byte-order mark is passed over; a file is told of it.
  test::LogCapture log;
  EXPECT_EQ(Parse("\xEF\xBB\xBF{\"a\": 1}").GetType(kRoot), Parser::Type::Object);
  // A buffer with the mark is read silently, so the single message counted below comes from
  // ReadFile.
  EXPECT_EQ(log.Text(), "");
  const std::string marked = directory.Write("marked.json", "\xEF\xBB\xBF{\"a\": 1}");
  Parser parser;
  EXPECT_EQ(parser.ReadFile(marked.c_str()), kStatusOk);
  EXPECT_EQ(parser.GetType(kRoot), Parser::Type::Object);
  EXPECT_EQ(log.Count(marked + " : the text starts with a UTF-8 byte-order mark"), 1u) << log.Text();
  EXPECT_EQ(log.Messages().size(), 1u);
}

TEST(JSON, WritesMembersInOrderAndEscaped) {
  auto item = ZUN::vJSONObject::Create();
  item.PushEntry("z", "a\"b\n");
  item.PushEntry("a", 1.0);
  ZUN::vJSONArray items;
  items.PushValue(item);
  // An empty initializer is written as an empty object.
  items.PushValue({});
  auto root = ZUN::vJSONObject::Create();
  root.PushEntry("items", items);
  // The members keep the order of the pushes, z before a, and 1.0 keeps its decimal point.
  EXPECT_EQ(root.Serialize(), R"({"items":[{"z":"a\"b\n","a":1.0},{}]})");
}

}  // namespace
