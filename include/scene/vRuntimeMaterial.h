#pragma once

#include <cstdint>

#include "effects/vRuntimeShader.h"
#include "kernel/vArray.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

class vMaterial;

/// A material as one pass binds it; `vMaterial::Prepare` fills it.
///
/// It owns its descriptor sets and its state command. Its pointers are good only while the material lives and its
/// shader revision stands. Frame thread only.
struct VRENDER_API vRuntimeMaterial {
  /// The key of a descriptor set whose content was not hashed.
  static constexpr uint64_t kUnknownContent = ~uint64_t{0};

  vRuntimeMaterial() = default;
  vRuntimeMaterial(vRuntimeMaterial&& other) noexcept;
  vRuntimeMaterial& operator=(vRuntimeMaterial&& other) noexcept;
  ~vRuntimeMaterial();

  /// Deletes the descriptor sets and the state command.
  void Release();

  /// Writes `buffer.size` bytes: the material's values for that buffer, and zeros where it has none.
  void CopyConstants(const vUserConstantBuffer& buffer, void* destination) const;

  const vMaterial* material = nullptr;
  const vRuntimeShader* shader = nullptr;    ///< Null when there is nothing to draw with.
  const vArray<vBlob>* constants = nullptr;  ///< The material's values in the pass's colour mode, by `userIndex`.
  handletd<vRstState> stateCommand;          ///< Binds the resources and the samplers.
  uint64_t resourceKey = 0;                  ///< This and the next identify the contents of the two sets.
  uint64_t samplerKey = 0;
  handletd<vDescriptorSet> resourceDescriptorSet;
  handletd<vDescriptorSet> samplerDescriptorSet;  ///< 0 while the effect's own set is bound.
};
