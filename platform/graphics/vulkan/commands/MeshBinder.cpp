/*
 * Binds a mesh's vertex and index buffers, and works out how many vertices, instances and indices
 * they hold so that draws can be checked against them. Bind skips a mesh that is already bound, so
 * Invalidate has to be called once other code has bound buffers on the same command buffer.
 */
#include "graphics/vulkan/commands/MeshBinder.h"

#include <algorithm>
#include <array>

#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

constexpr uint64_t kUnlimited = UINT32_MAX;

uint64_t CountElements(vk::DeviceSize bytes, const VertexInput::Binding& binding) {
  // The last element needs only its extent, not a full stride. With 100 bytes, a stride of 16 and
  // an extent of 12, that is 88 / 16 + 1 = 6 elements. A stride of 0 reads the same element every
  // time, so it sets no limit.
  if (bytes < binding.extent) return 0;
  return binding.stride == 0 ? kUnlimited : (bytes - binding.extent) / binding.stride + 1;
}

}  // namespace

const VertexInput* MeshBinder::Bind(handletd<vRstMesh> handle) {
  if (!handle) return nullptr;
  // A failed mesh is remembered too, so repeated draws with it return null without logging again
  // until another mesh is bound or Invalidate is called.
  if (handle == m_handle) return m_input;

  m_handle = handle;
  const MeshRecord* mesh = m_backend.meshes.Find(handle);
  m_input = mesh && BindVertices(*mesh) && BindIndices(*mesh) ? mesh->input : nullptr;
  if (!m_input) Refuse("a draw was dropped: the mesh %#x, or one of its buffers, is not live", handle.value);
  return m_input;
}

bool MeshBinder::BindVertices(const MeshRecord& mesh) {
  std::array<vk::Buffer, vRstMesh::kMaxVertexBuffers> buffers;
  std::array<vk::DeviceSize, vRstMesh::kMaxVertexBuffers> offsets;
  m_vertexCount = m_instanceCount = kUnlimited;
  const uint32_t count = mesh.desc.vertexBufferCount;
  for (uint32_t i = 0; i < count; ++i) {
    const BufferRecord* record = m_backend.buffers.Find(mesh.desc.vertexBuffers[i].buffer);
    if (!record) return false;
    const vk::DeviceSize size = record->storage->GetSize();
    const vk::DeviceSize offset = std::min<vk::DeviceSize>(mesh.desc.vertexBuffers[i].offset, size);
    buffers[i] = record->storage->Get();
    // Vulkan wants the offset to be below the buffer's size. An offset at or past the end is bound
    // as 0, while the element count is still taken from the zero bytes that remain.
    offsets[i] = offset < size ? offset : 0;

    const VertexInput::Binding& binding = mesh.input->bindings[i];
    uint64_t& limit = binding.perInstance ? m_instanceCount : m_vertexCount;
    // The shortest buffer decides: if two per-vertex buffers hold 100 and 80 elements, the limit
    // is 80.
    limit = std::min(limit, CountElements(size - offset, binding));
  }
  if (count != 0) m_commands.bindVertexBuffers(0, count, buffers.data(), offsets.data());
  return true;
}

bool MeshBinder::BindIndices(const MeshRecord& mesh) {
  const vCommandData_IndexBuffer& indices = mesh.desc.indexBuffer;
  m_hasIndices = false;
  m_indexCount = 0;
  if (!indices.buffer) return true;
  const BufferRecord* record = m_backend.buffers.Find(indices.buffer);
  if (!record) return false;
  // An offset past the end does not fail the mesh; it is bound as one without indices.
  if (indices.offset >= record->storage->GetSize()) return true;

  m_hasIndices = true;
  // Division drops an incomplete last index: 101 remaining bytes of 16-bit indices give 50.
  m_indexCount = (record->storage->GetSize() - indices.offset) / indices.indexSize;
  m_commands.bindIndexBuffer(record->storage->Get(), indices.offset,
                             indices.indexSize == sizeof(uint16_t) ? vk::IndexType::eUint16 : vk::IndexType::eUint32);
  return true;
}

}  // namespace gfx
