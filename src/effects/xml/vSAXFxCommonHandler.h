#pragma once

#include <set>
#include <string>
#include <string_view>

#include "effects/vEffectDesc.h"
#include "effects/xml/EffectReadState.h"
#include "host/vSAXDefaultHandler.h"

/// Reads one document of the effect family into a description, by the element tables of ElementRule.h.
/// Each kind of file has a subclass, which names its schema and may take part through the virtual operations.
class vSAXFxCommonHandler : public vSAXDefaultHandler {
 public:
  const char* GetNamespace() const override;

  /// Complete only if the document was read without errors.
  const vEffectDesc& GetDesc() const { return m_state.desc; }

 protected:
  vSAXFxCommonHandler();

  vStatus _OnStartElement(std::string_view name, std::string_view enclosing, ZEKSAXAttributes attributes) override;
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override;

  /// Prepares a new pass before its children are read.
  virtual void _InitPass(vEffectPass& pass, bool isRayTracing);
  /// Runs when a pass ends; false refuses it.
  virtual bool _ValidatePass(const vEffectPass& pass);
  /// Runs when a pass has been found valid. Rays hit only triangles, whose hit groups run no intersection shader: a
  /// pass's is told once and not compiled.
  virtual void _UpdateStageUsage(vEffectPass& pass);
  /// A message about the open pass, with the technique and the pass that it is about.
  virtual std::string _InOpenPass(const std::string& message) const;
  /// Runs when a texture's declaration ends, while it is still open.
  virtual void _OnSamplerDeclared() {}
  /// Runs when a technique ends. Gives passes to each technique that has none, from the techniques known so far:
  /// "A.B" becomes A with the states of B laid over it, and the combined state groups are added.
  virtual void _ResolveTechnique();

  EffectReadState m_state;

 private:
  /// The names of the groups that technique resolution added, of one kind of state.
  using ResolvedNames = std::set<ZUN::vString>;

  /// Lays the techniques that `reference` names over it; tells the names that name none when `tellsUnknown`.
  void _ResolveReference(vEffectTechnique& reference, bool tellsUnknown);
  /// Takes in the techniques added since the last end. Returns the references among them, by index.
  std::vector<uint32_t> _IndexNewTechniques();
  /// Tells each state name of a pass that gives no group, or has a part that names none. At the document's end, when
  /// every group is known.
  void _TellUnknownStates();
  /// Tells each SAMPLER_ASSIGNMENT that names a texture or a sampler state that the effect lacks, which keeps every
  /// program of the pass from being built, with the name that it is near.
  void _TellUnknownAssignments();
  template <class State>
  void _TellUnknownState(const vArray<vEffectStateGroup<State>>& groups, const ResolvedNames& resolved,
                         const ZUN::vString& name, const char* element, const char* groupElement,
                         const std::string& where);

  ResolvedNames m_resolvedRasterizerNames;
  ResolvedNames m_resolvedDepthStencilNames;
  ResolvedNames m_resolvedBlendNames;
};
