#include "effects/vConstantBuffer.h"

#include <algorithm>

#include "effects/BlockAlignment.h"

vConstantBuffer* vConstantBuffer::CreateInstance(const vConstantBufferDesc& desc) { return new vConstantBuffer(desc); }

vConstantBuffer::vConstantBuffer(const vConstantBufferDesc& desc) : m_desc(desc) {
  // An evaluator writes its whole value, however few bytes the file declared for it.
  uint64_t end = m_desc.defaultData.Size();
  for (const auto& entry : m_desc.autoSemantics) {
    end = std::max(end, uint64_t{entry.offset} + vSemanticManager::GetValueSize(entry.semantic));
  }
  m_desc.defaultData.ResizeZeroed(static_cast<uint32_t>(AlignInBlock(end)));

  for (auto& entry : m_desc.autoSemantics) {
    if (entry.size == 0) entry.size = m_desc.defaultData.Size() - entry.offset;
  }
}
