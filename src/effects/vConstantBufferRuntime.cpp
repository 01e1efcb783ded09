/*
 * Keeps a fixed number of copies of a buffer's default data back to back in one block, each
 * starting with the same bytes.
 */
#include "effects/vConstantBufferRuntime.h"

vConstantBufferRuntime* vConstantBufferRuntime::CreateInstance(const vConstantBuffer* constantBuffer) {
  if (!constantBuffer) return nullptr;
  auto* runtime = new vConstantBufferRuntime(*constantBuffer);
  // Storage that could not be obtained shows up as a short size. An empty buffer passes, and
  // GetData then returns null.
  if (runtime->m_data.Size() == uint64_t{kCopyCount} * runtime->m_copySize) return runtime;
  // Releases the partly filled object on return.
  const ZUN::vSmartPtr incomplete = runtime;
  return nullptr;
}

vConstantBufferRuntime::vConstantBufferRuntime(const vConstantBuffer& constantBuffer)
    : m_constantBuffer(&constantBuffer), m_copySize(constantBuffer.GetDesc().defaultData.Size()) {
  m_data.Reserve(kCopyCount * m_copySize);
  for (uint32_t i = 0; i < kCopyCount; ++i) m_data.Append(constantBuffer.GetDesc().defaultData.Data(), m_copySize);
}

unsigned char* vConstantBufferRuntime::GetData() { return m_data.IsEmpty() ? nullptr : m_data.Data(); }

const unsigned char* vConstantBufferRuntime::GetData() const { return m_data.IsEmpty() ? nullptr : m_data.Data(); }
