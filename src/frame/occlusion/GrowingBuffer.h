#pragma once

#include <bit>
#include <cstdint>

#include "graphics/vGraphicsCore.h"

namespace vOcclusionSystem {

constexpr uint32_t PowerOfTwoAbove(uint32_t value) { return std::bit_ceil(value + 1); }

/// A GPU buffer that is replaced by a larger one when it is too small, and never shrinks.
class GrowingBuffer {
 public:
  enum class Kind { Words, Texels };
  enum class Growth { PowerOfTwo, Exact };

  GrowingBuffer() = default;
  explicit GrowingBuffer(Kind kind) : m_kind(kind) {}
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
  ~GrowingBuffer() { _Delete(nullptr); }

  /// True when the contents are lost. The handle is 0 afterwards if the device has no room.
  bool Reserve(vxResourceBatch* batch, uint32_t size, Growth growth = Growth::PowerOfTwo) {
    if (size <= m_capacity) return false;
    _Delete(batch);
    const uint32_t capacity = growth == Growth::Exact ? size : PowerOfTwoAbove(size);
    const vBuffer::Desc texels{
        .size = capacity, .type = vBuffer::Type::TextureBuffer, .elementFormat = vBuffer::ElementFormat::Float4};
    vGraphicsCore::CreateBuffer(
        batch, m_kind == Kind::Texels ? texels : vBuffer::Desc::Structured(capacity, sizeof(uint32_t)), &m_handle);
    m_capacity = m_handle ? capacity : 0;
    return true;
  }
  void Write(vxResourceBatch* batch, const void* data, uint32_t offset, uint32_t size) const {
    if (m_handle && size != 0) vGraphicsCore::UpdateBuffer(batch, m_handle, data, offset, size);
  }
  void Zero(vxResourceBatch* batch) const {
    if (m_handle) vGraphicsCore::ClearBuffer(batch, m_handle, vBuffer::ClearDesc::Type::UInt, nullptr);
  }

  handletd<vBuffer> Get() const { return m_handle; }

 private:
  void _Delete(vxResourceBatch* batch) {
    if (m_handle) vGraphicsCore::DeleteBuffer(batch, m_handle);
    m_handle = {};
  }

  Kind m_kind = Kind::Words;
  handletd<vBuffer> m_handle;
  uint32_t m_capacity = 0;
};

}  // namespace vOcclusionSystem
