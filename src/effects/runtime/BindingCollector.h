#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "effects/vEffect.h"
#include "shaders/vResourcesGenerationDescription.h"

/// Fills the binding tables of a new runtime shader with what its program uses of the effect. With introspection it
/// asks the back-end; without, it trusts the shader builder's declarations.
class BindingCollector {
 public:
  BindingCollector(const vEffect::Desc& effect, const vRuntimePass& pass,
                   const vResourcesGenerationDescription& declarations, bool introspection, vRuntimeShader& shader);

  /// Call it for each of the effect's constant buffers in order, whether the program uses it or not.
  void AddConstantBuffer(uint32_t declaration, const vConstantBufferDesc& buffer, vConstantBufferRuntime& runtime);
  /// Adds the writer groups and the resources.
  void Finish();

 private:
  using Kind = vDescriptorSet::Kind;

  std::optional<uint32_t> Query(Kind kind, const ZUN::vString& name) const;
  std::optional<uint32_t> FindConstantBlock(const ZUN::vString& name) const;
  void AddSemanticBuffer(vDynamicCBDesc bound);

  vResourceBinding MakeBinding(Kind kind, uint32_t index, uint32_t binding, const ZUN::vString& name) const;
  /// These return the number of bindings that they added.
  template <class Element>
  uint32_t AddQueried(Kind kind, const vArray<Element>& elements);
  template <class Entry>
  uint32_t AddDeclared(Kind kind, const vArray<Entry>& entries);
  template <class Element, class Entry>
  uint32_t AddResources(Kind kind, const vArray<Element>& elements, const vArray<Entry>& entries);
  uint32_t AddSamplers();

  const vEffect::Desc& m_effect;
  const vRuntimePass& m_pass;
  const vResourcesGenerationDescription& m_declarations;
  const bool m_introspection;
  vRuntimeShader& m_shader;
  uint32_t m_nextUserIndex = 0;
  std::array<vArray<vSemanticWriter>, vRuntimeShader::kWriterGroupCount> m_writerGroups;
};
