/*
 * Builds desktop GLSL declarations as pieces of text, to which the caller adds the type and name.
 * Most prefixes pass through _Layout, which drops empty items, so an absent format or binding
 * disappears without leaving a stray comma. Support for explicit bindings is read once at
 * construction, while the bindless features are asked for whenever a sampler or texture buffer is
 * worded. Derived levels reuse the protected helpers and override what they word differently.
 */
#include "shaders/glsl/vGLSLDesktopWriter.h"

#include <algorithm>

#include "BackendQueries.h"
#include "shaders/Text.h"

namespace {

using Feature = vCapabilitiesManager::Feature;

// Turns an empty keyword into null, the interface's sign that the level has no such thing. The
// keyword is dereferenced at once, so GetKeyword has to return a string, even if an empty one.
template <class Keyword>
const char* NameOrNull(Keyword value) {
  const char* name = GetKeyword(value);
  return *name ? name : nullptr;
}

}  // namespace

// The answer is kept for the writer's whole life; a later change in the capabilities does not
// reach it.
vGLSLDesktopWriter::vGLSLDesktopWriter() : m_hasExplicitBindings(IsFeatureSupported(Feature::ExplicitBindings)) {}

const char* vGLSLDesktopWriter::GetParameterTypeName(vEffectParameter::Type type) const {
  // Indexed by the enumerator's value, so the order must follow the numeric types from zero: value
  // 3 gives "vec2". A new numeric type needs its entry at the same place.
  constexpr const char* kNumericNames[] = {"int", "bool", "float", "vec2", "vec3", "vec4", "mat4", "dmat4"};
  if (vEffectParameter::IsNumeric(type)) return kNumericNames[static_cast<size_t>(type)];
  // Empty and null differ here: the remaining types up to Struct are known but get no name from
  // this table, while later ones do not exist at this level.
  return type <= vEffectParameter::Type::Struct ? "" : nullptr;
}

const char* vGLSLDesktopWriter::GetSamplerTypeName(vEffectSamplerType type) const {
  // The types after this one are textures without a sampler, which only Vulkan has.
  return type <= vEffectSamplerType::SamplerCubeArray ? GetKeyword(type) : nullptr;
}

const char* vGLSLDesktopWriter::GetImageTypeName(vEffectImageType type) const { return NameOrNull(type); }

const char* vGLSLDesktopWriter::GetImageFormatName(vEffectImageFormat format) const { return NameOrNull(format); }

const char* vGLSLDesktopWriter::GetMemoryQualifierName(vEffectMemoryQualifier qualifier) const {
  return NameOrNull(qualifier);
}

const char* vGLSLDesktopWriter::GetLayoutQualifierName(vEffectLayoutQualifier layout) const {
  return NameOrNull(layout);
}

std::string vGLSLDesktopWriter::GetSamplerLayout(const vGLSLBindingDesc& desc) const {
  return _GetBindingLayout(desc) + "uniform ";
}

std::string vGLSLDesktopWriter::GetStorageBufferDeclaration(const vGLSLBindingDesc& desc) const {
  return _StorageBufferDeclaration({}, desc);
}

std::string vGLSLDesktopWriter::GetImageDeclaration(const vGLSLBindingDesc& desc) const {
  // OrEmpty makes a missing format name an item that _Layout skips. With no format, no qualifiers
  // and explicit binding 3 the result is "uniform layout (binding=3) ".
  return JoinText("uniform ", _MemoryQualifiers(desc),
                  _Layout({OrEmpty(GetImageFormatName(desc.imageFormat)), _BindingItem(desc)}));
}

std::string vGLSLDesktopWriter::GetTextureBufferDeclaration(const vGLSLBindingDesc& desc) const {
  return _GetBindingLayout(desc) + "uniform samplerBuffer";
}

std::string vGLSLDesktopWriter::GetMemberDeclaration(std::string_view type, std::string_view name) const {
  return JoinText("uniform ", type, " ", name, ";\n");
}

