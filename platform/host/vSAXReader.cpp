#include "host/vSAXReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUTF8Transcoder.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "host/ZEKISAXContentHandler.h"
#include "host/ZEKISAXErrorHandler.h"
#include "kernel/vFormat.h"
#include "kernel/vImmortal.h"
#include "kernel/vNearName.h"
#include "kernel/vReadFile.h"

namespace {

namespace fs = std::filesystem;
using xercesc::XMLUni;
using Parser = std::unique_ptr<xercesc::SAX2XMLReader>;

bool IsFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

/// A fault that the file has before it is XML, with the line it is on.
struct StructureFault {
  uint32_t line = 1;
  std::string text;
};

/// The XML declaration's encoding, in lower case: "" when it names none.
std::string DeclaredEncoding(std::string_view declaration) {
  std::string lower;
  for (const char byte : declaration) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  const size_t key = lower.find("encoding=");
  constexpr size_t kKey = std::string_view("encoding=").size();
  if (key == std::string::npos || key + kKey >= lower.size()) return {};
  const char quote = lower[key + kKey];
  const size_t end = lower.find(quote, key + kKey + 1);
  return end == std::string::npos ? std::string() : lower.substr(key + kKey + 1, end - key - kKey - 1);
}

/// What Xerces would tell of the file only as "invalid document structure", or as a byte of a sequence: that it is
/// empty; that it is UTF-16 while its declaration says UTF-8, as a file saved as "Unicode" by an editor keeps it; or
/// that it holds bytes that are not UTF-8 while its declaration names no other encoding, as a file saved as ISO-8859-1.
std::optional<StructureFault> FindStructureFault(const std::string& bytes) {
  if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) return StructureFault{.text = "the file is empty"};
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    constexpr size_t kDeclarationBytes = 200;  // of UTF-16: the declaration is on the first line
    std::string declaration;
    for (const char byte : std::string_view(bytes).substr(2, kDeclarationBytes)) {
      if (byte == '>') break;
      if (byte != '\0') declaration += byte;
    }
    if (DeclaredEncoding(declaration) != "utf-8") return std::nullopt;
    return StructureFault{.text = "the text is UTF-16 (it starts with a UTF-16 byte-order mark), and its XML "
                                  "declaration says encoding=\"UTF-8\"; save the file as UTF-8"};
  }
  const bool hasDeclaration = bytes.starts_with("<?xml");
  const std::string encoding = hasDeclaration ? DeclaredEncoding(bytes.substr(0, bytes.find("?>"))) : "";
  if (!encoding.empty() && encoding != "utf-8") return std::nullopt;
  const std::optional<size_t> stray = ZUN::FindNonUtf8(bytes);
  if (!stray) return std::nullopt;
  return StructureFault{
      .line = static_cast<uint32_t>(1 + std::count(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(*stray), '\n')),
      .text = ZUN::Format("the byte 0x%02X is not UTF-8, as which the file is read: it seems saved in another encoding, "
                          "such as ISO-8859-1; save it as UTF-8, or name its encoding in an XML declaration",
                          static_cast<uint8_t>(bytes[*stray]))};
}

/// Files are handed to Xerces as bytes, because it would take some paths for URLs. Null when the file cannot be read,
/// or `fault` says why it cannot be parsed.
std::unique_ptr<xercesc::InputSource> OpenSource(const fs::path& path, std::optional<StructureFault>* fault = nullptr) {
  if (!IsFile(path)) return nullptr;
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  const std::string bytes(std::istreambuf_iterator<char>(file), {});
  if (fault && (*fault = FindStructureFault(bytes))) return nullptr;
  auto owned = std::make_unique<XMLByte[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), owned.get());
  const xercesc::TranscodeFromStr id(reinterpret_cast<const XMLByte*>(path.c_str()), path.native().size(),
                                     "ISO-8859-1");
  return std::make_unique<xercesc::MemBufInputSource>(owned.release(), bytes.size(), id.str(), /*adoptBuffer=*/true);
}

