/*
 * Builds a constant buffer's description from the SAX events of its XML file. Most work happens
 * when an element ends: the children of a UNIFORM fill one scratch uniform, and the end of the
 * UNIFORM appends it to the block or to the open STRUCT. Mistakes that would only show later in
 * shaders are logged as warnings, while bad names and sizes that do not fit fail the reading. Once
 * the file is read, SetFileName compares the file's name with the declared one, and
 * CreateConstantBuffer uses the finished description.
 */
#include "effects/xml/vSAXConstantBufferHandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>

#include "effects/BlockAlignment.h"
#include "effects/BlockFootprint.h"
#include "effects/client/ClientNames.h"
#include "effects/vConstantBuffer.h"
#include "effects/vSemanticManager.h"
#include "effects/xml/Vocabularies.h"
#include "effects/xml/vSAXFxValueBuffer.h"
#include "graphics/vConstantsBlock.h"
#include "kernel/vFormat.h"
#include "kernel/vNearName.h"

// The order must match kElementNames, since a name's position there is cast to this type: "TYPE"
// stands at position 6, and so does Type. Add or move an entry in both places.
enum class vSAXConstantBufferHandler::Element {
  Unknown,
  Name,
  ConstantBuffer,
  Usage,
  RasterizerUpdate,
  Uniform,
  Type,
  DefaultValue,
  Semantic,
  FullSemantic,
  ArraySize,
  UserType,
  Struct,
  Size,
  UiMinValue,
  UiMaxValue,
  UiStepValue,
  SecondaryType,
};

namespace {

using Type = vEffectParameter::Type;

// The leading "" keeps position 0 for Unknown, as the lookup never matches an empty text.
constexpr Vocabulary kElementNames("", "NAME", "CONSTANT_BUFFER", "USAGE", "RASTERIZER_UPDATE", "UNIFORM", "TYPE",
                                   "DEFAULT_VALUE", "SEMANTIC", "FULL_SEMANTIC", "ARRAY_SIZE", "USER_TYPE", "STRUCT",
                                   "SIZE", "UI_MIN_VALUE", "UI_MAX_VALUE", "UI_STEP_VALUE", "SECONDARY_TYPE");

/// How many numbers a default value of that type has; 0 for a type that has none.
constexpr uint32_t CountComponents(Type type) {
  switch (type) {
    case Type::Int:
    case Type::Bool:
    case Type::Float: return 1;
    case Type::Float2: return 2;
    case Type::Float3: return 3;
    case Type::Float4: return 4;
    case Type::Float4x4:
    case Type::Double4x4: return 16;
    default: return 0;
  }
}

/// The bytes of a value of `type`, which is what `read` puts into zeroed storage.
template <class Value, class Read>
std::vector<std::byte> ReadBytes(Type type, const Read& read) {
  // Zeroed first, so that components missing from the text stay 0.
  Value value{};
  read(value);
  // Value may be larger than the type needs, and only the leading GetSize(type) bytes are kept. It
  // must not be smaller, as `first` requires that many bytes to be there.
  const auto bytes = std::as_bytes(std::span(&value, 1)).first(vEffectParameter::GetSize(type));
  return {bytes.begin(), bytes.end()};
}

std::vector<std::byte> ParseValue(const vSAXDefaultBuffer& text, Type type) {
  switch (type) {
    case Type::Int: return ReadBytes<int32_t>(type, [&](auto& value) { text.GetInt32(value); });
    case Type::Bool: return ReadBytes<bool>(type, [&](auto& value) { text.GetBoolean(value); });
    case Type::Double4x4:
      return ReadBytes<std::array<double, 16>>(type, [&](auto& value) { text.GetDoubleArray(value); });
    // The float vectors and the float matrix share one buffer of sixteen floats, which ReadBytes
    // cuts to the type's size.
    default: return ReadBytes<std::array<float, 16>>(type, [&](auto& value) { text.GetFloatArray(value); });
  }
}

}  // namespace

vSAXConstantBufferHandler::vSAXConstantBufferHandler(bool tellsWarnings)
    : vSAXDefaultHandler(std::make_unique<vSAXFxValueBuffer>()), m_tellsWarnings(tellsWarnings) {}

const char* vSAXConstantBufferHandler::GetNamespace() const { return kEffectNamespace; }

bool vSAXConstantBufferHandler::IsDeclaredName(std::string_view fileName) const { return m_desc.blockName == fileName; }

std::string_view vSAXConstantBufferHandler::GetDeclaredName() const { return m_desc.blockName.View(); }