std::string vGLSLDesktopWriter::BeginConstantBuffer(const vGLSLBindingDesc& desc) const {
  // std140 fixes the member offsets by rule, so the data can be filled in without asking the
  // driver for them.
  return _Layout({"std140", _BindingItem(desc)}) + "uniform ";
}

void vGLSLDesktopWriter::EndConstantBuffer(const vGLSLBindingDesc& desc, std::string_view block,
                                           std::string_view instance, std::string& out) const {
  // A buffer reference block declares just a type, so a variable of that type has to follow. Block
  // B with instance b ends as "};" and "B b;", an ordinary block as "} b;".
  if (desc.isBufferReference) {
    AppendText(out, "};\n", block, " ", instance, ";\n");
  } else {
    AppendText(out, "} ", instance, ";\n");
  }
}

std::string vGLSLDesktopWriter::GetInputOutputDeclaration(const vEffectStreamDesc& stream, vShader::Stage stage) const {
  std::string text;
  if (stream.location != vEffectStreamDesc::kNoLocation && stage == vShader::Stage::Fragment) {
    AppendText(text, "layout(location=", std::to_string(static_cast<int32_t>(stream.location)), ") ");
  }
  // The order matters: GLSL before 4.20 wants invariant, then interpolation, then centroid
  // directly before in or out.
  for (const auto qualifier : {stream.invariant, stream.interpolation, stream.centroid, stream.passthrough}) {
    const char* name = NameOrNull(qualifier);
    // Two filters apply: an unset qualifier has no keyword, and a derived level may refuse one
    // through _HasStreamQualifier.
    if (name && _HasStreamQualifier(qualifier)) AppendText(text, name, " ");
  }
  return text + (stream.isOutput ? "out " : "in ");
}

void vGLSLDesktopWriter::WriteCubeMapSampling(std::string_view texture, std::string& out) const {
  _WriteSamplingFunctions("vSamplingCubeMap", "vec3", "PassageMatrix * iRay", texture, out);
}

void vGLSLDesktopWriter::WriteCubeMapArraySampling(std::string_view texture, std::string& out) const {
  // The fourth component selects the array layer, so the matrix turns xyz alone and w passes
  // through unchanged.
  _WriteSamplingFunctions("vSamplingCubeMapArray", "vec4", "vec4(PassageMatrix * iRay.xyz, iRay.w)", texture, out);
}

void vGLSLDesktopWriter::BeginCopyVaryings(std::string& out) const { out += "void _CopyVaryings(int iIndex) { \n"; }

void vGLSLDesktopWriter::EndCopyVaryings(std::string& out) const { out += "\n}\n"; }

std::string vGLSLDesktopWriter::_Layout(std::initializer_list<std::string_view> items, std::string_view ending) {
  std::string text;
  for (const std::string_view item : items) {
    // The text is still empty until the first item that counts, which therefore opens the
    // parenthesis. The items "std140", "" and "binding=2" give "layout (std140, binding=2) ".
    if (!item.empty()) AppendText(text, text.empty() ? "layout (" : ", ", item);
  }
  if (!text.empty()) AppendText(text, ")", ending);
  return text;
}

const char* vGLSLDesktopWriter::_NameIfAmong(vEffectSamplerType type,
                                             std::initializer_list<vEffectSamplerType> available) {
  return std::ranges::find(available, type) != available.end() ? GetKeyword(type) : nullptr;
}

std::string vGLSLDesktopWriter::_BindingItem(const vGLSLBindingDesc& desc, std::string_view key) const {
  if (desc.binding == vGLSLBindingDesc::kNone || !m_hasExplicitBindings) return {};
  return JoinText(key, std::to_string(desc.binding));
}

