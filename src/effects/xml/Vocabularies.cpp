/*
 * Turns names from effect files into enumerators or bit masks, and enumerators back into keywords.
 * Vertex attributes and colour masks are searched in small tables that pair each name with its
 * value, while stage masks and keywords rely on the position-based vocabularies of the header. No
 * state is kept between calls.
 */
#include "effects/xml/Vocabularies.h"

#include <initializer_list>
#include <utility>

#include "effects/vEffectKeywords.h"

namespace {

template <class Value>
vStatus Lookup(std::string_view text, Value* target, std::initializer_list<std::pair<std::string_view, Value>> table) {
  // The comparison is exact. When nothing matches, `*target` keeps what the caller put there.
  for (const auto& [name, value] : table) {
    if (name != text) continue;
    *target = value;
    return kStatusOk;
  }
  return kStatusFail;
}

}  // namespace

std::string DataTypeVocabulary::DescribeNear(std::string_view text) const {
  static constexpr std::pair<std::string_view, std::string_view> kGlslNames[] = {
      {"vec2", "float2"}, {"vec3", "float3"}, {"vec4", "float4"}, {"mat4", "mat4x4"}, {"dmat4", "mat4x4d"}};
  // GLSL names are tried first, by exact match: "mat4" gives " (the GLSL mat4 is mat4x4 here)".
  // Any other text gets the general search for a near name.
  for (const auto& [glsl, name] : kGlslNames) {
    if (text == glsl) return " (the GLSL " + std::string(glsl) + " is " + std::string(name) + " here)";
  }
  return Vocabulary<13>::DescribeNear(text);
}

vStatus ParseVertexAttribute(const vSAXDefaultBuffer& buffer, vEffectPass::Attribute* target) {
  using enum vEffectPass::Attribute;
  return Lookup(buffer.GetString(), target,
                {{"TextureCoordinates1", TextureCoordinates1},
                 {"TextureCoordinates2", TextureCoordinates2},
                 {"Tangent", Tangent},
                 {"Binormal", Binormal}});
}

vStatus ParseColorWriteMask(const vSAXDefaultBuffer& buffer, uint32_t* target) {
  // The whole text must be one entry: "Red" gives 1 and "All" gives 15, but "Red Green" matches
  // nothing and fails.
  const vStatus status = Lookup(buffer.GetString(), target,
                                {{"Red", 0b0001}, {"Green", 0b0010}, {"Blue", 0b0100}, {"All", 0b1111}, {"None", 0}});
  if (Failed(status)) buffer.LogBadValue(buffer.GetString().c_str(), "ColorWriteMask");
  return status;
}

vStatus ParseStageMask(const vSAXDefaultBuffer& buffer, uint32_t* mask) {
  *mask = 0;
  // A stage's position in ParseStage is its bit: VertexStage (0) and ComputeStage (5) give 1 + 32
  // = 33. An empty list succeeds with 0.
  for (const ZUN::vString& name : buffer.GetVStringArray()) {
    uint32_t stage = 0;
    if (Failed(ParseStage(name.View(), &stage))) return kStatusFail;
    *mask |= 1u << stage;
  }
  return kStatusOk;
}

// These return "" for a value past the end of the vocabulary, as for one whose entry is "".
const char* GetKeyword(vEffectSamplerType value) { return ParseSamplerType.GetName(value); }
const char* GetKeyword(vEffectImageType value) { return ParseImageType.GetName(value); }
const char* GetKeyword(vEffectImageFormat value) { return ParseImageFormat.GetName(value); }
const char* GetKeyword(vEffectLayoutQualifier value) { return ParseLayoutQualifier.GetName(value); }
const char* GetKeyword(vEffectMemoryQualifier value) { return ParseMemoryQualifier.GetName(value); }
const char* GetKeyword(vEffectStreamQualifier value) { return ParseStreamQualifier.GetName(value); }