// Call it after the file is read, because the declared name is empty until then. `fileName` must
// not be null. On refusal the description keeps its former name.
vStatus vSAXConstantBufferHandler::SetFileName(const char* fileName) {
  if (IsDeclaredName(fileName)) {
    ZUN::LogQova(ZUN::kLogError, "The name specified in the xml file must be different from the file name");
    return kStatusFail;
  }
  m_desc.name = fileName;
  return kStatusOk;
}

// Uses the description as it stands, so SetFileName has to come first for the buffer to carry its
// file's name.
vConstantBuffer* vSAXConstantBufferHandler::CreateConstantBuffer() const {
  return vConstantBuffer::CreateInstance(m_desc);
}

vSAXConstantBufferHandler::Element vSAXConstantBufferHandler::_GetElement(std::string_view name) {
  Element element = Element::Unknown;
  // The result is ignored on purpose: a failed lookup leaves `element` at Unknown, which both
  // event handlers turn into a failure when it is the element's own name.
  kElementNames(name, &element);
  return element;
}

vStatus vSAXConstantBufferHandler::_OnStartElement(std::string_view name, std::string_view, ZEKSAXAttributes) {
  switch (_GetElement(name)) {
    case Element::Unknown: return kStatusFail;
    case Element::Uniform:
      // One scratch uniform serves all UNIFORM elements, those of structures included. Without
      // this reset, a semantic, array size or default would carry over to the next one.
      m_uniform = {};
      m_defaultValue.clear();
      m_defaultValueCount = 0;
      return kStatusOk;
    case Element::Struct:
      // Only one structure can be open, as a single pointer tracks it; a STRUCT inside another
      // fails the reading.
      if (m_currentStruct) return kStatusFail;
      m_currentStruct = m_desc.userTypes.Emplace();
      return ToStatus(m_currentStruct != nullptr);
    default: return kStatusOk;
  }
}

// Values are taken here rather than at the start, because an element's text is complete only once
// it ends. `enclosingName` settles what NAME and UNIFORM belong to.
vStatus vSAXConstantBufferHandler::_OnEndElement(std::string_view name, std::string_view enclosingName) {
  const vSAXDefaultBuffer& value = _GetValue();
  const Element enclosing = _GetElement(enclosingName);
  switch (_GetElement(name)) {
    case Element::Unknown: return kStatusFail;
    // Both checks need the whole block. Repeats are told first, so they are logged even when the
    // size then fails.
    case Element::ConstantBuffer: _TellRepeatedUniforms(); return ToStatus(_CheckBlockSize());
    case Element::Usage: break;
    case Element::Name:
      // The check comes before the name is stored, and it covers blocks, uniforms and structures
      // alike.
      if (!_CheckName(name)) return kStatusFail;
      _ReadName(enclosing);
      break;
    case Element::RasterizerUpdate:
      m_desc.rasterizerSemantic = vSemanticManager::GetRasterizerSemantic(value.GetString().c_str());
      break;
    case Element::FullSemantic:
      if (!value.GetString().empty()) m_desc.AddFullSemantinc(value.GetString().c_str());
      break;
    case Element::Uniform:
      // The parent decides the destination: a parameter of the block or a member of the open
      // structure. Under any other parent the uniform is dropped without an error.
      if (enclosing == Element::ConstantBuffer) return ToStatus(_AddUniform());
      if (enclosing == Element::Struct) return ToStatus(_AddMember());
      break;
    case Element::Type:
      // An unknown type does not stop the reading: the parser leaves `m_uniform.type` alone, so it
      // keeps what the reset at the start of the UNIFORM gave it.
      if (Failed(ParseDataType(value, &m_uniform.type))) {
        _Warn("TYPE '" + value.GetString() + "' is no type of a uniform" +
              ParseDataType.DescribeNear(value.GetString()) + "; the uniform is read as int");
      }
      break;
    case Element::DefaultValue: _ReadDefaultValue(); break;
    case Element::Semantic: m_uniform.semantic = value.GetVString(); break;
    case Element::ArraySize: value.GetUint32(m_uniform.arraySize); break;
    case Element::UserType:
      // The name of a structure type is held to the same form as a NAME.
      if (!_CheckName(name)) return kStatusFail;
      m_uniform.userTypeName = value.GetVString();
      break;
    case Element::UiMinValue: value.GetFloat(m_uniform.uiRange.x); break;
    case Element::UiMaxValue: value.GetFloat(m_uniform.uiRange.y); break;
    case Element::UiStepValue: value.GetFloat(m_uniform.uiRange.z); break;
    case Element::SecondaryType:
      // As with TYPE, an unknown name only warns and leaves the field as it was.
      if (Failed(ParseSecondaryType(value, &m_uniform.secondaryType))) {
        _Warn("SECONDARY_TYPE '" + value.GetString() + "' is none of the names that it takes" +
              ParseSecondaryType.DescribeNear(value.GetString()) + "; the uniform is no colour");
      }
      break;
    case Element::Struct: {
      // The pointer is cleared before the check, so the structure counts as closed whatever the
      // check finds.
      const vConstantBufferDesc::UserType* structure = std::exchange(m_currentStruct, nullptr);
      return ToStatus(structure && _CheckStructSize(*structure));
    }
    case Element::Size:
      // SIZE has a meaning only inside a STRUCT; elsewhere it fails the reading.
      if (!m_currentStruct) return kStatusFail;
      value.GetUint32(m_currentStruct->size);
      break;
  }
  return kStatusOk;
}

