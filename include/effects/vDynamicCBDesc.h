#pragma once

#include <cstdint>

#include "effects/vSemanticManager.h"
#include "kernel/vArray.h"

class vConstantBufferRuntime;
struct vConstantBufferDesc;

/// Writes the value of one automatic parameter into a constants block.
struct vSemanticWriter {
  /// `constantBufferIndex` in the lists of a `vDynamicCBDesc`, whose writers all fill that record's own buffer.
  static constexpr uint32_t kOwnBuffer = ~0u;
  /// The unit of `readParts`: a row of a matrix, or one vector.
  static constexpr uint32_t kPartSize = 16;
  static constexpr uint64_t kAllParts = ~uint64_t{0};

  vSemanticManager::Function evaluator = nullptr;
  uint32_t offset = 0;
  uint32_t constantBufferIndex = kOwnBuffer;  ///< Position in the effect description's `constantBuffers`.
  uint32_t size = 0;                          ///< The bytes declared for the parameter.
  /// Bit i is set when the program reads the parameter's part i, bytes from `kPartSize` × i on. An evaluator may leave
  /// the other parts as they are. A part past the 64th counts as read.
  uint64_t readParts = kAllParts;
};

/// A constant buffer that a program binds and that semantics fill; also known as `vEffect::SemanticConstantBuffer`.
/// Owned by a `vRuntimeShader`.
struct vDynamicCBDesc {
  /// The block is made for each draw, by the display list.
  bool IsPerNode() const { return !nodeWriters.IsEmpty(); }
  /// Unless it is per node, the block is made for each material; if it is neither, all materials of a pass share it.
  bool IsPerMaterial() const { return !otherWriters.IsEmpty(); }

  const vConstantBufferDesc* description = nullptr;  ///< The same in every effect that names the buffer.
  vConstantBufferRuntime* runtime = nullptr;
  const unsigned char* data = nullptr;  ///< The default contents, `size` bytes; null for an empty buffer.
  vSemanticManager::RasterizerFunction updaterFactory = nullptr;
  uint32_t constantBufferIndex = 0;  ///< Position in the effect description's `constantBuffers`.
  uint32_t size = 0;
  uint32_t binding = 0;
  /// The parts of the block that the program reads, as `vSemanticWriter::readParts`: the defaults go into those only.
  uint64_t readParts = vSemanticWriter::kAllParts;
  /// The parts that node writers fill whole whenever the context has a camera: their defaults are not copied then,
  /// as every one would be written over. Counted in the first 64 parts only.
  uint64_t writtenParts = 0;
  vArray<vSemanticWriter> viewWriters;
  vArray<vSemanticWriter> otherWriters;
  vArray<vSemanticWriter> nodeWriters;
};
