#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/vEffectPass.h"
#include "host/vSAXDefaultBuffer.h"
#include "kernel/vNearName.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"

/// The names of an enumeration in effect files. A name's position is its value; "" marks a value without a name.
/// Called as a parser, it leaves the target alone when the text is none of the names. Case matters.
template <size_t Count>
class Vocabulary {
 public:
  template <class... Names>
  constexpr explicit Vocabulary(Names... names) : m_names{names...} {}

  template <class Value>
  vStatus operator()(std::string_view text, Value* target) const {
    for (size_t i = 0; i < Count && !text.empty(); ++i) {
      if (text != m_names[i]) continue;
      *target = static_cast<Value>(i);
      return kStatusOk;
    }
    return kStatusFail;
  }

  template <class Value>
  vStatus operator()(const vSAXDefaultBuffer& buffer, Value* target) const {
    return (*this)(std::string_view(buffer.GetString()), target);
  }

  /// The name that is `text` but for case, or null.
  const char* FindIgnoringCase(std::string_view text) const {
    for (const char* name : m_names) {
      if (*name && ZUN::EqualsIgnoringCase(name, text)) return name;
    }
    return nullptr;
  }

  /// " (names are case-sensitive: "NAME")" or " (one that is near: "NAME")" for a text that is none of the names.
  std::string DescribeNear(std::string_view text) const {
    std::vector<std::string_view> names;
    for (const char* name : m_names) {
      if (*name) names.emplace_back(name);
    }
    return ZUN::DescribeNearName(text, names);
  }

  template <class Value>
  constexpr const char* GetName(Value value) const {
    return static_cast<size_t>(value) < Count ? m_names[static_cast<size_t>(value)] : "";
  }

 private:
  std::array<const char*, Count> m_names;
};

template <class... Names>
Vocabulary(Names...) -> Vocabulary<sizeof...(Names)>;

inline constexpr Vocabulary ParseFillMode("Wireframe", "Solid");
inline constexpr Vocabulary ParseCullMode("None", "Front", "Back");
inline constexpr Vocabulary ParseShadingRate("e2x2", "e4x4");
inline constexpr Vocabulary ParseCompareFunc("Never", "Equal", "NotEqual", "Less", "LessEqual", "Greater",
                                             "GreaterEqual", "Always");
inline constexpr Vocabulary ParseStencilOp("Keep", "Zero", "Replace", "IncrementSat", "DecrementSat", "Invert",
                                           "Increment", "Decrement");
inline constexpr Vocabulary ParseBlendFactor("Zero", "One", "SrcColor", "OneMinusSrcColor", "SrcAlpha",
                                             "OneMinusSrcAlpha", "DstColor", "OneMinusDstColor", "DstAlpha",
                                             "OneMinusDstAlpha", "ConstFactor", "OneMinusConstFactor", "Src1Color",
                                             "OneMinusSrc1Color", "Src1Alpha", "OneMinusSrc1Alpha");
inline constexpr Vocabulary ParseBlendOp("Add", "Subtract", "RevSubtract", "Min", "Max");
inline constexpr Vocabulary ParseLogicOp("Clear", "Set", "Copy", "CopyInverted", "Noop", "Invert", "And", "NAnd", "Or",
                                         "NOr", "XOr", "Equiv", "AndReverse", "OrReverse", "OrInverted");
inline constexpr Vocabulary ParseFilter("Nearest", "Linear", "None");
inline constexpr Vocabulary ParseCompareMode("None", "CompareRefToTexture");
inline constexpr Vocabulary ParseWrapMode("Repeat", "ClampToEdge", "ClampToBorder", "Mirror", "MirrorOnce");
/// The types of uniforms and varyings. The GLSL name of one of them, which a shader's author types first, is told with
/// its name here.
class DataTypeVocabulary : public Vocabulary<13> {
 public:
  using Vocabulary<13>::Vocabulary;
  /// As a vocabulary's, or " (the GLSL vec3 is float3 here)".
  std::string DescribeNear(std::string_view text) const;
};
inline constexpr DataTypeVocabulary ParseDataType("int", "bool", "float", "float2", "float3", "float4", "mat4x4",
                                                  "mat4x4d", "texture", "sampler", "buffer", "unordered_buffer",
                                                  "struct");
