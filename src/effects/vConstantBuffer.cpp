#include "effects/vConstantBuffer.h"

#include <algorithm>
#include <new>

#include "effects/BlockAlignment.h"
#include "kernel/vAllocationWatch.h"

vConstantBuffer* vConstantBuffer::CreateInstance(const vConstantBufferDesc& desc) {
  // A copy that cannot get its storage is empty, and would leave the block short or without its semantics.
  const ZUN::vAllocationWatch watch;
  vConstantBuffer* buffer = new (std::nothrow) vConstantBuffer(desc);
  if (buffer && (watch.HasFailed() || !buffer->m_isWhole)) {
    ZUN::DestroyUnheld(buffer);
    return nullptr;
  }
  return buffer;
}

vConstantBuffer::vConstantBuffer(const vConstantBufferDesc& desc) : m_desc(desc) {
  // An evaluator writes its whole value, however few bytes the file declared for it.
  uint64_t end = m_desc.defaultData.Size();
  for (const auto& entry : m_desc.autoSemantics) {
    end = std::max(end, uint64_t{entry.offset} + vSemanticManager::GetValueSize(entry.semantic));
  }
  const auto size = static_cast<uint32_t>(AlignInBlock(end));
  m_isWhole = m_desc.defaultData.Size() == size || m_desc.defaultData.ResizeZeroed(size);

  for (auto& entry : m_desc.autoSemantics) {
    if (entry.size == 0) entry.size = m_desc.defaultData.Size() - entry.offset;
  }
}
