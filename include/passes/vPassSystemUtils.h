#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "effects/vEffectParameter.h"
#include "graphics/vDescriptorSet.h"
#include "passes/vPassHeader.h"
#include "passes/vPassRuntimeResource.h"
#include "passes/vPassSystemResourceDesc.h"

class vEffect;
class vMaterial;
class vShaderOptions;
struct vPassCreationContext;
struct vPassReadContext;
struct vRequestOptions;
namespace ZUN {
class vJSONParser;
}

/// One element of a pass's "MaterialParameters". The offsets count from the start of its list's block.
struct vMaterialParameterEntry {
  vEffectParameter::Type type = vEffectParameter::Type::Int;
  uint32_t name = kNoPoolOffset;
  uint32_t value = kNoPoolOffset;  ///< a number, a vector, a matrix or a resource's name
  uint32_t dataSource = 0;         ///< id of the request's parameter that gives the value every frame
};

/// Material parameters, with the block that holds their names and values.
struct vMaterialParameterList {
  /// Where such a list lies in a layer's pool.
  struct Record {
    vPoolList entries;
    vPoolList block;
  };

  vArray<vMaterialParameterEntry> entries;
  vBlob block;
};

/// One element of a pass's "ResourcesBinding".
struct vResourceBindingEntry {
  vPassSystemResourceDesc::EType type{};
  uint32_t name = 0;  ///< the resource's id
  uint32_t slot = 0;  ///< with vDescriptorSet::kPassSlotBit
};

/// The parts of a description that several pass types share: how they are read, and how they are applied.
class VRENDER_API vPassSystemUtils {
 public:
  vPassSystemUtils() = delete;

  /// Fails, and leaves `type` alone, when the key is missing or names no type.
  static vStatus ReadParameterType(const ZUN::vJSONParser& parser, uint32_t entry, const char* key,
                                   vEffectParameter::Type& type);
  /// "ClearColor", "ClearZ" and "StencilRef", with the mask of those that are given.
  static void ReadClearValues(const vPassReadContext& context, vPassHeader& header);
  /// "ShaderOptions", for vPassBase::_BuildShaderOptions. An element without "Name" is left out.
  static void ReadShaderOptions(const vPassReadContext& context, vPoolList& options);
  /// "MaterialParameters", split into those with a value of their own and those with a "DataSource".
  static void ReadMaterialParameters(const vPassReadContext& context, vMaterialParameterList::Record& direct,
                                     vMaterialParameterList::Record& fromSource);
  static vMaterialParameterList CopyParameterList(const vPassCreationContext& context,
                                                  const vMaterialParameterList::Record& record);

  /// Appends the ids of the pass resources that the parameters name, for the pass to declare.
  static void SetMaterialParameters(vMaterial& material, const vMaterialParameterList& direct,
                                    vArray<uint32_t>& resourceIds);
  /// Tells each parameter of the lists that the material's effect does not declare, which nothing would read.
  /// `subject` names the pass and the material.
  static void TellUnreadParameters(const vPassCreationContext& context, const vMaterial& material,
                                   std::span<const vMaterialParameterList* const> lists, const char* subject);
  /// Tells, at `where`, each option of `options` that nothing of `effects` reads, which changes nothing. `subject` names
  /// the pass, and the material if it has one.
  static void TellUnreadOptions(const std::string& where, handletd<vShaderOptions> options,
                                std::span<const vEffect* const> effects, const char* subject);
  /// Tells, at `where`, each parameter of the list that the material's effect declares and whose source `options`
  /// does not give; null options give none.
  static void TellMissingSources(const std::string& where, const vMaterial& material,
                                 const vMaterialParameterList& fromSource, const vRequestOptions* options,
                                 const char* subject);
  /// A parameter whose source the request does not give, or gives out of bounds, stays as it is.
  static void UpdateMaterialParameters(vMaterial& material, const vMaterialParameterList& fromSource,
                                       const vRequestOptions& options);

  /// Appends a binding for each entry whose resource was resolved.
  static void _RecordBindings(std::span<const vResourceBindingEntry> entries, const vResolvedResources& resources,
                              std::vector<vCommandData_Resource>& bindings);

 private:
  static void _StoreParameterList(const vMaterialParameterList& list, vBlob& pool,
                                  vMaterialParameterList::Record& record);
  static void _SetParameterFromSource(const vRequestOptions& options, vMaterial& material, const char* name,
                                      uint32_t dataSource);
};
