#pragma once

#include <cstdint>

#include "effects/vEffectDesc.h"
#include "shaders/permutation/ShaderConditions.h"
#include "shaders/vResourcesGenerationDescription.h"

struct GlobalParametersTable2;

/// Picks the declarations of an effect whose conditions hold for one permutation, and numbers them.
class vDeclarationSelector {
 public:
  static vResourcesGenerationDescription Select(const vEffectDesc& effect, const vShaderDefines& defines,
                                                const GlobalParametersTable2& passSlots, bool isRayTracing);

 private:
  using Entry = vResourcesGenerationDescription::Entry;

  vDeclarationSelector(const vEffectDesc& effect, const vShaderDefines& defines,
                       const GlobalParametersTable2& passSlots, bool isRayTracing)
      : m_effect(effect), m_defines(defines), m_passSlots(passSlots), m_isRayTracing(isRayTracing) {}

  void _SelectConstantBuffers();
  void _SelectPushConstants();
  void _SelectTextures();
  void _SelectTextureBuffers();
  void _SelectImages();
  void _SelectUnorderedBuffers();
  void _SelectAccelerationStructures();
  void _BindTextureArraysLast();

  /// The common fields of an element of `list`, at the current running number.
  template <class Declaration>
  Entry _MakeEntry(const vArray<Declaration>& list, const Declaration& declaration, uint32_t rasterBinding) const;
  /// The first of a declaration's variants whose conditions hold, or null.
  template <class Variant>
  const Variant* _FindVariant(const vArray<Variant>& variants) const;

  const vEffectDesc& m_effect;
  const vShaderDefines& m_defines;
  const GlobalParametersTable2& m_passSlots;
  const bool m_isRayTracing;
  uint16_t m_runningNumber = 0;
  uint16_t m_textureUnit = 0;
  vResourcesGenerationDescription m_selected;
};