std::string vGLSLDesktopWriter::_MemoryQualifiers(const vGLSLBindingDesc& desc) const {
  using enum vEffectMemoryQualifier;
  std::string text;
  // The words follow this list, not the order of the bits: a mask of ReadOnly and Coherent puts
  // coherent first.
  for (const auto qualifier : {Coherent, Volatile, Restrict, ReadOnly, WriteOnly}) {
    if (desc.memoryQualifiers & ToMask(qualifier)) AppendText(text, GetMemoryQualifierName(qualifier), " ");
  }
  return text;
}

std::string vGLSLDesktopWriter::_StorageBufferDeclaration(std::string_view setItem,
                                                          const vGLSLBindingDesc& desc) const {
  // The set item is empty on the desktop and names the descriptor set under Vulkan. Without a set,
  // a std430 block at explicit binding 2 begins "layout (std430, binding = 2) buffer ".
  const std::string layout =
      _Layout({setItem, OrEmpty(GetLayoutQualifierName(desc.blockLayout)),
               desc.isBufferReference ? "buffer_reference" : "", _BindingItem(desc, "binding = ")});
  return JoinText(layout, _MemoryQualifiers(desc), "buffer ");
}

std::string vGLSLDesktopWriter::_GetBindingLayout(const vGLSLBindingDesc& desc) const {
  if (!vCapabilitiesManager::GetInstance()) return {};
  const bool isImplicitlyBindless = IsFeatureSupported(Feature::BindlessTextures);
  const bool needsBindlessQualifier = !isImplicitlyBindless && IsFeatureSupported(Feature::BindlessSamplers);
  // A location replaces the binding only for bindless textures, and only where uniform locations
  // exist; otherwise the binding is used. With BindlessSamplers alone and location 5 the result is
  // "layout (bindless_sampler, location=5)", or, without uniform locations, the binding in place
  // of the location.
  const bool isPlacedByLocation = (isImplicitlyBindless || needsBindlessQualifier) &&
                                  desc.location != vGLSLBindingDesc::kNone &&
                                  IsFeatureSupported(Feature::UniformLocations);
  const std::string place = isPlacedByLocation ? "location=" + std::to_string(desc.location) : _BindingItem(desc);
  // The empty ending puts no space before the caller's "uniform"; the closing parenthesis already
  // separates the two.
  return _Layout({needsBindlessQualifier ? "bindless_sampler" : "", place}, "");
}

// Writes a variant with an explicit level of detail and one without. The texture's name is part of
// the function's name, so several textures can be served in one stage. The bodies call vTextureLod
// and vTexture, which the stage must define.
void vGLSLDesktopWriter::_WriteSamplingFunctions(std::string_view function, std::string_view rayType,
                                                 std::string_view direction, std::string_view texture,
                                                 std::string& out) {
  AppendText(out, "\n vec4 ", function, "Lod_", texture, "(", rayType, " iRay, float iLOD){ \n");
  _WritePassageMatrix(texture, out);
  AppendText(out, "return vTextureLod(", texture, ", ", direction, ", iLOD); \n }\n");

  AppendText(out, "\n vec4 ", function, "_", texture, "(", rayType, " iRay){ \n");
  _WritePassageMatrix(texture, out);
  AppendText(out, "return vTexture(", texture, ", ", direction, "); \n }\n");
}

// Declares the local constant that the callers' direction expressions use by name, so it must
// precede the return statement. GLSL fills matrices by column: a ray (x, y, z) becomes (y, -z,
// -x), or (y, z, -x) when the texture's BC6H option is defined.
void vGLSLDesktopWriter::_WritePassageMatrix(std::string_view texture, std::string& out) {
  // Materials define the option for a BC6H cube map, whose faces lie the other way up.
  AppendText(out, "const mat3 PassageMatrix = mat3( \n#ifndef V_BC6H_", texture,
             "\n"
             "0.0,  0.0, -1.0, \n"
             "1.0,  0.0,  0.0, \n"
             "0.0, -1.0,  0.0 \n"
             "#else \n"
             "0.0,  0.0, -1.0, \n"
             "1.0,  0.0,  0.0, \n"
             "0.0,  1.0,  0.0 \n"
             "#endif \n"
             ");\n \n");
}
