#pragma once

#include <cstdint>

#include "effects/UniformDesc.h"
#include "effects/vEffectParameter.h"
#include "effects/vSemanticManager.h"
#include "kernel/vArray.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"
#include "kernel/vHash.h"
#include "kernel/vString.h"
#include "kernel/vTVec.h"

/// The std140 layout of a block of shader constants, with its default values. A plain value.
///
/// The `Add` operations take a place in the block; the `Append` operations find the next one. All of them return false
/// and change nothing for a type that a block cannot hold, an unknown structure, or a place that is out of range.
struct VRENDER_API vConstantBufferDesc {
  using Type = vEffectParameter::Type;
  using SecondaryType = vEffectParameter::SecondaryType;

  static constexpr int32_t kNoUserType = -1;
  /// Far beyond what a device binds as constants; keeps a file from asking for gigabytes.
  static constexpr uint32_t kMaxSize = 1u << 26;

  struct Parameter {
    ZUN::vString name;
    Type type = Type::Int;
    uint32_t arraySize = 0;  ///< 0 and 1 both mean a single value.
    uint32_t offset = 0;
    int32_t userType = kNoUserType;  ///< Index into `userTypes` when `type` is `Struct`.
    ZUN::vTVec3<float> uiRange{};    ///< Minimum, maximum and step for a user interface.
    SecondaryType secondaryType = SecondaryType::Value;
  };

  /// Where a semantic's value is written.
  struct AutoSemantic {
    uint32_t frequency = 0;
    uint16_t offset = 0;
    uint16_t semantic = 0;  ///< Index in `vSemanticManager`.
    SecondaryType secondaryType = SecondaryType::Value;
    /// The parameter's bytes. For a full semantic 0, until a `vConstantBuffer` makes it the block's.
    uint32_t size = 0;
  };

  struct UserParameterInfo {
    Type type = Type::Int;
    uint32_t offset = 0;
    SecondaryType secondaryType = SecondaryType::Value;
    uint32_t arraySize = 0;
  };

  struct UserType {
    ZUN::vString name;
    vArray<Parameter> members;  ///< Only their name, type and array size are set.
    uint32_t size = 0;          ///< Of one element, as declared.
  };

  /// With a semantic that is not registered, the bytes are reserved and no parameter is listed.
  bool AddAutoParameter(Type type, uint32_t offset, uint32_t size, const char* semantic, const char* parameterName,
                        uint32_t arraySize, int32_t userType, SecondaryType secondaryType);
  /// Adds a semantic that writes the whole block from offset 0, if it is registered. Hosts rely on this spelling.
  void AddFullSemantinc(const char* semantic);
  /// `value` holds `size` bytes, or is null for zeros. The first declaration of a name wins; later ones are no error.
  bool AddUserParameter(const char* parameterName, Type type, uint32_t offset, uint32_t size, const void* value,
                        uint32_t arraySize, int32_t userType, const ZUN::vTVec3<float>& uiRange,
                        SecondaryType secondaryType);

  bool AppendAutoParameter(const UniformDesc& uniform);
  bool AppendAutoStructParameter(const UniformDesc& uniform);
  bool AppendUserParameter(const UniformDesc& uniform);
  bool AppendUserStructParameter(const UniformDesc& uniform);

  /// The index of the first structure of that name, or `kNoUserType`.
  int32_t FindUserType(const char* typeName) const;

  /// The engine fills an automatic buffer; materials hold no copy of it.
  bool IsAutomatic() const { return !autoSemantics.IsEmpty(); }

  ZUN::vString name;       ///< The resource name, which is also the GLSL block's name.
  ZUN::vString blockName;  ///< The name declared in the file, which is the GLSL instance name.
  ZUN::vHash<ZUN::vString, UserParameterInfo> userParameters;
  vBlob defaultData;  ///< As large as the block.
  int16_t rasterizerSemantic = vSemanticManager::kNoRasterizerSemantic;
  uint16_t updateFrequency = 0;  ///< The union of the frequencies of `autoSemantics`.
  vArray<AutoSemantic> autoSemantics;
  vArray<Parameter> parameters;  ///< Automatic and user parameters, in declaration order.
  vArray<UserType> userTypes;
};