inline constexpr Vocabulary ParseSecondaryType("color", "value");
inline constexpr Vocabulary ParseStreamQualifier("smooth", "flat", "noperspective", "invariant", "centroid",
                                                 "passthrough");
inline constexpr Vocabulary ParseStageLink("Application_Vertex", "Vertex_Fragment", "Geometry_Fragment",
                                           "Fragment_Render", "Render", "Vertex_TessControl", "Vertex_Geometry",
                                           "TessControl_TessEval", "TessEval_Fragment");
inline constexpr Vocabulary ParseStage("VertexStage", "FragmentStage", "GeometryStage", "TessControlStage",
                                       "TessEvaluationStage", "ComputeStage", "RaygenStage", "AnyHitStage",
                                       "ClosestHitStage", "MissStage", "IntersectionStage", "CallableStage");
inline constexpr Vocabulary ParseDepthStencilComponent("DepthComponent", "StencilComponent");
inline constexpr Vocabulary ParseSamplerType("sampler1D", "sampler1DArray", "sampler2D", "usampler2D",
                                             "usampler2DArray", "usampler2DMS", "sampler2DArray", "isampler2D",
                                             "isampler2DArray", "sampler2DArrayShadow", "sampler2DShadow",
                                             "sampler2DMS", "sampler2DMSArray", "sampler3D", "samplerCube",
                                             "samplerCubeArray", "utexture1D", "texture2D", "utexture2D", "texture2DMS",
                                             "utexture2DMS");
inline constexpr Vocabulary ParseMemoryQualifier("coherent", "volatile", "restrict", "readonly", "writeonly");
inline constexpr Vocabulary ParseLayoutQualifier("", "shared", "packed", "std140", "std430", "scalar");
inline constexpr Vocabulary ParseImageType("", "image1D", "image2D", "image3D", "imageCube", "image2DRect",
                                           "image1DArray", "image2DArray", "imageCubeArray", "imageBuffer", "image2DMS",
                                           "image2DMSArray", "uimage1D", "uimage2D", "uimage3D", "uimageCube",
                                           "uimage2DRect", "uimage1DArray", "uimage2DArray", "uimageCubeArray",
                                           "uimageBuffer", "uimage2DMS", "uimage2DMSArray", "iimage1D", "iimage2D",
                                           "iimage3D", "iimageCube", "iimage2DRect", "iimage1DArray", "iimage2DArray",
                                           "iimageCubeArray", "iimageBuffer", "iimage2DMS", "iimage2DMSArray");
inline constexpr Vocabulary ParseImageFormat("", "rgba32f", "rgba16f", "rg32f", "rg16f", "r11f_g11f_b10f", "r32f",
                                             "r16f", "rgba16", "rgb10_a2", "rgba8", "rg16", "rg8", "r16", "r8",
                                             "rgba16_snorm", "rgba8_snorm", "rg16_snorm", "rg8_snorm", "r16_snorm",
                                             "r8_snorm", "rgba32i", "rgba16i", "rgba8i", "rg32i", "rg16i", "rg8i",
                                             "r32i", "r16i", "r8i", "rgba32ui", "rgba16ui", "rgb10_a2ui", "rgba8ui",
                                             "rg32ui", "rg16ui", "rg8ui", "r32ui", "r16ui", "r8ui");

vStatus ParseVertexAttribute(const vSAXDefaultBuffer& buffer, vEffectPass::Attribute* target);
/// Takes a single name, of which "Alpha" is not one. Alone among the parsers, it logs a name that it does not know.
vStatus ParseColorWriteMask(const vSAXDefaultBuffer& buffer, uint32_t* target);
/// Takes a list of stage names. At an unknown one it fails, leaving the bits of those before it.
vStatus ParseStageMask(const vSAXDefaultBuffer& buffer, uint32_t* mask);
