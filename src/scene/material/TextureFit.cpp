/*
 * Puts into words why a texture does not suit an effect's sampler, and returns an empty string
 * when it does or when the sampler's type is not in the table. The options first pick the sampler
 * declaration that applies. Its type then maps to a texture kind through kSamplerKinds, and that
 * kind is compared with the texture's own.
 */
#include "scene/material/TextureFit.h"

#include <optional>

#include "kernel/vFormat.h"
#include "shaders/permutation/ShaderConditions.h"
#include "shaders/vShaderOptions.h"

namespace {

using SamplerType = vEffectSamplerType;
using TextureType = vTexture::Type;

struct SamplerKind {
  SamplerType sampler;
  TextureType texture;
};

// Array, shadow and multisample samplers share the kind of their plain form, so a 2D texture given
// to a Sampler2DArray is no misfit. A sampler type that is not listed here is not reported as a
// mismatch.
constexpr SamplerKind kSamplerKinds[] = {
    {SamplerType::Sampler1D, TextureType::Texture1D},
    {SamplerType::Sampler1DArray, TextureType::Texture1D},
    {SamplerType::UTexture1D, TextureType::Texture1D},
    {SamplerType::Sampler2D, TextureType::Texture2D},
    {SamplerType::USampler2D, TextureType::Texture2D},
    {SamplerType::USampler2DArray, TextureType::Texture2D},
    {SamplerType::USampler2DMS, TextureType::Texture2D},
    {SamplerType::Sampler2DArray, TextureType::Texture2D},
    {SamplerType::ISampler2D, TextureType::Texture2D},
    {SamplerType::ISampler2DArray, TextureType::Texture2D},
    {SamplerType::Sampler2DArrayShadow, TextureType::Texture2D},
    {SamplerType::Sampler2DShadow, TextureType::Texture2D},
    {SamplerType::Sampler2DMS, TextureType::Texture2D},
    {SamplerType::Sampler2DMSArray, TextureType::Texture2D},
    {SamplerType::Texture2D, TextureType::Texture2D},
    {SamplerType::UTexture2D, TextureType::Texture2D},
    {SamplerType::Texture2DMS, TextureType::Texture2D},
    {SamplerType::UTexture2DMS, TextureType::Texture2D},
    {SamplerType::Sampler3D, TextureType::Texture3D},
    {SamplerType::SamplerCube, TextureType::TextureCube},
    {SamplerType::SamplerCubeArray, TextureType::TextureCube},
};

// Indexed by the value of vTexture::Type, so the order must follow that enumeration.
constexpr const char* kTextureKindNames[] = {"a 1D texture", "a 2D texture", "a cube map", "a 3D texture"};

std::optional<TextureType> KindOf(SamplerType sampler) {
  for (const SamplerKind& kind : kSamplerKinds) {
    if (kind.sampler == sampler) return kind.texture;
  }
  return std::nullopt;
}

const char* Describe(TextureType type) { return kTextureKindNames[static_cast<size_t>(type)]; }

/// "A", "A and !B", "A, or B": the condition lists of the declarations, as an effect file writes them.
std::string DescribeConditions(const vArray<vEffectSamplerDeclaration>& declarations) {
  std::string text;
  for (const vEffectSamplerDeclaration& declaration : declarations) {
    // Groups {A, B} and {C} become "A and B, or C", whether they belong to one declaration or to
    // two.
    for (const vEffectConditionGroup& group : declaration.conditions) {
      if (!text.empty()) text += ", or ";
      for (uint32_t index = 0; index < group.Count(); ++index) {
        text += (index == 0 ? "" : " and ") + std::string(group[index].View());
      }
    }
  }
  return text;
}

}  // namespace

std::string DescribeTextureMisfit(const vEffectTextureDesc& sampler, const vTexture::ResourceDesc& texture,
                                  handletd<vShaderOptions> options) {
  SamplerType type = sampler.samplerType;
  // Without declarations the sampler's own type stands, and the options play no part.
  if (!sampler.declarations.IsEmpty()) {
    vShaderDefines defines;
    vShaderOptions::ListOptions(options, defines);
    const vEffectSamplerDeclaration* holding = nullptr;
    for (const vEffectSamplerDeclaration& declaration : sampler.declarations) {
      // The first declaration whose conditions hold decides, so their order matters when several
      // hold.
      if (!EvaluateShaderConditions(declaration.conditions, defines)) continue;
      holding = &declaration;
      break;
    }
    if (!holding) {
      return ZUN::Format(
          "the effect samples %s only with the options %s, which the material's \"ShaderOptions\" do not give; "
          "the texture is bound, and not drawn unless a pass sets them",
          sampler.name.GetString(), DescribeConditions(sampler.declarations).c_str());
    }
    type = holding->samplerType;
  }
  const std::optional<TextureType> wanted = KindOf(type);
  // For a cube map given to a Sampler2D, KindOf yields Texture2D, the kinds differ, and the
  // message ends with "only its first face is drawn".
  if (!wanted || *wanted == texture.type) return {};
  return ZUN::Format("the texture is %s, and the effect samples %s as %s; only its first %s is drawn",
                     Describe(texture.type), sampler.name.GetString(), Describe(*wanted),
                     texture.type == TextureType::TextureCube ? "face" : "slice");
}
