#pragma once

#include <cstdint>

#include "kernel/vExport.h"

namespace ZUN {

/// Tells whether the default allocator has failed on this thread since the watch was made.
///
/// Containers survive a failure by staying short or empty, so what is built of many of them may lack parts unnoticed.
/// Whoever builds such a thing watches the whole work, and throws the result away if the watch has seen a failure.
class VRENDER_API vAllocationWatch {
 public:
  vAllocationWatch();

  bool HasFailed() const;

 private:
  uint64_t m_earlierFailures;
};

}  // namespace ZUN