// Names of blocks, members and structures reach GLSL as they are, so their form is checked whatever the schema said.
bool vSAXConstantBufferHandler::_CheckName(std::string_view element) {
  const std::string& name = _GetValue().GetString();
  // A null fault means that the name is well formed. Otherwise it is the text of the complaint,
  // and the false returned here ends the reading with a failure.
  const char* const fault = client_names::FindNameFault(name, client_names::Use::Shape);
  if (fault) Log(std::string(element) + " '" + client_names::Quote(name) + "': " + fault, LogType::Error);
  return !fault;
}

// The engine allocates a structure by its SIZE, rounded up to its alignment, and the GLSL compiler lays it out by its
// members: a shader would read past what was allocated.
bool vSAXConstantBufferHandler::_CheckStructSize(const vConstantBufferDesc::UserType& structure) {
  // The index comes from pointer distance, so `structure` must be an element of `m_desc.userTypes`
  // and not a copy.
  const auto index = static_cast<size_t>(&structure - m_desc.userTypes.begin());
  const BlockFootprint needed = BlockFootprint::OfStructures(m_desc)[index];
  // With a SIZE of 20 and an alignment of 16, 32 bytes are allocated, so members that take 32
  // bytes still pass.
  const uint64_t allocated = AlignInBlock(structure.size, static_cast<uint32_t>(needed.alignment));
  if (allocated >= needed.size) return true;
  Log(ZUN::Format("STRUCT '%s': its SIZE %u is smaller than its members, which take %llu bytes",
                  client_names::Quote(structure.name).c_str(), structure.size,
                  static_cast<unsigned long long>(needed.size)),
      LogType::Error);
  return false;
}

// A structure's SIZE is the file's word, up to four billion bytes: one that no block holds is told where it is used.
bool vSAXConstantBufferHandler::_CheckStructUniformSize() {
  const int32_t index = m_desc.FindUserType(m_uniform.userTypeName.GetString());
  // A name that matches no structure passes, since there is no size to judge here.
  if (index == vConstantBufferDesc::kNoUserType) return true;
  const vConstantBufferDesc::UserType& structure = m_desc.userTypes[index];
  // The product is taken in 64 bits: a SIZE of 4000000000 in an array of 2 makes 8000000000, which
  // would wrap in 32 bits and might slip under the limit. An array size of 0 counts as one
  // element.
  const uint64_t size = uint64_t{structure.size} * std::max(m_uniform.arraySize, 1u);
  if (size <= vConstantsBlock::kMaxSize) return true;
  const std::string count = m_uniform.arraySize > 1 ? ZUN::Format("ARRAY_SIZE %u of ", m_uniform.arraySize) : "";
  Log(ZUN::Format("UNIFORM '%s': its %sSTRUCT '%s' takes %llu bytes, more than the %u that a constants block holds",
                  client_names::Quote(m_uniform.name.View()).c_str(), count.c_str(),
                  client_names::Quote(structure.name).c_str(), static_cast<unsigned long long>(size),
                  vConstantsBlock::kMaxSize),
      LogType::Error);
  return false;
}

bool vSAXConstantBufferHandler::_CheckBlockSize() {
  // The default data grows with the uniforms appended, so its size at the end of the block is the
  // size of the block.
  const uint32_t size = m_desc.defaultData.Size();
  if (size <= vConstantsBlock::kMaxSize) return true;
  Log(ZUN::Format("the block '%s' takes %u bytes, and a constants block holds at most %u",
                  client_names::Quote(m_desc.blockName).c_str(), size, vConstantsBlock::kMaxSize),
      LogType::Error, /*namesLine=*/false);
  return false;
}

