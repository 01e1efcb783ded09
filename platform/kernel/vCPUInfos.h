#pragma once

#include <cstdint>

#include "kernel/vExport.h"

namespace ZUN {

/// The vector instructions that this processor has.
struct vCPUInfos {
  enum Feature : uint64_t { kAVX = 0x20, kAVX2 = 0x40 };

  uint64_t features = 0;

  bool Has(Feature feature) const { return (features & feature) != 0; }
};

VRENDER_API void GetCPUInfos(vCPUInfos& infos);

}  // namespace ZUN
