/*
 * Loads small XML documents from a temporary directory through the SAX reader and checks the
 * returned status, the element ends that reach a handler, its error count and its log. Each call
 * of Read installs a new handler and detaches it afterwards, so the ends and log a test looks at
 * belong to the last document read that way. The reader itself lives on between loads and keeps
 * its schema. The schema tests rewrite a file under the same name to tell a cached schema from one
 * compiled afresh.
 */
#include <gmock/gmock.h>

#include <array>
#include <memory>

#include "host/vSAXDefaultHandler.h"
#include "host/vSAXReader.h"
#include "support/TempDir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CollectingBuffer : public vSAXDefaultBuffer {
 public:
  // The buffer keeps only a reference, so the string must outlive it. The reference also lets the
  // const LogMessage append.
  explicit CollectingBuffer(std::string& log) : m_log(log) {}
  void LogMessage(const char* text) const override { m_log += std::string(text) + "\n"; }
  void LogBadValue(const char*, const char*) const override {}

 private:
  std::string& m_log;
};

/// Lists the ends that it sees. It refuses the start of "badStart", and the ends of "badEnd" and "root".
class RecordingHandler : public vSAXDefaultHandler {
 public:
  // The base, and with it the buffer, is built before the member log exists. Binding the reference
  // that early is allowed, but nothing may be logged until log is constructed, nor after it is
  // destroyed, which happens before the base goes.
  RecordingHandler() : vSAXDefaultHandler(std::make_unique<CollectingBuffer>(log)) {}
  const char* GetSchemaName() const override { return ""; }
  const char* GetNamespace() const override { return ""; }

  std::string log;
  std::vector<std::string> ends;

 private:
  vStatus _OnStartElement(std::string_view name, std::string_view, ZEKSAXAttributes) override {
    return ToStatus(name != "badStart");
  }
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override {
    // The end is recorded before it is judged, so refused ends are listed too. A child of root
    // with the text é gives "root/child=é"; the root has no enclosing element, so its entry starts
    // with the slash.
    ends.push_back(std::string(enclosing) + "/" + std::string(name) + "=" + _GetValue().GetString());
    return ToStatus(name != "badEnd" && name != "root");
  }
};

// Members are destroyed in reverse order: the handler reference goes first, then the reader, and
// the directory with the files last.
class SAXReaderTest : public ::testing::Test {
 protected:
  vStatus Read(std::string_view document) { return Read(m_reader, document); }

  vStatus Read(vSAXReader& reader, std::string_view document) {
    m_handler = ZUN::MakeRefPtr<RecordingHandler>();
    EXPECT_EQ(reader.SetDocumentHandler(m_handler.Get()), kStatusOk);
    const vStatus status = reader.LoadFile(m_files.Write("döc.xml", document));
    // Without this the reader would keep a reference to the handler after the load, and the
    // reference count checked below would not be 1.
    reader.SetDocumentHandler(nullptr);
    return status;
  }

  // The default namespace of the file is that of XML Schema, so an unprefixed rootType such as
  // "int" names a built-in type. Tests call this twice with one name to change a schema behind an
  // unchanged path.
  std::string WriteSchema(const char* name, const std::string& rootType) {
    return m_files.Write(name,
                         "<schema xmlns='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t'>"
                         "<element name='root' type='" +
                             rootType + "'/></schema>");
  }

  test::TempDir m_files;
  vSAXReader m_reader;
  ZUN::vRefPtr<RecordingHandler> m_handler;
};

TEST_F(SAXReaderTest, AnElementsTextIsItsOwnAndARootsEndCannotFail) {
  // The root's own text comes in pieces around the child: "\n a&", then "<b" from the CDATA
  // section, then a space. Joined and trimmed they give "a&<b". The handler refuses the end of
  // root, yet the load succeeds and no error is counted.
  EXPECT_EQ(Read("<p:root xmlns:p='urn:t'>\n a&amp;<p:child> é </p:child><![CDATA[<b]]> </p:root>"), kStatusOk);
  EXPECT_THAT(m_handler->ends, ElementsAre("root/child=é", "/root=a&<b"));
  EXPECT_EQ(m_handler->GetErrorCount(), 0u);

  // Read has already detached the handler, so a second null must do no harm. The reference that
  // remains is m_handler's.
  m_reader.SetDocumentHandler(nullptr);
  EXPECT_EQ(m_handler->GetReferenceCount(), 1u);
}

