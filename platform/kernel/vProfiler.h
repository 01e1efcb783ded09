#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/vExport.h"
#include "kernel/vHandle.h"

namespace ZUN {

/// Makes now the zero of GetTime.
VRENDER_API void InitTimer();
/// Milliseconds on a steady clock. Any thread.
VRENDER_API double GetTime();

namespace Profiler {

/// A registered scope name. 0 is the null name, which is never timed.
using vName = handletd<struct vNameTag>;

/// Equal texts give equal names, which stay valid until the process ends. Any thread.
VRENDER_API vName RegisterName(std::string_view text);
VRENDER_API std::string_view GetNameText(vName name);

/// Create and destroy the vProfilerManager. Frame thread, while no scope is open.
VRENDER_API void InitProfiler();
VRENDER_API void TerminateProfiler();
/// Ends the frame: what was timed since the last flush becomes readable through the manager.
VRENDER_API void FlushProfiler();

/// Times its own life under a name, while profiling is enabled. Any thread.
class VRENDER_API vProfiler2 {
 public:
  explicit vProfiler2(vName name);
  ~vProfiler2();
  vProfiler2(const vProfiler2&) = delete;
  vProfiler2& operator=(const vProfiler2&) = delete;

  bool IsActive() const { return static_cast<bool>(m_name); }

 private:
  vName m_name;
  double m_start = 0;
};

}  // namespace Profiler
}  // namespace ZUN

#define VRENDER_JOIN_TOKENS(a, b) a##b
#define VRENDER_JOIN(a, b) VRENDER_JOIN_TOKENS(a, b)

/// Times the rest of the enclosing block under a fixed name, which is registered on first use.
#define VRENDER_PROFILE_SCOPE(text)                                                                            \
  static const ZUN::Profiler::vName VRENDER_JOIN(s_profileName, __LINE__) = ZUN::Profiler::RegisterName(text); \
  const ZUN::Profiler::vProfiler2 VRENDER_JOIN(profileScope, __LINE__)(VRENDER_JOIN(s_profileName, __LINE__))
