/*
 * Turns an effect pass, and the declarations selected for one permutation, into the tables of a
 * vShaderPipeline::Desc. The functions share no state beyond the description that they are handed.
 * The builder places the fragment outputs and fills the bindings before the stages compile; the
 * buffer layouts and the sampler table follow once the stages are built. A sampler name that the
 * effect lacks therefore gives only an empty handle in the bindings, and it is CheckBindings that
 * fails the build for it.
 */
#include "shaders/permutation/PipelineDescription.h"

#include <bitset>

#include "core/vResourceManager.h"
#include "effects/FindByName.h"
#include "effects/vConstantBuffer.h"
#include "effects/vSemanticManager.h"
#include "graphics/vAttribFormat.h"
#include "kernel/vLog.h"
#include "passes/vPassParameters.h"

namespace {

using Kind = vDescriptorSet::Kind;
using EBindPoint = vDescriptorSet::EBindPoint;

constexpr uint32_t kRenderTargetCount = 8;

// The value is compared as text, so "01" or "true" does not count.
bool IsOptionOne(const ZUN::vString& option, const vShaderDefines& defines) {
  for (const vShader::Macro& define : defines) {
    if (define.name == option && define.value == "1") return true;
  }
  return false;
}

handletd<vSampler> FindAssignedSampler(const vEffectDesc& effect, const vEffectPass& pass, std::string_view texture) {
  const auto assignment = pass.textureSamplers.find(texture);
  if (assignment == pass.textureSamplers.end()) return {};
  const vEffectSamplerDesc* sampler = FindByName(effect.samplers, assignment->second);
  return sampler ? sampler->sampler : handletd<vSampler>();
}

/// A structure has no components of its own.
vShaderPipeline::ConstantLayout GetConstantLayout(const vConstantBufferDesc::Parameter& member) {
  using enum vEffectParameter::Type;
  vAttribFormat::Type component = vAttribFormat::Float1;
  if (member.type == Int || member.type == Bool) component = vAttribFormat::Int1;
  if (member.type == Double4x4) component = vAttribFormat::Double1;
  const uint32_t componentSize = vAttribFormat::GetSize(component);
  // Rounds up to whole components: 12 bytes in components of 4 give (12 + 3) / 4 = 3, and a size
  // of 0 gives 3 / 4 = 0.
  const uint32_t componentCount = (vEffectParameter::GetSize(member.type) + componentSize - 1) / componentSize;
  return {.format = static_cast<uint32_t>(component),
          .offset = member.offset,
          .componentCount = static_cast<uint16_t>(componentCount),
          .arraySize = static_cast<uint16_t>(member.arraySize)};
}

/// Whether all the buffer's semantics change only from view to view, as a camera's do.
bool IsPerView(const ZUN::vString& bufferName) {
  // Without a resource manager, or where the resource is null or of another class, the buffer
  // counts as not per view.
  vResourceManager* resources = vResourceManager::GetInstance();
  const ZUN::vSmartPtr buffer =
      resources ? dynamic_cast<vConstantBuffer*>(resources->Get("ConstantBuffer", bufferName.GetString())) : nullptr;
  return buffer && buffer->GetDesc().updateFrequency == vSemanticManager::kPerView;
}

}  // namespace

// Goes in two steps, because the free locations are known only once all the fixed ones are marked.
// With fixed outputs at 0 and 2 and two outputs without a location, those two get 1 and 3. The
// fixed ones come first in the result, so its order may differ from that of the streams.
std::vector<vShaderPipeline::FragmentOutput> PlaceFragmentOutputs(const vEffectPass& pass,
                                                                  const vShaderDefines& defines) {
  std::vector<vShaderPipeline::FragmentOutput> outputs;
  std::vector<const vEffectStreamDesc*> unplaced;
  std::bitset<kRenderTargetCount> taken;
  for (const vEffectStreamDesc& stream : pass.streams[vShader::Index(vShader::Stage::Fragment)]) {
    if (!stream.isOutput) continue;
    if (stream.location == vEffectStreamDesc::kNoLocation) {
      unplaced.push_back(&stream);
    } else if (stream.option.IsEmpty() || IsOptionOne(stream.option, defines)) {
      outputs.push_back({stream.name.GetString(), stream.location});
      // std::bitset::set throws for a position past its end. An output at location 8 or above is
      // still listed, but reserves no render target.
      if (stream.location < kRenderTargetCount) taken.set(stream.location);
    }
  }
  auto next = unplaced.begin();
  for (uint32_t location = 0; location < kRenderTargetCount && next != unplaced.end(); ++location) {
    if (!taken[location]) outputs.push_back({(*next++)->name.GetString(), location});
  }
  return outputs;
}