/// Undoes the byte-for-byte widening of `OpenSource`.
std::string PathOfSource(const XMLCh* id) {
  std::string path;
  for (; id && *id; ++id) path += static_cast<char>(*id);
  return path;
}

Parser CreateParser(bool validating) {
  Parser parser(xercesc::XMLReaderFactory::createXMLReader());
  parser->setFeature(XMLUni::fgSAX2CoreValidation, validating);
  parser->setFeature(XMLUni::fgXercesSchema, validating);
  parser->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, validating);
  parser->setFeature(XMLUni::fgXercesDynamic, false);
  parser->setFeature(XMLUni::fgXercesLoadSchema, false);
  parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  return parser;
}

/// Passes the events of one Xerces parser on to the host's two interfaces, for as long as it lives.
/// What a schema's message of a value that is none of its type's owes to a comma, as a list or a number written in a
/// locale that has the decimal comma gives: "value '0,5' does not match any member types of the union".
std::string ExplainComma(const std::string& message) {
  constexpr std::string_view kStart = "value '";
  if (!message.starts_with(kStart)) return message;
  const size_t end = message.find("' does not match", kStart.size());
  if (end == std::string::npos) return message;
  const std::string_view value = std::string_view(message).substr(kStart.size(), end - kStart.size());
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return message;
  const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const bool isDecimal = comma > 0 && comma + 1 < value.size() && isDigit(value[comma - 1]) && isDigit(value[comma + 1]);
  return message + (isDecimal ? "; a number with a decimal point is written 0.5"
                              : "; the values of a list are parted by blanks alone");
}

