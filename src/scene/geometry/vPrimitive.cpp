/*
 * Turns one draw over vertex and index streams into back-end objects: a mesh shared through the
 * caches, a recorded draw command and, for ray tracing, a shared BLAS. Preparation records the
 * streams into a mesh description, looks that up or creates it, and swaps in the new draw command,
 * either in one call or as a Begin and End pair that passes the description, recorder and old mesh
 * along. Ray tracing has its own pair and its own flag. The primitive owns its draw command and
 * one reference each to mesh and BLAS, so a move hands these over and leaves the source without
 * them.
 */
#include "scene/vPrimitive.h"

#include <span>
#include <utility>

#include "core/vStaticIndexStream.h"
#include "core/vStaticVertexStream.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vDrawRecorder.h"
#include "kernel/Fnv1a.h"
#include "kernel/vLog.h"
#include "scene/geometry/TriangleList.h"
#include "vPrimitiveCaches.h"

namespace {

bool IsStrip(vGeometryTopology::Type topology) {
  return topology == vGeometryTopology::TriangleStrip || topology == vGeometryTopology::TriangleStripRestart;
}

bool HasTriangles(vGeometryTopology::Type topology) {
  return topology == vGeometryTopology::Triangles || IsStrip(topology);
}

/// The order of draws depends on this value.
uint32_t HashMesh(const vRstMesh::Desc& desc) {
  // Each hash seeds the next, so the order of the vertex buffers matters. Offsets, strides and the
  // layout take no part, so meshes that differ only there share a value.
  uint32_t hash = ZUN::Fnv1a(0, desc.indexBuffer.buffer.value);
  hash = ZUN::Fnv1a(hash, static_cast<uint32_t>(desc.topology));
  for (uint32_t i = 0; i < desc.vertexBufferCount; ++i) hash = ZUN::Fnv1a(hash, desc.vertexBuffers[i].buffer.value);
  return hash;
}

/// Indirect arguments count from the streams' first vertex and index, so the bindings point at them.
void PointAtFirstElements(const vVertexStream* vertices, const vIndexStream* indices, vRstMesh::Desc& desc) {
  for (vCommandData_VertexBuffer& binding : std::span(desc.vertexBuffers).first(desc.vertexBufferCount)) {
    // With a start vertex of 100 and a stride of 32, the binding moves on by 3200 bytes.
    if (vertices) binding.offset += vertices->StartVertexOffset() * binding.stride;
  }
  if (indices) desc.indexBuffer.offset += indices->StartIndexOffset() * indices->GetFormatSize();
}

bool CheckStream(const void* stream, const char* message) {
  if (!stream) ZUN::LogDefault(ZUN::kLogWarning, "%s", message);
  return stream != nullptr;
}

}  // namespace

// Assignment begins by releasing what this object holds, so the members' initial values must be
// null handles before it runs.
vPrimitive::vPrimitive(vPrimitive&& other) noexcept { *this = std::move(other); }

vPrimitive& vPrimitive::operator=(vPrimitive&& other) noexcept {
  // Without this test a self-move would release the objects and then keep their dead handles.
  if (this == &other) return *this;
  _ReleaseBackEndObjects();

  m_vertexStream = std::move(other.m_vertexStream);
  m_indexStream = std::move(other.m_indexStream);
  m_rtIndexStream = std::move(other.m_rtIndexStream);
  // Owned handles are exchanged for empty ones, so that the source's destructor does not release
  // what now belongs here.
  m_drawCommand = std::exchange(other.m_drawCommand, {});
  m_mesh = std::exchange(other.m_mesh, {});
  m_meshHash = other.m_meshHash;
  m_blas = std::exchange(other.m_blas, {});
  m_draw = other.m_draw;
  m_lockedStreams = std::exchange(other.m_lockedStreams, 0);
  m_prepared = other.m_prepared.exchange(false);
  m_preparedRT = other.m_preparedRT.exchange(false);
  return *this;
}

vPrimitive::~vPrimitive() { _ReleaseBackEndObjects(); }

vStatus vPrimitive::CreateVertices(uint32_t count, vVertexDeclaration* declaration) {
  m_vertexStream = vStaticVertexStream::CreateInstance();
  if (!m_vertexStream) return kStatusFail;
  m_vertexStream->Create(count, declaration);
  return kStatusOk;
}

vStatus vPrimitive::CreateIndices(uint32_t count, vIndexFormat::Type format) {
  m_indexStream = vStaticIndexStream::CreateInstance();
  if (!m_indexStream) return kStatusFail;
  m_indexStream->Create(count, format);
  return kStatusOk;
}

void* vPrimitive::LockVertices(uint32_t first, uint32_t count, uint32_t stream) {
  if (!CheckStream(GetVertexStream(), "vPrimitive::LockVertices no vertex stream")) return nullptr;
  // Several streams may be locked before one UnlockVertices call, which finds them by these bits:
  // streams 0 and 2 give the mask 0b101.
  if (stream < vLayout::kMaxStreams) m_lockedStreams |= 1u << stream;
  return m_vertexStream->Lock(first, count, stream);
}

