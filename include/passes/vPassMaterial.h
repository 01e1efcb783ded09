#pragma once

#include <string>

#include "kernel/vSmartPtr.h"
#include "passes/vPassSystemUtils.h"
#include "scene/vColorMode.h"

class vPassResources;
struct vExecuteContext;
struct vPushContext;
struct vRuntimeMaterial;

/// A pass's own copy of a "Material" resource, with the options, technique, parameters and inputs of its description.
/// A member of the pass types that draw or dispatch with one material.
class VRENDER_API vPassMaterial {
 public:
  /// Its share of the pass's header.
  struct Header {
    vPoolString name;
    vPoolString technique;
    vPoolList inputs;
    vPoolList shaderOptions;
    vMaterialParameterList::Record direct;
    vMaterialParameterList::Record fromSource;
  };

  /// "MaterialName", "InstanceTechnique", "Inputs", "ShaderOptions" and "MaterialParameters".
  static void Read(const vPassReadContext& context, Header& header);
  /// Declares the resources that the material reads. One that cannot be loaded is logged under `caller`'s name.
  void Create(const vPassCreationContext& context, const Header& header, vPassResources& resources, const char* caller);

  /// Null when it could not be loaded.
  vMaterial* Get() const;

  /// Takes this frame's data-source parameters from the request. The first frame tells, once, the sources that the
  /// request does not give.
  void UpdateFromSource(const vPushContext& frame) const;
  /// Does that, and appends a runtime material to the context.
  void Prepare(vExecuteContext& context, vColorMode::Type colorMode) const;
  /// What Prepare appended last; null when there is nothing to draw with.
  static const vRuntimeMaterial* GetPrepared(const vExecuteContext& context);

 private:
  /// Tells a name that selects no technique, which leaves the material nothing to draw.
  void _SetTechnique(const vPassCreationContext& context, const char* technique, const char* materialName,
                     const char* caller);

  ZUN::vSmartPtr<vMaterial> m_base;  // held so that the next pass to name it finds it loaded
  ZUN::vSmartPtr<vMaterial> m_material;
  vMaterialParameterList m_fromSource;
  std::string m_where;    // in the files, for what the first frame tells
  std::string m_subject;  // the caller and the material
  mutable bool m_isSourceChecked = false;
};
