#pragma once

#include "core/vIndexStream.h"

/// Indices in a buffer that the caller creates, fills and deletes. Lock gives null.
class VRENDER_API vCustomIndexStream : public vIndexStream {
 public:
  static vCustomIndexStream* CreateInstance();

  void SetBufferHandle(handletd<vBuffer> buffer) { m_buffer = buffer; }

  using vIndexStream::Record;
  void Record(vCommandData_RTIndexBuffer& indexBuffer) const override { _RecordBuffer(m_buffer, indexBuffer); }

 protected:
  vCustomIndexStream() = default;

  void _Create(uint32_t count, vIndexFormat::Type format) override { _SetCountAndFormat(count, format); }
  void _Record(vCommandData_IndexBuffer& indexBuffer) const override { _RecordBuffer(m_buffer, indexBuffer); }

 private:
  handletd<vBuffer> m_buffer{};
};
