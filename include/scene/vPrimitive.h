#pragma once

#include <atomic>
#include <cstdint>

#include "core/vIndexStream.h"
#include "core/vVertexStream.h"
#include "graphics/vRTMesh.h"
#include "graphics/vRstMesh.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"
#include "kernel/vStatus.h"

class vDrawRecorder;

/// One draw: a vertex stream, an optional index stream, a topology and the counts.
///
/// Nothing prepares a primitive for drawing by itself. Fill it, call Prepare, and prepare it again after a change to
/// its streams, their contents, its counts or its topology. Primitives with the same streams and topology share a mesh.
///
/// Owned by a vPrimitiveAssembly, or by whoever made it; geometry only points at it. It can be moved but not copied.
/// Use it from one thread at a time, except that several may race to Prepare(false).
class VRENDER_API vPrimitive {
 public:
  vPrimitive() = default;
  vPrimitive(vPrimitive&& other) noexcept;
  vPrimitive& operator=(vPrimitive&& other) noexcept;
  ~vPrimitive();

  // Streams. The primitive holds a reference to each.

  vVertexStream* GetVertexStream() const { return m_vertexStream.Get(); }
  void SetVertexStream(vVertexStream* stream) { m_vertexStream = stream; }
  vIndexStream* GetIndexStream() const { return m_indexStream.Get(); }
  void SetIndexStream(vIndexStream* stream) { m_indexStream = stream; }

  /// Replace the stream by a new static one of that size.
  vStatus CreateVertices(uint32_t count, vVertexDeclaration* declaration);
  vStatus CreateIndices(uint32_t count, vIndexFormat::Type format);

  /// As the streams' Lock and Unlock. Without the stream they log a message, and the locks give null.
  void* LockVertices(uint32_t first, uint32_t count, uint32_t stream = 0);
  /// Unlocks every stream that LockVertices has locked.
  void UnlockVertices();
  void* LockIndices(uint32_t first, uint32_t count);
  void UnlockIndices();

  // The draw.

  vGeometryTopology::Type GetTopology() const { return m_draw.topology; }
  void SetTopology(vGeometryTopology::Type topology) { m_draw.topology = topology; }
  uint32_t GetStartIndex() const { return m_draw.startIndex; }
  void SetStartIndex(uint32_t index) { m_draw.startIndex = index; }
  /// The first vertex or, with an index stream, what is added to every index.
  uint32_t GetStartVertex() const { return m_draw.startVertex; }
  void SetStartVertex(uint32_t vertex) { m_draw.startVertex = vertex; }
  /// The number of indices that the draw consumes, or of vertices if there is no index stream.
  uint32_t GetPrimitiveCount() const { return m_draw.primitiveCount; }
  void SetPrimitiveCount(uint32_t count) { m_draw.primitiveCount = count; }
  /// The primitive count for triangle topologies, else 0. Despite its name it counts indices or vertices.
  uint32_t GetTriangleCount() const;

  uint32_t GetStartInstance() const { return m_draw.startInstance; }
  void SetStartInstance(uint32_t instance) { m_draw.startInstance = instance; }
  /// 0 for a draw that is not instanced.
  uint32_t GetInstanceCount() const { return m_draw.instanceCount; }
  void SetInstanceCount(uint32_t count) { m_draw.instanceCount = count; }

  /// Above 0, that many indirect draws are read from the start of the indirect buffer and the other counts are unused.
  void SetDrawCount(uint32_t count) { m_draw.drawCount = count; }
  /// The buffer stays the caller's.
  void SetDrawIndirectBuffer(handletd<vBuffer> buffer) { m_draw.indirectBuffer = buffer; }

  // Preparation for drawing.

  /// Uploads the streams and records the draw; if a stream cannot be prepared, nothing will be drawn. Without `force`
  /// it does so only once until UnPrepare, and callers that lose the race do not wait. With `force` it always does, and
  /// leaves that flag alone.
  void Prepare(bool force = false);
  /// Sets the flag that Prepare(false) tests. The one caller that gets true must prepare the primitive.
  bool NeedsPrepare() { return !m_prepared.exchange(true); }
  /// Clears the flag. What was prepared stays in use until the next preparation.
  void UnPrepare() { m_prepared = false; }
  void Unprepare() { UnPrepare(); }

  /// Prepares without looking at the flag.
  void PrepareUnchecked();
  /// Its two halves, for callers that prepare many primitives. Start with a default description, a fresh recorder and
  /// no previous mesh, and pass all three on.
  void BeginPrepareUnchecked(vRstMesh::Desc& desc, vDrawRecorder& recorder, handletd<vRstMesh>& previousMesh);
  void EndPrepareUnchecked(vRstMesh::Desc& desc, vDrawRecorder& recorder, handletd<vRstMesh> previousMesh);

  handletd<vRstMesh> GetInputAssembly() const { return m_mesh; }
  handlep<vRstDraw> GetDrawCommand() const { return m_drawCommand; }
  void GetCommandGroups(handletd<vRstMesh>& mesh, handlep<vRstDraw>& drawCommand) const;
  /// Equal for primitives that share their buffers and topology. Sort keys use it to bring those together.
  uint32_t GetMeshHash() const { return m_meshHash; }

  // Preparation for ray tracing, which a ray-tracing push does on its own. Prepare for drawing first.

  /// Gives the primitive its bottom-level acceleration structure, tracing strips as lists. False if that has been tried
  /// since the last UnPrepareRT, or if the primitive has no triangles.
  bool PrepareRT();
  /// The two halves of PrepareRT. Start with a default description, and call the second only if the first succeeds.
  bool BeginPrepareRT(vRTMesh::Desc& desc);
  handletd<vBLAS> EndPrepareRT(vRTMesh::Desc& desc);
  /// Releases the structure; false if there was none.
  bool UnPrepareRT();

  handletd<vBLAS> GetBLAS() const { return m_blas; }

 private:
  struct Draw {
    vGeometryTopology::Type topology = vGeometryTopology::Type::Undefined;
    uint32_t startIndex = 0;
    uint32_t startVertex = 0;
    uint32_t primitiveCount = 0;
    uint32_t startInstance = 0;
    uint32_t instanceCount = 0;
    uint32_t drawCount = 0;
    handletd<vBuffer> indirectBuffer{};
  };

  /// What BeginPrepareUnchecked does but for the mesh. False when a stream fails to prepare.
  bool _RecordMeshAndDraw(vRstMesh::Desc& desc, vDrawRecorder& recorder);
  /// Whether EndPrepareUnchecked may make a mesh of the description.
  bool _CanMakeMesh(const vRstMesh::Desc& desc) const;
  void _TakeDrawCommand(vDrawRecorder& recorder);
  void _RecordDraw(vDrawRecorder& recorder) const;
  bool _RecordRTIndices(vCommandData_RTIndexBuffer& indexBuffer);
  void _ReleaseBackEndObjects();

  ZUN::vRefPtr<vVertexStream> m_vertexStream;
  ZUN::vRefPtr<vIndexStream> m_indexStream;
  ZUN::vRefPtr<vIndexStream> m_rtIndexStream;  // a strip as a triangle list
  handlep<vRstDraw> m_drawCommand{};
  handletd<vRstMesh> m_mesh{};
  uint32_t m_meshHash = 0;
  handletd<vBLAS> m_blas{};
  Draw m_draw;
  uint16_t m_lockedStreams = 0;  // bit s for stream s
  std::atomic<bool> m_prepared = false;
  std::atomic<bool> m_preparedRT = false;
};