/// What a schema's message of an element that its parent does not take owes to a slip in its name, as in "element
/// 'MIP_LOD_BIAS' is not allowed for content model 'All(NAME?,MIN_FILTER?,LOD_BIAS?)'": the name of the model that is
/// near, also one that the element's name holds with a word more.
std::string ExplainElementSlip(const std::string& message) {
  constexpr std::string_view kStart = "element '", kModel = "' is not allowed for content model '";
  if (!message.starts_with(kStart)) return message;
  const size_t nameEnd = message.find(kModel, kStart.size());
  if (nameEnd == std::string::npos) return message;
  const std::string_view text = message;
  const std::string_view name = text.substr(kStart.size(), nameEnd - kStart.size());
  std::vector<std::string_view> names;  // the model's elements; its groups, such as All and Sequence, open brackets
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  for (size_t at = nameEnd + kModel.size(); at < text.size();) {
    const size_t end = std::find_if_not(text.begin() + at, text.end(), isNameChar) - text.begin();
    if (end > at && (end == text.size() || text[end] != '(')) names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::string hint = ZUN::DescribeNearName(name, names);
  if (hint.empty()) {
    const auto within = std::ranges::find_if(names, [&](std::string_view each) { return ZUN::IsPartOf(each, name); });
    if (within != names.end()) hint = " (one that is near: \"" + std::string(*within) + "\")";
  }
  return message + hint;
}

class EventBridge final : public xercesc::DefaultHandler {
 public:
  EventBridge(xercesc::SAX2XMLReader& parser, ZEKISAXContentHandler& content, ZEKISAXErrorHandler& errors)
      : m_parser(parser), m_content(content), m_errors(errors) {
    _Attach(this);
  }
  ~EventBridge() override { _Attach(nullptr); }

  bool CompileSchema(const std::string& path, const std::string& targetNamespace) {
    m_includeFolder = fs::path(path).parent_path();
    return _Run(path, [&](const xercesc::InputSource& source) {
      const xercesc::Grammar* grammar = m_parser.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
      if (!grammar || _ToUtf8(grammar->getTargetNamespace()) != targetNamespace) {
        _Fail({path, 0, "not a schema of the namespace " + targetNamespace});
      }
    });
  }

  /// With a namespace, a root element outside it ends the reading: each element would be an error of its own.
  bool Parse(const std::string& path, const std::string& rootNamespace, uint64_t maxBytes) {
    m_rootNamespace = rootNamespace;
    m_content.StartDocument(path);
    std::error_code error;
    if (const uintmax_t size = fs::file_size(path, error); !error && size > maxBytes) {
      _Fail({path, 0,
             "the file has " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                 " that such a file may have"});
      return false;
    }
    return _Run(path, [&](const xercesc::InputSource& source) { m_parser.parse(source); });
  }

  void setDocumentLocator(const xercesc::Locator* const locator) override { m_locator = locator; }

  void startElement(const XMLCh* const uri, const XMLCh* const name, const XMLCh* const,
                    const xercesc::Attributes& attributes) override {
    if (m_rootNamespace) _CheckRootNamespace(_ToUtf8(uri), _ToUtf8(name));
    std::vector<ZEKSAXAttribute> converted;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
      converted.push_back({_ToUtf8(attributes.getLocalName(i)), _ToUtf8(attributes.getValue(i))});
    }
    m_content.StartElement(_ToUtf8(name), converted, _GetLine());
    _StopIfTold();
  }

  void characters(const XMLCh* const text, const XMLSize_t length) override {
    m_content.Characters(_ToUtf8(text, length));
    _StopIfTold();
  }

  void endElement(const XMLCh* const, const XMLCh* const name, const XMLCh* const) override {
    m_content.EndElement(_ToUtf8(name));
    _StopIfTold();
  }

  /// Throwing is how a handler stops Xerces, here before it has read a single declaration.
  void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
    m_stopLine = _GetLine();
    throw xercesc::SAXException("a DOCTYPE is not allowed");
  }

  xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    if (!m_includeFolder) return nullptr;
    const fs::path name = _ToUtf8(systemId);
    return name.has_parent_path() ? nullptr : OpenSource(*m_includeFolder / name).release();
  }

  void warning(const xercesc::SAXParseException& exception) override { m_errors.Warning(_Describe(exception)); }

  void error(const xercesc::SAXParseException& exception) override {
    m_failed = true;
    m_errors.Error(_Describe(exception));
    _StopIfTold();
  }

  void fatalError(const xercesc::SAXParseException& exception) override { _Fail(_Describe(exception)); }

 private:
  void _Attach(EventBridge* bridge) {
    m_parser.setContentHandler(bridge);
    m_parser.setErrorHandler(bridge);
    m_parser.setLexicalHandler(bridge);
    m_parser.setEntityResolver(bridge);
  }

  template <class Read>
  bool _Run(const std::string& path, const Read& read) {
    try {
      std::optional<StructureFault> fault;
      if (const auto source = OpenSource(path, &fault)) {
        read(*source);
      } else {
        _Fail(fault ? ZEKSAXProblem{path, fault->line, fault->text} : ZEKSAXProblem{path, 0, "the file cannot be read"});
      }
    } catch (const xercesc::SAXException& exception) {
      if (m_content.HasStopped()) return false;  // the handler has told why
      _Fail({path, m_stopLine, _ToUtf8(exception.getMessage())});
    } catch (const xercesc::XMLException& exception) {
      _Fail({path, 0, _ToUtf8(exception.getMessage())});
    } catch (const xercesc::OutOfMemoryException&) {
      _Fail({path, 0, "out of memory"});
    }
    return !m_failed;
  }

  /// Throwing is the only way to stop Xerces.
  void _StopIfTold() const {
    if (m_content.HasStopped()) throw xercesc::SAXException("the handler stopped reading");
  }

  void _Fail(const ZEKSAXProblem& problem) {
    m_failed = true;
    m_errors.FatalError(problem);
  }

  void _CheckRootNamespace(const std::string& uri, const std::string& name) {
    const std::string expected = *std::exchange(m_rootNamespace, std::nullopt);
    if (expected.empty() || uri == expected) return;
    m_stopLine = _GetLine();
    const std::string found = uri.empty() ? "has no namespace" : "is in the namespace " + uri;
    throw xercesc::SAXException(("the root element '" + name + "' " + found + ": it needs xmlns=\"" + expected +
                                 "\", and nothing in the file is read without it")
                                    .c_str());
  }

  uint32_t _GetLine() const { return m_locator ? static_cast<uint32_t>(m_locator->getLineNumber()) : 0; }

  ZEKSAXProblem _Describe(const xercesc::SAXParseException& exception) {
    return {PathOfSource(exception.getSystemId()), static_cast<uint32_t>(exception.getLineNumber()),
            ExplainElementSlip(ExplainComma(_ToUtf8(exception.getMessage())))};
  }

  std::string _ToUtf8(const XMLCh* text) { return _ToUtf8(text, xercesc::XMLString::stringLen(text)); }

  std::string _ToUtf8(const XMLCh* text, XMLSize_t length) {
    constexpr size_t kMaxBytesPerUnit = 3;
    std::string result(length * kMaxBytesPerUnit, '\0');
    XMLSize_t eaten = 0;
    result.resize(m_utf8.transcodeTo(text, length, reinterpret_cast<XMLByte*>(result.data()), result.size(), eaten,
                                     xercesc::XMLTranscoder::UnRep_RepChar));
    return result;
  }

  xercesc::SAX2XMLReader& m_parser;
  ZEKISAXContentHandler& m_content;
  ZEKISAXErrorHandler& m_errors;
  xercesc::XMLUTF8Transcoder m_utf8{XMLUni::fgUTF8EncodingString, 0};
  const xercesc::Locator* m_locator = nullptr;
  std::optional<fs::path> m_includeFolder;  // set only for schemas
  std::optional<std::string> m_rootNamespace;  // until the root element has been seen
  uint32_t m_stopLine = 0;
  bool m_failed = false;
};

