#pragma once

#include <cstdint>
#include <span>

#include "core/vDirtyRange.h"
#include "core/vVertexDeclaration.h"
#include "graphics/vRTMesh.h"
#include "graphics/vRstMesh.h"
#include "kernel/vAllocatedFrom.h"
#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"

/// The vertices of a mesh, in one or more streams as its declaration says.
///
/// Call Create; then, for each update, Lock, write and Unlock; then Prepare, before the next Record. A vPrimitive does
/// the last two for its stream. Reference counted, and not copyable. Engine thread only.
///
/// Streams, those of a host's own classes too, lie with their data in storage of the scene's data (SceneDataAllocator).
class VRENDER_API vVertexStream : public ZUN::vRefPtrObject, public ZUN::vAllocatedFrom<ZUN::SceneDataAllocator> {
 public:
  /// How many vertex buffers a mesh can bind.
  static constexpr uint32_t kMaxBindings = vRstMesh::kMaxVertexBuffers;

  /// The attribute that LockComponent looks for.
  struct LockDesc {
    LockDesc(const char* semantic, vAttribFormat::Type format, uint32_t firstVertex)
        : semantic(semantic), format(format), firstVertex(firstVertex) {}

    const char* semantic;
    vAttribFormat::Type format;
    uint32_t firstVertex;
  };

  /// The attribute of the i-th locked vertex lies at `data + i * stride`.
  struct LockData {
    void* data = nullptr;
    uint32_t stride = 0;
    uint8_t stream = 0;
  };

  vVertexStream(const vVertexStream&) = delete;
  vVertexStream& operator=(const vVertexStream&) = delete;

  /// Sizes the stream, which takes a reference to the declaration. May be called again.
  void Create(uint32_t count, vVertexDeclaration* declaration) { _Create(count, declaration); }

  /// The address of vertex `first` of that stream; null if there is no such vertex or no CPU memory to write to.
  /// The part of the range that lies past the last vertex is ignored, and must not be written.
  void* Lock(uint32_t first, uint32_t count, uint32_t stream);
  void Unlock(uint32_t stream) { _Unlock(stream); }

  /// Locks one attribute, from a vertex to the last. The semantic is matched without regard to letter case, and the
  /// format must be the declared one. On failure `data.data` is null.
  void LockComponent(const LockDesc& desc, LockData& data);
  void UnlockComponent(LockData& data);

  /// Uploads what was locked since the last call. False if the stream has nothing to draw from.
  bool Prepare();

  /// Writes the layout and the vertex-buffer bindings, for which `bindings` must have kMaxBindings places. Binding s is
  /// stream s; one that the declaration skips has no buffer.
  void Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& bindingCount) const {
    _Record(layout, bindings, bindingCount);
  }
  /// Writes the vertex half of a ray-tracing mesh, which holds the first eight attributes.
  virtual void Record(vRTMesh::Desc& mesh) const = 0;

  const vVertexDeclaration* GetDeclaration() const { return m_declaration.Get(); }
  uint32_t GetVertexCount() const { return m_vertexCount; }
  /// Added to the first vertex of every draw; for streams that are a window into a larger buffer.
  uint32_t StartVertexOffset() const { return _StartVertexOffset(); }

  /// The bytes of vertex data held on the CPU.
  uint64_t GetSizeInBytes() const { return _GetSizeInBytes(); }
  /// The bytes that the vertices take on the GPU.
  virtual uint64_t ComputeBufferSize() const { return _GetSizeInBytes(); }
  virtual uint64_t GetObjectSizeInBytes() const { return _GetSizeInBytes() + sizeof(vVertexStream); }
  /// For streams of the host's; the engine's keep their buffers.
  virtual void UnloadFromGPU() {}

 protected:
  /// Where the GPU finds one stream.
  struct Source {
    handletd<vBuffer> buffer{};
    uint32_t offset = 0;
    uint32_t stride = 0;
  };

  vVertexStream() = default;

  virtual uint32_t _StartVertexOffset() const { return 0; }
  virtual void _Create(uint32_t /*count*/, vVertexDeclaration* /*declaration*/) {}
  virtual void* _Lock(uint32_t /*first*/, uint32_t /*count*/, uint32_t /*stream*/) { return nullptr; }
  virtual void _Unlock(uint32_t /*stream*/) {}
  virtual bool _Prepare() { return true; }
  virtual void _Record(vCommandData_Layout&, vCommandData_VertexBuffer* /*bindings*/, uint32_t& /*count*/) const {}
  virtual uint64_t _GetSizeInBytes() const { return 0; }

  /// 0 without a declaration.
  uint32_t _GetVertexSize(uint32_t stream) const;
  uint64_t _GetStreamBytes(uint32_t stream) const { return uint64_t{_GetVertexSize(stream)} * m_vertexCount; }

  /// The two Record operations over `sources`, one for each stream. Streams past them are left out.
  void _RecordSources(std::span<const Source> sources, vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings,
                      uint32_t& bindingCount) const;
  void _RecordSources(std::span<const Source> sources, vRTMesh::Desc& mesh) const;

  ZUN::vRefPtr<vVertexDeclaration> m_declaration;
  uint32_t m_vertexCount = 0;
  vDirtyRange m_dirty;
};