// Told after the block, once for each name, however often it is given again.
void vSAXConstantBufferHandler::_TellRepeatedUniforms() {
  if (!m_tellsWarnings) return;
  for (const std::string& name : m_repeatedNames) {
    // The entry exists already, because _CheckUniform puts a name in the map before it lists it as
    // repeated.
    const Repeat& repeat = m_uniformNames[name];
    // `count` leaves out the first declaration: 1 reads as "twice", and 2 as "3 times".
    const std::string times = repeat.count == 1 ? "twice" : std::to_string(repeat.count + 1) + " times";
    Log(ZUN::Format("the uniform %s is declared %s, again on line %u", name.c_str(), times.c_str(), repeat.line),
        LogType::Warning, /*namesLine=*/false);
  }
}

// NAME occurs under three parents, and the enclosing element tells which name is meant.
void vSAXConstantBufferHandler::_ReadName(Element enclosing) {
  if (enclosing == Element::ConstantBuffer) m_desc.blockName = _GetValue().GetVString();
  if (enclosing == Element::Uniform) m_uniform.name = _GetValue().GetVString();
  if (enclosing == Element::Struct && m_currentStruct) m_currentStruct->name = _GetValue().GetVString();
}

void vSAXConstantBufferHandler::_ReadDefaultValue() {
  m_defaultValue.clear();
  std::istringstream words(_GetValue().GetString());
  // Counts the words between whitespace, apart from the parsing below, so that _CheckUniform can
  // compare the count with what the type takes: "1 0 0" counts 3.
  m_defaultValueCount = static_cast<uint32_t>(std::distance(std::istream_iterator<std::string>(words), {}));
  // Relies on the type and array size read so far, so TYPE and ARRAY_SIZE should precede
  // DEFAULT_VALUE. An array gets no default bytes.
  if (m_uniform.arraySize <= 1) m_defaultValue = ParseValue(_GetValue(), m_uniform.type);
  // Has to follow the parsing, because it discards the parsed bytes when a number is out of range.
  _CheckDefaultRange();
}

/// A number past what its type holds reads as infinity, or wraps, and a shader that reads it draws nothing that shows.
void vSAXConstantBufferHandler::_CheckDefaultRange() {
  const bool isInteger = m_uniform.type == Type::Int;
  // The limit follows the type: 3000000000 is too much for an int, whose limit is 2147483647, and
  // 1e39 is too much for a float.
  const double largest = isInteger                           ? double(std::numeric_limits<int32_t>::max())
                         : m_uniform.type == Type::Double4x4 ? std::numeric_limits<double>::max()
                                                             : double(std::numeric_limits<float>::max());
  std::istringstream words(_GetValue().GetString());
  for (std::string word; words >> word;) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // Words that do not begin with a number, such as "true", are passed over. One beyond even a
    // double, such as 1e400, comes back from strtod as infinity and is caught by isfinite.
    if (end == word.c_str() || (std::isfinite(value) && std::abs(value) <= largest)) continue;
    _Warn(ZUN::Format("the DEFAULT_VALUE of %s holds %s, beyond what %s holds; its default is 0",
                      m_uniform.name.GetString(), word.c_str(), isInteger ? "a 32-bit integer" : "its type"));
    // With no bytes left, _AddUniform skips its copy. The count stays, so a wrong number of values
    // is still told.
    m_defaultValue.clear();
    return;
  }
}

void vSAXConstantBufferHandler::_Warn(const std::string& message) {
  if (m_tellsWarnings) Log(message, LogType::Warning);
}

/// Says what the shaders or the materials would otherwise show only as a fault of their own.
void vSAXConstantBufferHandler::_CheckUniform() {
  const std::string name(m_uniform.name.View());
  if (name.empty()) {
    _Warn("a UNIFORM has no NAME; no shader that declares the block compiles");
  } else if (const auto [entry, isFirst] = m_uniformNames.try_emplace(name); !isFirst && entry->second.count++ == 0) {
    entry->second.line = _GetValue().GetLine();
    m_repeatedNames.push_back(name);
  }
  _CheckSemantic();
  const uint32_t components = CountComponents(m_uniform.type);
  // Skips uniforms without a default, types that take none, and arrays. A float3 given "1 0" has 2
  // values where 3 are due, and its last component stays 0.
  if (m_defaultValueCount != 0 && components != 0 && m_uniform.arraySize <= 1 && m_defaultValueCount != components) {
    _Warn(ZUN::Format("the DEFAULT_VALUE of %s has %u values where its type takes %u; %s", name.c_str(),
                      m_defaultValueCount, components,
                      m_defaultValueCount < components ? "the others are 0" : "the extra ones are ignored"));
  }
}