/// Parsers that hold a compiled schema, left by the readers that are done with them for the next reader of the same
/// schema: compiling one takes milliseconds, and short-lived readers would each compile it again. Any thread.
class ParserShelf {
 public:
  /// What a parser of the shelf was compiled under: a parser compiled before the last Clear is not left here.
  using Generation = uint64_t;

  Generation GetGeneration() {
    const std::lock_guard lock(m_mutex);
    return m_generation;
  }

  /// A parser of the schema, or null.
  Parser Take(const std::string& schemaPath) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_parsers.find(schemaPath);
    if (found == m_parsers.end()) return nullptr;
    Parser parser = std::move(found->second);
    m_parsers.erase(found);
    return parser;
  }

  void Leave(const std::string& schemaPath, Parser parser, Generation generation) {
    const std::lock_guard lock(m_mutex);
    if (generation == m_generation && m_parsers.count(schemaPath) < kMostParsersOfASchema) {
      m_parsers.emplace(schemaPath, std::move(parser));
    }
  }

  /// The schemas may have changed on disk. The generation of the parsers compiled from now on.
  Generation Clear() {
    std::multimap<std::string, Parser> dropped;  // destroyed outside the lock
    const std::lock_guard lock(m_mutex);
    dropped.swap(m_parsers);
    return ++m_generation;
  }

 private:
  /// As many as readers of one schema live at once, which is one or two.
  static constexpr size_t kMostParsersOfASchema = 2;

  std::mutex m_mutex;
  std::multimap<std::string, Parser> m_parsers;
  Generation m_generation = 0;
};

/// Never destroyed: readers may be destroyed during exit.
ParserShelf& GetParserShelf() {
  static ZUN::vImmortal<ParserShelf> s_shelf;
  return *s_shelf;
}

}  // namespace

struct vSAXReader::State {
  std::string schemaPath;
  std::string schemaNamespace;
  // A parser holds one grammar per namespace, and schemas share theirs. The empty path's parser does not validate.
  std::map<std::string, Parser> parsersBySchema;
  ParserShelf::Generation generation = GetParserShelf().GetGeneration();
  std::shared_ptr<ZEKISAXContentHandler> content;
  std::shared_ptr<ZEKISAXErrorHandler> errors;

