/*
 * Goes through an effect's declarations kind by kind, keeps those that hold for the macros, and
 * numbers them while appending them to m_selected. One running number spans textures, texture
 * buffers, images, storage buffers and acceleration structures; a second counter gives units to
 * textures and texture buffers. Ray tracing binds these resources by the running number, other
 * passes by the unit or by a count of the kind. The numbers thus depend on the order of the steps.
 */
#include "shaders/permutation/vDeclarationSelector.h"

#include <algorithm>

#include "effects/FindByName.h"
#include "passes/vPassParameters.h"

vResourcesGenerationDescription vDeclarationSelector::Select(const vEffectDesc& effect, const vShaderDefines& defines,
                                                             const GlobalParametersTable2& passSlots,
                                                             bool isRayTracing) {
  vDeclarationSelector selector(effect, defines, passSlots, isRayTracing);
  // Must come before the push constants, whose bindings start at the number of constant blocks.
  // The step for texture arrays needs the final running number, so it stays last.
  selector._SelectConstantBuffers();
  selector._SelectPushConstants();
  selector._SelectTextures();
  selector._SelectTextureBuffers();
  selector._SelectImages();
  selector._SelectUnorderedBuffers();
  selector._SelectAccelerationStructures();
  if (isRayTracing) selector._BindTextureArraysLast();
  return std::move(selector.m_selected);
}

// The declaration must be an element of the list, not a copy, since its index is its distance from
// the list's start. The running number is only read here; advancing it is left to the callers. A
// slot of the pass replaces it as the location, but not as the binding.
template <class Declaration>
vDeclarationSelector::Entry vDeclarationSelector::_MakeEntry(const vArray<Declaration>& list,
                                                             const Declaration& declaration,
                                                             uint32_t rasterBinding) const {
  const uint32_t* slot = m_passSlots.slots.Find(declaration.name);
  return {.name = declaration.name,
          .stageMask = declaration.stageMask,
          .binding = m_isRayTracing ? m_runningNumber : static_cast<uint16_t>(rasterBinding),
          .location = slot ? static_cast<uint16_t>(*slot) : m_runningNumber,
          .declarationIndex = static_cast<uint16_t>(&declaration - list.Data())};
}

template <class Variant>
const Variant* vDeclarationSelector::_FindVariant(const vArray<Variant>& variants) const {
  for (const Variant& variant : variants) {
    if (EvaluateShaderConditions(variant.conditions, m_defines)) return &variant;
  }
  return nullptr;
}

void vDeclarationSelector::_SelectConstantBuffers() {
  // Any value counts as defined, 0 included.
  const auto isDefined = [&](const ZUN::vString& name) { return FindByName(m_defines, name) != nullptr; };
  for (const vEffectConstantBufferDecl& buffer : m_effect.constantBuffers) {
    // One defined option of the list is enough. A skipped buffer leaves no gap, as the binding is
    // the count selected so far.
    if (!buffer.neededOptions.IsEmpty() && std::ranges::none_of(buffer.neededOptions, isDefined)) continue;
    Entry entry{.name = buffer.name,
                .stageMask = buffer.stageMask,
                .binding = static_cast<uint16_t>(m_selected.constantBlocks.Count()),
                .location = vResourcesGenerationDescription::kNone,
                .declarationIndex = vResourcesGenerationDescription::kNone};
    m_selected.constantBlocks.Append({std::move(entry), buffer.neededOptions, buffer.merged});
  }
}

void vDeclarationSelector::_SelectPushConstants() {
  for (const vEffectUniformDecl& uniform : m_effect.uniforms) {
    // After 2 constant blocks, the first two push constants get bindings 2 and 3 and locations 0
    // and 1.
    const uint32_t index = m_selected.pushConstants.Count();
    Entry entry{.name = uniform.name,
                .binding = static_cast<uint16_t>(m_selected.constantBlocks.Count() + index),
                .location = static_cast<uint16_t>(index)};
    m_selected.pushConstants.Append({std::move(entry), uniform.desc.type});
  }
}

void vDeclarationSelector::_SelectTextures() {
  for (const vEffectTextureDesc& texture : m_effect.textures) {
    vEffectSamplerType type = texture.samplerType;
    if (!texture.declarations.IsEmpty()) {
      const vEffectSamplerDeclaration* variant = _FindVariant(texture.declarations);
      // Where a texture has variants and none holds, it is left out whatever its own samplerType
      // is, and uses up neither a unit nor a number.
      type = variant ? variant->samplerType : vEffectSamplerType::None;
    }
    if (type == vEffectSamplerType::None) continue;

    Entry entry = _MakeEntry(m_effect.textures, texture, m_textureUnit);
    entry.textureUnit = m_textureUnit++;
    m_selected.textures.Append({std::move(entry), type, texture.isVariableSize, texture.merged});
    const bool sharesArrayBinding = m_isRayTracing && (texture.isVariableSize || texture.merged);
    if (!sharesArrayBinding) ++m_runningNumber;
  }
}

void vDeclarationSelector::_SelectTextureBuffers() {
  for (const vEffectBufferDesc& buffer : m_effect.buffers) {
    if (buffer.isBuffer || !EvaluateShaderConditions(buffer.conditions, m_defines)) continue;
    // Units go on from the textures: after 3 of them the first buffer gets unit 3, which outside
    // ray tracing is also its binding.
    Entry entry = _MakeEntry(m_effect.buffers, buffer, m_textureUnit);
    entry.textureUnit = m_textureUnit++;
    m_selected.textureBuffers.Append(std::move(entry));
    ++m_runningNumber;
  }
}

void vDeclarationSelector::_SelectImages() {
  for (const vEffectImageDesc& image : m_effect.images) {
    const vEffectImageDeclaration* variant = image.isImage ? nullptr : _FindVariant(image.declarations);
    if (!variant) continue;
    // Outside ray tracing images count from 0 on their own, so an image and a texture may both
    // have binding 0.
    m_selected.images.Append({_MakeEntry(m_effect.images, image, m_selected.images.Count()), variant->format,
                              variant->imageType, variant->memoryQualifiers});
    ++m_runningNumber;
  }
}

void vDeclarationSelector::_SelectUnorderedBuffers() {
  for (const vEffectUnorderedBufferDesc& buffer : m_effect.unorderedBuffers) {
    if (buffer.isUnorderedBuffer || !EvaluateShaderConditions(buffer.conditions, m_defines)) continue;
    m_selected.storageBuffers.Append({_MakeEntry(m_effect.unorderedBuffers, buffer, m_selected.storageBuffers.Count()),
                                      buffer.members, buffer.instanceName, buffer.alignmentRules,
                                      buffer.memoryQualifiers, buffer.isBufferReference, buffer.merged});
    ++m_runningNumber;
  }
}

void vDeclarationSelector::_SelectAccelerationStructures() {
  vArray<Entry>& selected = m_selected.accelerationStructures;
  for (const vEffectAccelerationStructureDesc& structure : m_effect.accelerationStructures) {
    if (!EvaluateShaderConditions(structure.conditions, m_defines)) continue;
    selected.Append(_MakeEntry(m_effect.accelerationStructures, structure, selected.Count()));
    ++m_runningNumber;
  }
}

// Arrays did not advance the running number, so until now they hold the binding of whatever came
// next. With texture A, array T, texture B and one image, A has 0, B 1 and the image 2, and T
// moves from 1 to 3. Several arrays all get this same binding, and their locations stay as they
// were.
void vDeclarationSelector::_BindTextureArraysLast() {
  for (auto& texture : m_selected.textures) {
    if (texture.isArray) texture.binding = m_runningNumber;
  }
}