// An unknown semantic leaves its uniform out of the block, which shows as a compile error in a sound shader.
void vSAXConstantBufferHandler::_CheckSemantic() {
  const char* const semantic = m_uniform.semantic.GetString();
  uint16_t index = 0;
  uint32_t frequency = 0;
  // Only success matters here; the index and frequency are thrown away.
  if (m_uniform.semantic.IsEmpty() || Succeeded(vSemanticManager::GetSemantic(semantic, index, frequency))) return;
  std::string near;
  // Walks the registered names until a null ends them. The loop does not stop at a match, so the
  // last near name is the one suggested.
  for (uint32_t each = 0; const char* known = vSemanticManager::GetSemanticName(each); ++each) {
    if (ZUN::EqualsIgnoringCase(known, semantic) || ZUN::IsOneSlipApart(known, semantic)) near = known;
  }
  // The temporary string behind `c_str()` lives until the whole call ends, so Format can still
  // read it.
  _Warn(
      ZUN::Format("the SEMANTIC %s of %s is no semantic that the host registered%s; %s is left out of the block, so "
                  "shaders that read it do not compile",
                  semantic, m_uniform.name.GetString(),
                  near.empty() ? "" : (" (one that is near: " + near + ")").c_str(), m_uniform.name.GetString()));
}

bool vSAXConstantBufferHandler::_AddUniform() {
  // Comes before anything that can refuse the uniform, so its warnings are logged either way.
  _CheckUniform();
  // An element of an array takes at least a vector's 16 bytes in the block's layout.
  constexpr uint32_t kMinArrayStride = 16;
  // Dividing the limit, rather than multiplying the array size by 16, keeps a huge ARRAY_SIZE from
  // overflowing.
  if (m_uniform.arraySize > vConstantBufferDesc::kMaxSize / kMinArrayStride) {
    Log(ZUN::Format("UNIFORM '%s': its ARRAY_SIZE %u takes more than the %u bytes that a constants block holds",
                    client_names::Quote(m_uniform.name.View()).c_str(), m_uniform.arraySize, vConstantsBlock::kMaxSize),
        LogType::Error);
    return false;
  }
  const bool isStruct = m_uniform.type == Type::Struct;
  if (isStruct && !_CheckStructUniformSize()) return false;
  // A uniform with a semantic takes another path, on which the DEFAULT_VALUE of the file is not
  // copied.
  if (!m_uniform.semantic.IsEmpty()) {
    return isStruct ? m_desc.AppendAutoStructParameter(m_uniform) : m_desc.AppendAutoParameter(m_uniform);
  }
  if (isStruct) return m_desc.AppendUserStructParameter(m_uniform);

  // The type may have changed since the default was read, so it is copied by its own length, over zeros.
  const uint32_t countBefore = m_desc.parameters.Count();
  if (!m_desc.AppendUserParameter(m_uniform)) return false;
  // An append may succeed without adding a parameter. The count shows it, and without this test
  // the default would be written over the uniform that was last before.
  if (m_desc.parameters.Count() > countBefore && !m_defaultValue.empty()) {
    const uint32_t offset = m_desc.parameters.Last().offset;
    // Never copies past the end of the data: a default of 64 bytes at offset 32 in 48 bytes of
    // data is cut to 16.
    const size_t size = std::min<size_t>(m_defaultValue.size(), m_desc.defaultData.Size() - offset);
    std::memcpy(m_desc.defaultData.Data() + offset, m_defaultValue.data(), size);
  }
  return true;
}

bool vSAXConstantBufferHandler::_AddMember() {
  // A member must be numeric or a structure, so textures, samplers and the like are refused.
  if (!m_currentStruct || !(vEffectParameter::IsNumeric(m_uniform.type) || m_uniform.type == Type::Struct))
    return false;
  // Name, type and array size are what a member takes from the scratch uniform; a semantic,
  // default value or UI range given inside a STRUCT is dropped.
  return m_currentStruct->members.Append({.name = m_uniform.name,
                                          .type = m_uniform.type,
                                          .arraySize = m_uniform.arraySize,
                                          .userType = 0,
                                          .secondaryType = {}});
}
