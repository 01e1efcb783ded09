#pragma once

#include <cstdint>
#include <memory>

#include "core/vDirtyRange.h"
#include "core/vIndexStreamDataReader.h"
#include "graphics/vRTMesh.h"
#include "graphics/vRstMesh.h"
#include "kernel/vAllocatedFrom.h"
#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"

/// The indices of a mesh, 16 or 32 bits each.
///
/// Call Create; then, for each update, Lock, write and Unlock; then Prepare, before the next Record. A vPrimitive does
/// the last two for its stream. Reference counted, and not copyable. Engine thread only.
///
/// Streams, those of a host's own classes too, lie with their data in storage of the scene's data (SceneDataAllocator).
class VRENDER_API vIndexStream : public ZUN::vRefPtrObject, public ZUN::vAllocatedFrom<ZUN::SceneDataAllocator> {
 public:
  vIndexStream(const vIndexStream&) = delete;
  vIndexStream& operator=(const vIndexStream&) = delete;

  /// Sizes the stream without clearing it. May be called again.
  void Create(uint32_t count, vIndexFormat::Type format) { _Create(count, format); }

  /// The address of index `first`; null if there is no such index or no CPU memory to write to. The part of the range
  /// that lies past the last index is ignored, and must not be written.
  void* Lock(uint32_t first, uint32_t count);
  void Unlock() { _Unlock(); }

  /// Uploads what was locked since the last call. False if the stream has nothing to draw from.
  bool Prepare();

  void Record(vCommandData_IndexBuffer& indexBuffer) const { _Record(indexBuffer); }
  /// Leaves the base vertex as it is.
  virtual void Record(vCommandData_RTIndexBuffer& indexBuffer) const = 0;

  /// Streams that have no CPU copy give no reader, or a reader of null.
  virtual std::unique_ptr<vIndexStreamDataReader> GetDataReader() { return nullptr; }

  uint32_t GetIndexCount() const { return m_indexCount; }
  /// Bytes per index; 0 before Create.
  uint32_t GetFormatSize() const { return m_indexSize; }
  /// The engine's streams do not compress, so for them this is GetFormatSize.
  uint32_t GetCompressedFormatSize() const { return m_compressedIndexSize != 0 ? m_compressedIndexSize : m_indexSize; }
  /// Added to the first index of every draw; for streams that are a window into a larger buffer.
  uint32_t StartIndexOffset() const { return _StartIndexOffset(); }

  /// The bytes of index data held on the CPU.
  uint64_t GetSizeInBytes() const { return _GetSizeInBytes(); }
  /// The bytes that the indices take on the GPU.
  virtual uint64_t ComputeBufferSize() const { return uint64_t{m_indexCount} * m_indexSize; }
  virtual uint64_t GetObjectSizeInBytes() const { return sizeof(vIndexStream); }
  /// For streams of the host's; the engine's keep their buffers.
  virtual void UnloadFromGPU() {}

 protected:
  vIndexStream() = default;

  virtual uint32_t _StartIndexOffset() const { return 0; }
  virtual void _Create(uint32_t /*count*/, vIndexFormat::Type /*format*/) {}
  virtual void* _Lock(uint32_t /*first*/, uint32_t /*count*/) { return nullptr; }
  virtual void _Unlock() {}
  virtual bool _Prepare() { return true; }
  virtual void _Record(vCommandData_IndexBuffer& /*indexBuffer*/) const {}
  virtual uint64_t _GetSizeInBytes() const { return 0; }

  void _SetCountAndFormat(uint32_t count, vIndexFormat::Type format);

  /// The two Record operations, for indices that lie in `buffer`.
  void _RecordBuffer(handletd<vBuffer> buffer, vCommandData_IndexBuffer& indexBuffer) const;
  void _RecordBuffer(handletd<vBuffer> buffer, vCommandData_RTIndexBuffer& indexBuffer) const;

  uint32_t m_indexCount = 0;
  vDirtyRange m_dirty;
  uint16_t m_indexSize = 0;
  uint16_t m_compressedIndexSize = 0;
};