  ~State() {
    for (auto& [path, parser] : parsersBySchema) {
      if (parser && !path.empty()) GetParserShelf().Leave(path, std::move(parser), generation);
    }
  }
};

namespace {

/// Never terminated: readers may be destroyed during exit, and the host may use the library as well.
void InitializeXerces() {
  [[maybe_unused]] static const bool initialized = (xercesc::XMLPlatformUtils::Initialize(), true);
}

/// Takes what compiling a schema ahead finds, so that it can be told later by the reader that compiles it again.
class Unheard final : public ZEKISAXContentHandler, public ZEKISAXErrorHandler {
 public:
  bool HasHeardAnything() const { return m_hasHeard; }

  void StartDocument(std::string_view) override {}
  void StartElement(std::string_view, ZEKSAXAttributes, uint32_t) override {}
  void Characters(std::string_view) override {}
  void EndElement(std::string_view) override {}
  void Warning(const ZEKSAXProblem&) override { m_hasHeard = true; }
  void Error(const ZEKSAXProblem&) override { m_hasHeard = true; }
  void FatalError(const ZEKSAXProblem&) override { m_hasHeard = true; }

 private:
  bool m_hasHeard = false;
};

}  // namespace

vSAXReader::vSAXReader() : m_state(std::make_unique<State>()) { InitializeXerces(); }

void vSAXReader::CompileAhead(const std::string& path, const std::string& targetNamespace) noexcept {
  try {
    InitializeXerces();
    if (!IsFile(path)) return;
    const ParserShelf::Generation generation = GetParserShelf().GetGeneration();
    Parser parser = CreateParser(/*validating=*/true);
    Unheard unheard;
    const bool compiled = EventBridge(*parser, unheard, unheard).CompileSchema(path, targetNamespace);
    // A schema with anything to tell is left to the reader that sets it, which tells it.
    if (compiled && !unheard.HasHeardAnything()) GetParserShelf().Leave(path, std::move(parser), generation);
  } catch (...) {
    // It only saves time: the reader that sets the schema compiles it.
  }
}

vSAXReader::~vSAXReader() = default;

vStatus vSAXReader::SetXSDSchema(const std::string& path, const std::string& targetNamespace) {
  if (!IsFile(path)) return kStatusFail;
  m_state->schemaPath = path;
  m_state->schemaNamespace = targetNamespace;
  return kStatusOk;
}

void vSAXReader::ClearSchemaCache() {
  m_state->parsersBySchema.clear();
  m_state->generation = GetParserShelf().Clear();
}

vStatus vSAXReader::SetDocumentHandler(ZEKBaseUnknown* handler) {
  m_state->content = handler ? handler->QueryInterface<ZEKISAXContentHandler>() : nullptr;
  m_state->errors = handler ? handler->QueryInterface<ZEKISAXErrorHandler>() : nullptr;
  return ToStatus(!handler || (m_state->content && m_state->errors));
}

vStatus vSAXReader::LoadFile(const std::string& path, uint64_t maxBytes) {
  State& state = *m_state;
  if (!state.content || !state.errors) return kStatusFail;

  Parser& parser = state.parsersBySchema[state.schemaPath];
  if (!parser && !state.schemaPath.empty()) parser = GetParserShelf().Take(state.schemaPath);
  if (!parser) {
    const bool validating = !state.schemaPath.empty();
    Parser created = CreateParser(validating);
    if (validating &&
        !EventBridge(*created, *state.content, *state.errors).CompileSchema(state.schemaPath, state.schemaNamespace)) {
      return kStatusFail;
    }
    parser = std::move(created);
  }
  const std::string rootNamespace = state.schemaPath.empty() ? std::string() : state.schemaNamespace;
  return ToStatus(EventBridge(*parser, *state.content, *state.errors).Parse(path, rootNamespace, maxBytes));
}
