#pragma once

#include "core/vIndexStream.h"
#include "core/vStreamData.h"

/// Indices that rarely change. It keeps a CPU copy, and after the first Prepare uploads only the locked range.
/// Small streams share their buffer with others, from StartIndexOffset on.
class VRENDER_API vStaticIndexStream : public vIndexStream {
 public:
  static vStaticIndexStream* CreateInstance();

  using vIndexStream::Record;
  void Record(vCommandData_RTIndexBuffer& indexBuffer) const override;
  std::unique_ptr<vIndexStreamDataReader> GetDataReader() override;
  uint64_t GetObjectSizeInBytes() const override { return _GetSizeInBytes() + sizeof(vStaticIndexStream); }

 protected:
  vStaticIndexStream() = default;

  void _Create(uint32_t count, vIndexFormat::Type format) override;
  void* _Lock(uint32_t first, uint32_t count) override;
  void _Unlock() override { m_data.MarkChanged(); }
  bool _Prepare() override { return _Upload(EMemoryType::Static); }
  uint32_t _StartIndexOffset() const override { return m_data.GetFirstElement(); }
  void _Record(vCommandData_IndexBuffer& indexBuffer) const override;
  uint64_t _GetSizeInBytes() const override { return m_data.GetCopySize(); }

  bool _Upload(EMemoryType memory);

  vStreamData m_data;
};
