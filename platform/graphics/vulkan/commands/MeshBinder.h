#pragma once

#include <cstdint>

#include "graphics/vHandles.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Backend;
struct MeshRecord;
struct VertexInput;

/// Binds the buffers of meshes, and knows how much the bound ones hold.
class MeshBinder {
 public:
  MeshBinder(const Backend& backend, vk::CommandBuffer commands) : m_backend(backend), m_commands(commands) {}

  /// What a pipeline needs of the mesh. Null for handle 0, and after a log line when it or one of its buffers is dead.
  const VertexInput* Bind(handletd<vRstMesh> handle);
  /// Forgets what is bound, after others have recorded commands.
  void Invalidate() { m_handle = {}; }

  bool HasIndices() const { return m_hasIndices; }
  bool HoldsIndices(uint32_t first, uint32_t count) const { return uint64_t{first} + count <= m_indexCount; }
  bool HoldsVertices(uint32_t first, uint32_t count) const { return uint64_t{first} + count <= m_vertexCount; }
  /// Whether an indexed draw's vertex offset lies within the vertices: its indices add to it.
  bool HoldsVertexOffset(int32_t offset) const { return offset >= 0 && static_cast<uint64_t>(offset) < m_vertexCount; }
  bool HoldsInstances(uint32_t first, uint32_t count) const { return uint64_t{first} + count <= m_instanceCount; }

 private:
  bool BindVertices(const MeshRecord& mesh);
  bool BindIndices(const MeshRecord& mesh);

  const Backend& m_backend;
  vk::CommandBuffer m_commands;
  handletd<vRstMesh> m_handle;
  const VertexInput* m_input = nullptr;
  bool m_hasIndices = false;
  uint64_t m_indexCount = 0;
  uint64_t m_vertexCount = 0;
  uint64_t m_instanceCount = 0;
};

}  // namespace gfx
