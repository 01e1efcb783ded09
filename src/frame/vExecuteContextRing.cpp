/*
 * Recycles execute contexts through three slots: taking one uses the current slot, and each frame
 * change moves on and empties the slot it enters, so contexts are reused instead of rebuilt.
 */
#include "frame/vExecuteContextRing.h"

#include <array>
#include <deque>

#include "frame/vExecuteContext.h"
#include "kernel/vImmortal.h"

namespace {

struct Ring {
  struct Slot {
    // PrepareView stores such addresses in its entries.
    std::deque<vExecuteContext> contexts;  // keep their addresses as it grows
    size_t used = 0;
  };

  std::array<Slot, 3> slots;
  size_t current = 0;
};

Ring& GetRing() {
  static ZUN::vImmortal<Ring> s_ring;
  return *s_ring;
}

void Reset(vExecuteContext& context) {
  context.pushContext = nullptr;
  context.passDesc = nullptr;
  context.bindingsState = {};
  context.passTable.Clear();
  context.resources.Clear();
  context.runtimeMaterials.Clear();
  context.autoFramebuffers.Clear();
}

}  // namespace

vExecuteContext& vExecuteContextRing::Take() {
  Ring::Slot& slot = GetRing().slots[GetRing().current];
  if (slot.used == slot.contexts.size()) slot.contexts.emplace_back();
  return slot.contexts[slot.used++];
}

void vExecuteContextRing::NextFrame() {
  Ring& ring = GetRing();
  ring.current = (ring.current + 1) % ring.slots.size();
  // This slot was last current three frame changes ago: from 2 the index wraps to 0.
  Ring::Slot& slot = ring.slots[ring.current];
  for (size_t i = 0; i < slot.used; ++i) Reset(slot.contexts[i]);
  slot.used = 0;
}

void vExecuteContextRing::Terminate() { GetRing().slots = {}; }
