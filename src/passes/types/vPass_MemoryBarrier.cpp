/*
 * Records one memory barrier whose mask combines the names listed under "Barrier". Read folds the
 * names into the header, _Create copies the mask, and _ExecutePass issues it.
 */
#include "passes/types/vPass_MemoryBarrier.h"

#include "passes/vPassAuthoring.h"

namespace {

struct MemoryBarrierHeader : vPassHeader {
  uint32_t barriers = 0;
};

}  // namespace

void vPass_MemoryBarrier::Register() { vPassFactory::Register<vPass_MemoryBarrier>("MemoryBarrier"); }

void vPass_MemoryBarrier::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<MemoryBarrierHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  vArray<uint32_t> barriers;
  (void)_ReadBarriers(context, "Barrier", barriers);  // an unknown name contributes nothing
  // Each value is a bit mask, so OR merges them and a repeated name changes nothing: 1, 4 and 4
  // give 5. An empty list leaves 0.
  for (const uint32_t barrier : barriers) header->barriers |= barrier;
}

void vPass_MemoryBarrier::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<MemoryBarrierHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_barriers = header->barriers;
}

void vPass_MemoryBarrier::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  vGraphicsCore::__faststorefence(frame.renderBatch, frame.NextCommandId(), m_barriers);
}