void vPrimitive::UnlockVertices() {
  if (!CheckStream(GetVertexStream(), "vPrimitive::UnlockVertices no vertex stream")) return;
  if (m_lockedStreams == 0) m_vertexStream->Unlock(0);  // for a caller that locked the stream itself
  for (uint32_t stream = 0; stream < vLayout::kMaxStreams; ++stream) {
    if (m_lockedStreams & (1u << stream)) m_vertexStream->Unlock(stream);
  }
  m_lockedStreams = 0;
}

void* vPrimitive::LockIndices(uint32_t first, uint32_t count) {
  if (!CheckStream(GetIndexStream(), "vPrimitive::LockIndices no index stream")) return nullptr;
  return m_indexStream->Lock(first, count);
}

void vPrimitive::UnlockIndices() {
  if (CheckStream(GetIndexStream(), "vPrimitive::UnlockIndices no index stream")) m_indexStream->Unlock();
}

uint32_t vPrimitive::GetTriangleCount() const { return HasTriangles(m_draw.topology) ? m_draw.primitiveCount : 0; }

void vPrimitive::Prepare(bool force) {
  if (force || NeedsPrepare()) PrepareUnchecked();
}

void vPrimitive::PrepareUnchecked() {
  vRstMesh::Desc desc;
  vDrawRecorder recorder;
  // On failure no previous mesh is passed on, so a mesh already held stays in place, while the
  // draw command is still replaced by what the empty recorder gives.
  if (!_RecordMeshAndDraw(desc, recorder)) return EndPrepareUnchecked(desc, recorder, {});
  // The two halves' mesh in one look-up of the cache in place of two. The old one goes after the new one is
  // referenced, so one that has not changed is never dropped.
  ReleaseMesh(std::exchange(m_mesh, AcquireMesh(desc, _CanMakeMesh(desc))));
  _TakeDrawCommand(recorder);
}

// Looks for an existing mesh and creates none, so m_mesh may be null until EndPrepareUnchecked.
// The caller must hand the same three arguments on to that call, since previousMesh carries a
// reference that has to be released.
void vPrimitive::BeginPrepareUnchecked(vRstMesh::Desc& desc, vDrawRecorder& recorder,
                                       handletd<vRstMesh>& previousMesh) {
  // The previous mesh is released only later, so one that has not changed is never dropped.
  if (_RecordMeshAndDraw(desc, recorder)) previousMesh = std::exchange(m_mesh, FindMesh(desc));
}

void vPrimitive::EndPrepareUnchecked(vRstMesh::Desc& desc, vDrawRecorder& recorder, handletd<vRstMesh> previousMesh) {
  ReleaseMesh(previousMesh);
  // A mesh that the first half found is kept; otherwise it is created here, if the description is
  // complete enough.
  if (!m_mesh && _CanMakeMesh(desc)) m_mesh = AcquireMesh(desc);
  _TakeDrawCommand(recorder);
}

// Returns false as soon as a stream fails to prepare; desc may then be partly filled, m_meshHash
// is unchanged and no draw is recorded.
bool vPrimitive::_RecordMeshAndDraw(vRstMesh::Desc& desc, vDrawRecorder& recorder) {
  if (m_vertexStream) {
    if (!m_vertexStream->Prepare()) return false;
    m_vertexStream->Record(desc.layout, desc.vertexBuffers.data(), desc.vertexBufferCount);
  }
  if (m_indexStream) {
    if (!m_indexStream->Prepare()) return false;
    m_indexStream->Record(desc.indexBuffer);
  }
  desc.topology = m_draw.topology;
  // Direct draws add the streams' start offsets in _RecordDraw instead; shifting the bindings for
  // them as well would count the offsets twice.
  if (m_draw.drawCount != 0) PointAtFirstElements(m_vertexStream.Get(), m_indexStream.Get(), desc);
  m_meshHash = HashMesh(desc);
  _RecordDraw(recorder);
  return true;
}

bool vPrimitive::_CanMakeMesh(const vRstMesh::Desc& desc) const {
  // An empty index buffer is right only for a primitive without an index stream.
  return desc.layout.layout && (!m_indexStream || desc.indexBuffer.buffer);
}

void vPrimitive::_TakeDrawCommand(vDrawRecorder& recorder) {
  if (m_drawCommand) vCmdGroupManager::Delete(m_drawCommand);
  m_drawCommand = recorder.Detach();
}

// The handles are lent without a further reference, so they hold at most until the next
// preparation, move or destruction of this primitive.
void vPrimitive::GetCommandGroups(handletd<vRstMesh>& mesh, handlep<vRstDraw>& drawCommand) const {
  mesh = m_mesh;
  drawCommand = m_drawCommand;
}

bool vPrimitive::PrepareRT() {
  vRTMesh::Desc desc;
  if (!BeginPrepareRT(desc)) return false;
  EndPrepareRT(desc);
  return true;
}

