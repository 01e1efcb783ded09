/*
 * Keeps indices in a CPU copy that locks write into, and uploads the dirty range of it to an index
 * buffer.
 */
#include "core/vStaticIndexStream.h"

#include <new>

vStaticIndexStream* vStaticIndexStream::CreateInstance() { return new (std::nothrow) vStaticIndexStream; }

void vStaticIndexStream::Record(vCommandData_RTIndexBuffer& indexBuffer) const {
  _RecordBuffer(m_data.GetBuffer(), indexBuffer);
}

std::unique_ptr<vIndexStreamDataReader> vStaticIndexStream::GetDataReader() {
  return std::make_unique<vStaticIndexStreamDataReader>(m_data.GetData());
}

void vStaticIndexStream::_Create(uint32_t count, vIndexFormat::Type format) {
  _SetCountAndFormat(count, format);
  // Widened before the multiplication, so a huge count arrives as its true size instead of
  // wrapping to a small one.
  m_data.Allocate(uint64_t{count} * m_indexSize);
}

void* vStaticIndexStream::_Lock(uint32_t first, uint32_t /*count*/) {
  // A byte offset: first = 10 with 2-byte indices is 20.
  return m_data.GetData(uint64_t{first} * m_indexSize);
}

void vStaticIndexStream::_Record(vCommandData_IndexBuffer& indexBuffer) const {
  _RecordBuffer(m_data.GetBuffer(), indexBuffer);
}

bool vStaticIndexStream::_Upload(EMemoryType memory) {
  return m_data.Upload(m_dirty, {vBuffer::Type::Index, memory, m_indexSize});
}