// Constant blocks go into one table and all other resources into another, both keyed by name.
// Textures, images, buffers and acceleration structures therefore need names that differ from each
// other, or they would write to the same entry.
void FillPipelineBindings(vShaderPipeline::Desc::PipelineLayout& layout, const vEffectDesc& effect,
                          const vEffectPass& pass, const vResourcesGenerationDescription& declarations,
                          const GlobalParametersTable2& passSlots) {
  for (const auto& block : declarations.constantBlocks) {
    layout.Table(EBindPoint::ConstantBuffer)[block.name.GetString()] = {.stageMask = block.stageMask,
                                                                        .binding = block.binding,
                                                                        .kind = Kind::ConstantBuffer,
                                                                        .isPerView = IsPerView(block.name)};
  }

  // Returns the entry itself, so that the texture loop can add its sampler fields.
  const auto bind = [&](const vResourcesGenerationDescription::Entry& entry, Kind kind) -> vShaderPipeline::Binding& {
    vShaderPipeline::Binding& binding = layout.Table(EBindPoint::MaterialResources)[entry.name.GetString()];
    binding.stageMask = entry.stageMask;
    binding.kind = kind;
    binding.binding = entry.binding;
    binding.location = entry.location;
    binding.isPassSlot = passSlots.slots.Contains(entry.name);
    return binding;
  };
  for (const auto& texture : declarations.textures) {
    vShaderPipeline::Binding& binding = bind(texture, Kind::Texture);
    binding.samplerType = static_cast<uint8_t>(texture.samplerType);
    binding.sampler = FindAssignedSampler(effect, pass, texture.name);
  }
  for (const auto& structure : declarations.accelerationStructures) bind(structure, Kind::AccelerationStructure);
  for (const auto& image : declarations.images) bind(image, Kind::Image);
  for (const auto& buffer : declarations.storageBuffers) bind(buffer, Kind::UnorderedBuffer);
  for (const auto& buffer : declarations.textureBuffers) bind(buffer, Kind::Buffer);

  for (const auto& constant : declarations.pushConstants) {
    layout.pushConstants.push_back(
        {.name = constant.name.GetString(), .binding = constant.binding, .location = constant.location});
  }
}

vStatus ReflectConstantBuffers(vShaderPipeline::Desc& desc, const vEffectDesc& effect) {
  vResourceManager* resources = vResourceManager::GetInstance();
  for (const vEffectConstantBufferDecl& declaration : effect.constantBuffers) {
    // Tested inside the loop, so an effect without constant buffers succeeds even when there is no
    // resource manager.
    if (!resources) return kStatusFail;
    const ZUN::vSmartPtr buffer =
        dynamic_cast<vConstantBuffer*>(resources->Get("ConstantBuffer", declaration.name.GetString()));
    if (!buffer) return kStatusFail;

    auto& members = desc.constantBufferLayouts[buffer->GetDesc().name.GetString()];
    for (const auto& member : buffer->GetDesc().parameters)
      members[member.name.GetString()] = GetConstantLayout(member);
  }
  return kStatusOk;
}

vStatus CheckBindings(vShaderPipeline::Desc& desc, const vEffectPass& pass, const vEffectDesc& effect) {
  const char* effectName = effect.name.GetString();
  desc.samplerCount = 0;
  for (const auto& [texture, samplerName] : pass.textureSamplers) {
    // Searches all textures that the effect declares, selected for this permutation or not, so a
    // pass may pair a texture whose variants do not hold.
    if (!FindByName(effect.textures, texture)) {
      ZUN::LogQova(ZUN::kLogError, "Could not find the texture %s in the %s effect desc", texture.c_str(), effectName);
      return kStatusFail;
    }
    const vEffectSamplerDesc* sampler = FindByName(effect.samplers, samplerName);
    if (!sampler) {
      ZUN::LogQova(ZUN::kLogError, "Could not find the sampler %s in the %s effect desc", samplerName.c_str(),
                   effectName);
      return kStatusFail;
    }
    // FindByName returns a pointer into effect.samplers, so the difference is the sampler's place
    // in that list. It must be checked against the limit before it indexes samplerNames.
    const auto index = static_cast<uint32_t>(sampler - effect.samplers.Data());
    if (index >= vShaderPipeline::kMaxSamplers) {
      ZUN::LogQova(ZUN::kLogError, "The sampler %s is not among the first %u of the %s effect desc",
                   samplerName.c_str(), vShaderPipeline::kMaxSamplers, effectName);
      return kStatusFail;
    }
    desc.samplers[texture] = index;
    desc.samplerNames[index] = samplerName;
    // One past the highest index in use, not the number of pairs: indices 0 and 5 give 6, and the
    // names between them are not written here.
    desc.samplerCount = std::max(desc.samplerCount, index + 1);
  }
  return kStatusOk;
}
