/*
 * Passes the push context through unchanged, prepares nothing and reports a fixed size of 32
 * bytes.
 */
#include "frame/vCullingSystem.h"

#include "frame/vPushContext.h"

vRecyclePoolRef<vPushContext> vCullingSystem::PreCull(vRecyclePoolRef<vPushContext> context) { return context; }

void vCullingSystem::Prepare(vPushContext&) {}

uint64_t vCullingSystem::GetSizeInBytes() const {
  constexpr uint64_t kNominalSize = 32;
  return kNominalSize;
}