bool vPrimitive::BeginPrepareRT(vRTMesh::Desc& desc) {
  // The exchange lets one caller through until the flag is cleared. A primitive without triangles
  // keeps the flag set too, so later calls return at once.
  if (m_preparedRT.exchange(true) || !HasTriangles(m_draw.topology)) return false;
  // A strip needs three entries for its first triangle.
  if (IsStrip(m_draw.topology) && m_draw.primitiveCount < 3) return false;

  if (m_vertexStream) m_vertexStream->Record(desc);
  if (!_RecordRTIndices(desc.indexBuffer)) return false;

  for (vRTMesh::Attribute& attribute : std::span(desc.attributes).first(desc.attributeCount)) {
    // The attributes start at the first vertex used: with startVertex 10, baseVertex 5 and a
    // stride of 12, the offset grows by 180 bytes.
    attribute.offset += (m_draw.startVertex + desc.indexBuffer.baseVertex) * attribute.stride;
    // Without indices the vertices are read in order, so the draw's count replaces the one that
    // the stream recorded.
    if (!desc.indexBuffer.buffer) attribute.vertexCount = m_draw.primitiveCount;
  }
  return true;
}

// The primitive keeps the one reference that AcquireBLAS adds. The returned handle is only a copy,
// so a caller that stores it needs AddRefBLAS.
handletd<vBLAS> vPrimitive::EndPrepareRT(vRTMesh::Desc& desc) {
  ReleaseBLAS(m_blas);
  m_blas = AcquireBLAS(desc);
  return m_blas;
}

bool vPrimitive::UnPrepareRT() {
  // Cleared even when there is no structure, so that a primitive refused earlier is examined again
  // by the next PrepareRT.
  m_preparedRT = false;
  if (!m_blas) return false;
  ReleaseBLAS(std::exchange(m_blas, {}));
  return true;
}

void vPrimitive::_RecordDraw(vDrawRecorder& recorder) const {
  const uint32_t count = m_draw.primitiveCount;
  // A stream can begin inside a larger buffer: startVertex 10 in a stream that starts at vertex
  // 100 gives 110.
  const uint32_t firstVertex = m_draw.startVertex + (m_vertexStream ? m_vertexStream->StartVertexOffset() : 0);

  if (!m_indexStream) {
    if (m_draw.drawCount != 0) {
      // A nonzero drawCount wins over instanceCount. firstVertex is not passed, as the arguments
      // come from the buffer and the bindings already include the stream's start.
      recorder.MultiDrawIndirect({.drawCount = m_draw.drawCount, .buffer = m_draw.indirectBuffer});
    } else if (m_draw.instanceCount != 0) {
      recorder.DrawInstanced({count, m_draw.instanceCount, firstVertex, m_draw.startInstance});
    } else {
      // An instanceCount of zero selects the plain draw; it does not mean that nothing is drawn.
      recorder.Draw({count, firstVertex});
    }
    return;
  }

  const uint32_t firstIndex = m_draw.startIndex + m_indexStream->StartIndexOffset();
  if (m_draw.drawCount != 0) {
    recorder.MultiDrawIndexedIndirect({.drawCount = m_draw.drawCount, .buffer = m_draw.indirectBuffer});
  } else if (m_draw.instanceCount != 0) {
    recorder.DrawIndexedInstanced({count, m_draw.instanceCount, firstIndex, firstVertex, m_draw.startInstance});
  } else {
    recorder.DrawIndexed({count, firstIndex, firstVertex});
  }
}

bool vPrimitive::_RecordRTIndices(vCommandData_RTIndexBuffer& indexBuffer) {
  if (IsStrip(m_draw.topology)) {
    // The copy that is read begins at the stream's first index, wherever the GPU holds it.
    const uint32_t first = m_indexStream ? m_draw.startIndex : 0;
    // Kept in a member, because indexBuffer goes on referring to the list's buffer after this
    // method returns.
    m_rtIndexStream = BuildRTTriangleList(GetIndexStream(), first, m_draw.primitiveCount);
    if (m_rtIndexStream) {
      if (!m_rtIndexStream->Prepare()) return false;
      m_rtIndexStream->Record(indexBuffer);
      // The list was built from startIndex on, so the offset added further down must not be
      // applied to it.
      return true;
    }
    if (!m_indexStream) return false;
    // A strip whose indices cannot be read is traced as if it were a list.
  }

  if (m_indexStream) {
    m_indexStream->Record(indexBuffer);
    // At startIndex 6, 16-bit indices move the offset by 12 bytes and 32-bit ones by 24.
    indexBuffer.offset += m_draw.startIndex * (indexBuffer.is32Bit ? sizeof(uint32_t) : sizeof(uint16_t));
    indexBuffer.indexCount = m_draw.primitiveCount;
  }
  return true;
}

// Leaves the members as they are, so a caller other than the destructor must overwrite them
// afterwards. The caches ignore null handles.
void vPrimitive::_ReleaseBackEndObjects() {
  if (m_drawCommand) vCmdGroupManager::Delete(m_drawCommand);
  ReleaseMesh(m_mesh);
  ReleaseBLAS(m_blas);
}
