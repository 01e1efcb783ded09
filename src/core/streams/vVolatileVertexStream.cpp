/*
 * Holds vertices that are written into memory taken from the graphics core for one frame, not into
 * a lasting CPU copy. The first lock after a commit allocates a block for the whole stream, later
 * locks reuse it, and _Prepare uploads the written ranges and lets go of the blocks. The commit
 * count ties a block to its frame, so a lock and its Prepare belong between the same two commits.
 */
#include "core/vVolatileVertexStream.h"

#include <new>
#include <utility>

#include "graphics/vGraphicsCore.h"

bool vVolatileVertexStream::Stream::HasFrameMemory() const {
  // After a commit the pointer may still be non-null, but the block no longer counts.
  return frameMemory && frame == vGraphicsCore::GetCommitCount();
}

vVolatileVertexStream* vVolatileVertexStream::CreateInstance() { return new (std::nothrow) vVolatileVertexStream; }

void vVolatileVertexStream::Flush() {
  m_dirty = {};
  for (Stream& stream : m_streams) stream.frameMemory = nullptr;
}

void vVolatileVertexStream::Record(vRTMesh::Desc& mesh) const { _RecordSources(_GetSources(), mesh); }

uint64_t vVolatileVertexStream::ComputeBufferSize() const {
  uint64_t size = 0;
  for (const Stream& stream : m_streams) size += stream.size;
  return size;
}

void vVolatileVertexStream::_Create(uint32_t count, vVertexDeclaration* declaration) {
  if (!declaration) return;
  m_declaration = declaration;
  m_vertexCount = count;
  for (uint32_t index = 0; index < kMaxBindings; ++index) {
    const uint64_t size = _GetStreamBytes(index);
    // A size beyond 32 bits is stored as 0, which makes _Lock return null and _Prepare return
    // false.
    m_streams[index].size = std::in_range<uint32_t>(size) ? static_cast<uint32_t>(size) : 0;
  }
  Flush();
}

void* vVolatileVertexStream::_Lock(uint32_t first, uint32_t count, uint32_t index) {
  if (index >= kMaxBindings || m_streams[index].size == 0 || first >= m_vertexCount) return nullptr;

  Stream& stream = m_streams[index];
  if (!stream.HasFrameMemory()) {
    stream.frameMemory =
        static_cast<std::byte*>(vGraphicsCore::AllocateResourceMemory(nullptr, stream.size, alignof(double)));
    stream.frame = vGraphicsCore::GetCommitCount();
    stream.written = {};
    if (!stream.frameMemory) return nullptr;
  }
  stream.written.Widen(first, count);
  // Vertex 100 of 32 bytes each starts 3200 bytes into the block.
  return stream.frameMemory + size_t{first} * _GetVertexSize(index);
}

bool vVolatileVertexStream::_Prepare() {
  for (uint32_t index = 0; index < kMaxBindings; ++index) {
    if (m_streams[index].size != _GetStreamBytes(index)) return false;  // too large to hold
    // One stream in use without a block this frame means that nothing is uploaded for any of them,
    // and that is not a failure.
    if (m_streams[index].size != 0 && !m_streams[index].HasFrameMemory()) return true;
  }

  bool uploaded = true;
  for (uint32_t index = 0; index < kMaxBindings; ++index) {
    Stream& stream = m_streams[index];
    if (stream.size == 0) continue;
    // The &= does not short-circuit, so the other streams are still sent after one fails.
    uploaded &= stream.buffer.Upload({stream.frameMemory, stream.size}, stream.written,
                                     {vBuffer::Type::Vertex, EMemoryType::Volatile, _GetVertexSize(index)});
  }
  // After a failure the blocks and their written ranges stay, so a call before the next commit can
  // try again.
  if (uploaded) Flush();
  return uploaded;
}

void vVolatileVertexStream::_Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings,
                                    uint32_t& count) const {
  _RecordSources(_GetSources(), layout, bindings, count);
}

uint64_t vVolatileVertexStream::_GetSizeInBytes() const {
  uint64_t size = 0;
  for (const Stream& stream : m_streams) size += stream.HasFrameMemory() ? stream.size : 0;
  return size;
}

auto vVolatileVertexStream::_GetSources() const -> std::array<Source, kMaxBindings> {
  std::array<Source, kMaxBindings> sources;
  for (uint32_t index = 0; index < kMaxBindings; ++index) {
    sources[index] = {.buffer = m_streams[index].buffer.GetHandle(), .stride = _GetVertexSize(index)};
  }
  return sources;
}
