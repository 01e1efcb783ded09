/*
 * Writes one 32-bit value into a buffer, either at one place or over the whole of it. The value
 * travels as raw bits from Read through the header to the back-end call, so one field serves
 * integers and floats alike.
 */
#include "passes/types/vPass_ClearBuffer.h"

#include <bit>

#include "graphics/vGraphicsEnumNames.h"
#include "passes/vPassAuthoring.h"

namespace {

/// As the offset: the value goes into every word.
constexpr uint32_t kWholeBuffer = 0xFFFFFFFF;

struct ClearBufferHeader : vPassHeader {
  uint32_t buffer = 0;
  vBuffer::ClearDesc::Type type = vBuffer::ClearDesc::Type::Int;
  uint32_t offset = 0;
  uint32_t valueBits = 0;
};

}  // namespace

void vPass_ClearBuffer::Register() { vPassFactory::Register<vPass_ClearBuffer>("ClearBuffer"); }

void vPass_ClearBuffer::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<ClearBufferHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.ReadNameId("Buffer", header->buffer);
  context.ReadEnum("Type", header->type);
  context.Read("Offset", header->offset);
  // "Type" has to be read before this, as it decides how "Value" is read. A float is kept as its
  // bit pattern: 1.0 becomes 0x3F800000.
  if (header->type != vBuffer::ClearDesc::Type::Float)
    context.Read("Value", header->valueBits);
  else if (float value = 0; context.Read("Value", value))
    header->valueBits = std::bit_cast<uint32_t>(value);
}

void vPass_ClearBuffer::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<ClearBufferHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  m_buffer = header->buffer;
  m_type = header->type;
  m_offset = header->offset;
  m_valueBits = header->valueBits;
  m_resources.AddResource(m_buffer);
}

void vPass_ClearBuffer::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const vPassRuntimeResource* resource = _FindResource(context, m_buffer);
  // The resource is looked up at each execution; without it, or without a buffer in it, the pass
  // writes nothing.
  if (!resource || !resource->GetBuffer()) return;
  // The type matters only when the whole buffer is cleared. At an offset, the four bytes of
  // m_valueBits are copied as they are.
  if (m_offset == kWholeBuffer)
    vGraphicsCore::ClearBuffer(frame.resourceBatch, resource->GetBuffer(), m_type, &m_valueBits);
  else
    vGraphicsCore::UpdateBuffer(frame.resourceBatch, resource->GetBuffer(), &m_valueBits, m_offset, sizeof m_valueBits);
}