TEST_F(SAXReaderTest, RefusalsAreCountedAndLocatedAndARefusedStartHidesItsContent) {
  // One element stands on each line, so the line number in a message tells which refusal it
  // belongs to. Neither inner nor badStart itself reports an end, and the refused end of root is
  // not among the two errors.
  Read("<root>\n<badStart>x<inner/></badStart>\n<badEnd/>\n<good/></root>");
  EXPECT_THAT(m_handler->ends, ElementsAre("root/badEnd=", "root/good=", "/root="));
  EXPECT_EQ(m_handler->GetErrorCount(), 2u);
  EXPECT_THAT(m_handler->log, HasSubstr("döc.xml:2: error: element 'badStart'"));
  EXPECT_THAT(m_handler->log, HasSubstr("döc.xml:3: error: element 'badEnd'"));
}

TEST_F(SAXReaderTest, SchemasSwitchAndStaySetWhenTheCacheIsCleared) {
  const std::string integers = WriteSchema("int.xsd", "int");
  const std::string booleans = WriteSchema("bool.xsd", "boolean");
  // The second round returns to schemas that were already used, so switching back is covered as
  // well as switching to a new one. The text 7 is an int but no boolean.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(m_reader.SetXSDSchema(integers, "urn:t"), kStatusOk);
    EXPECT_EQ(Read("<root xmlns='urn:t'>7</root>"), kStatusOk) << m_handler->log;
    ASSERT_EQ(m_reader.SetXSDSchema(booleans, "urn:t"), kStatusOk);
    EXPECT_EQ(Read("\n<root xmlns='urn:t'>7</root>"), kStatusFail);
    EXPECT_THAT(m_handler->log, HasSubstr("döc.xml:2: error"));
  }
  EXPECT_EQ(Read("<root>true</root>"), kStatusFail) << "not in the namespace";

  // A path that cannot be found is refused at once and leaves the boolean schema set. Clearing the
  // cache does not unset it either: 7 still fails and true still passes.
  EXPECT_EQ(m_reader.SetXSDSchema(m_files.PathOf("absent.xsd"), "urn:t"), kStatusFail);
  m_reader.ClearSchemaCache();
  EXPECT_EQ(Read("<root xmlns='urn:t'>7</root>"), kStatusFail);
  EXPECT_EQ(Read("<root xmlns='urn:t'>true</root>"), kStatusOk);

  // A malformed schema is accepted here, and its fault appears in the log of the load that needs
  // it.
  ASSERT_EQ(m_reader.SetXSDSchema(m_files.Write("broken.xsd", "<schema"), "urn:t"), kStatusOk);
  EXPECT_EQ(Read("<root xmlns='urn:t'>true</root>"), kStatusFail);
  EXPECT_THAT(m_handler->log, HasSubstr("broken.xsd:1: error"));
}

TEST_F(SAXReaderTest, ASchemaCompiledByAReaderServesTheNextUntilTheCacheIsCleared) {
  const std::string schema = WriteSchema("shared.xsd", "int");
  const auto withSchema = [&] {
    auto reader = std::make_unique<vSAXReader>();
    EXPECT_EQ(reader->SetXSDSchema(schema, "urn:t"), kStatusOk);
    return reader;
  };
  const std::string integer = "<root xmlns='urn:t'>7</root>", boolean = "<root xmlns='urn:t'>true</root>";
  // The temporary reader lives until the end of the full expression, so it is gone before the next
  // line and can only leave its compiled schema to the cache.
  EXPECT_EQ(Read(*withSchema(), integer), kStatusOk);
  WriteSchema("shared.xsd", "boolean");
  // The file now says boolean. That 7 still passes shows that the file was not compiled again.
  EXPECT_EQ(Read(*withSchema(), integer), kStatusOk) << "compiled by the reader before";

  // A reader that compiled its schema before the clearing leaves it to nobody.
  std::unique_ptr<vSAXReader> older = withSchema();
  EXPECT_EQ(Read(*older, integer), kStatusOk);
  withSchema()->ClearSchemaCache();
  // The older reader must go after the clearing, since the check is that its end does not bring
  // the int schema back into the cache.
  older.reset();
  EXPECT_EQ(Read(*withSchema(), integer), kStatusFail);
  EXPECT_EQ(Read(*withSchema(), boolean), kStatusOk);
}

TEST_F(SAXReaderTest, ASchemaCompiledAheadServesTheNextReaderAndOneWithAFaultIsToldByIt) {
  const std::string schema = WriteSchema("ahead.xsd", "int");
  vSAXReader::CompileAhead(schema, "urn:t");
  // The file changes after the compilation ahead, so accepting 7 below proves that the earlier
  // result was used.
  WriteSchema("ahead.xsd", "boolean");
  const std::string integer = "<root xmlns='urn:t'>7</root>";
  {
    vSAXReader reader;
    ASSERT_EQ(reader.SetXSDSchema(schema, "urn:t"), kStatusOk);
    EXPECT_EQ(Read(reader, integer), kStatusOk) << "compiled ahead";
  }

  const std::string broken = m_files.Write("broken.xsd", "<schema");
  const std::string otherNamespace = WriteSchema("other.xsd", "int");
  // Three faults: text that is not well-formed, a schema whose target is urn:t rather than urn:u,
  // and a missing file. CompileAhead returns nothing, so the fault has to reach whichever reader
  // sets the schema later.
  for (const std::string& path : {broken, otherNamespace, m_files.PathOf("absent.xsd")}) {
    vSAXReader::CompileAhead(path, "urn:u");
  }
  ASSERT_EQ(m_reader.SetXSDSchema(broken, "urn:u"), kStatusOk);
  EXPECT_EQ(Read(integer), kStatusFail);
  EXPECT_THAT(m_handler->log, HasSubstr("broken.xsd:1: error"));
  ASSERT_EQ(m_reader.SetXSDSchema(otherNamespace, "urn:u"), kStatusOk);
  EXPECT_EQ(Read(integer), kStatusFail);
  EXPECT_THAT(m_handler->log, HasSubstr("not a schema of the namespace urn:u"));
}

TEST_F(SAXReaderTest, BrokenAndHostileDocumentsFailAndTheNextOneLoads) {
  const std::string secret = m_files.Write("secret.txt", "secret");
  const std::string documents[] = {"",
                                   "<root><a></root>",
                                   "<root>\xFF</root>",
                                   "<?xml version='1.0' encoding='none'?><root/>",
                                   "<!DOCTYPE root [<!ENTITY e SYSTEM '" + secret + "'>]><root>&e;</root>",
                                   "<!DOCTYPE root SYSTEM '" + secret + "'><root/>",
                                   "<!DOCTYPE root [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;&a;'>]><root>&b;</root>"};
  for (const std::string& document : documents) {
    EXPECT_EQ(Read(document), kStatusFail) << document;
    EXPECT_THAT(m_handler->log, HasSubstr("döc.xml:1: error")) << document;
    EXPECT_THAT(m_handler->ends, ElementsAre()) << document;
    // The same reader loads a plain document after every failure, so no state of the failed parse
    // may linger.
    EXPECT_EQ(Read("<root/>"), kStatusOk);
  }
  EXPECT_EQ(m_reader.LoadFile(m_files.Path()), kStatusFail);

  // A document cannot bring a more lenient schema of its own.
  m_reader.SetXSDSchema(WriteSchema("int.xsd", "int"), "urn:t");
  // This schema declares root without a type, which would admit any content. The document points
  // to it by schemaLocation, but the reader's schema covers urn:t alone, so the load must fail.
  const std::string lenient = m_files.Write(
      "any.xsd",
      "<schema xmlns='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:u'><element name='root'/></schema>");
  EXPECT_EQ(Read("<root xmlns='urn:u' xmlns:i='http://www.w3.org/2001/XMLSchema-instance' i:schemaLocation='urn:u " +
                 lenient + "'/>"),
            kStatusFail);
}

TEST(SAXBufferTest, ATextThatIsNoValueOfTheTypeLeavesTheTargetAlone) {
  std::string log;
  CollectingBuffer buffer(log);
  // The value 9 marks the texts that must be refused, as the target starts at 9. Surrounding
  // blanks and a plus sign are accepted; 256 and -1 lie outside 0 to 255.
  const std::pair<const char*, int> bytes[] = {{" 255\n", 255}, {"+3", 3},  {"256", 9}, {"-1", 9},
                                               {"1 2", 9},      {"2.5", 9}, {"", 9}};
  for (const auto& [text, expected] : bytes) {
    uint8_t value = 9;
    buffer.SetText(text, 1);
    EXPECT_EQ(Succeeded(buffer.GetUint8(value)), expected != 9) << text;
    EXPECT_EQ(value, expected) << text;
  }

  std::array<float, 4> values{9, 9, 9, 9};
  // Reading stops at x. The two numbers before it are already stored as 100 and -0.5, and the
  // remaining elements keep their 9.
  buffer.SetText("1e2\t-.5\n x 4", 1);
  EXPECT_EQ(buffer.GetFloatArray(values), kStatusFail);
  EXPECT_THAT(values, ElementsAre(100, -0.5f, 9, 9));
}

}  // namespace
