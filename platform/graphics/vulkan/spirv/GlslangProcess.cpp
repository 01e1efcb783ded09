#include "graphics/vulkan/spirv/GlslangProcess.h"

#include <atomic>
#include <mutex>
#include <new>
#include <shared_mutex>

#include <glslang/Public/ShaderLang.h>

#include "kernel/vImmortal.h"

// glslang's global lock, which is recursive. The engine's builds link every call that glslang makes to it through the
// wrappers below (the linker's --wrap, set in cmake/Dependencies.cmake), so that each thread knows how often it holds
// the lock: after an exception inside glslang, no other way tells.
extern "C" {
void __real__ZN7glslang13GetGlobalLockEv();
void __real__ZN7glslang17ReleaseGlobalLockEv();
}

namespace {

thread_local int t_heldGlobalLocks = 0;

}  // namespace

extern "C" {
void __wrap__ZN7glslang13GetGlobalLockEv() {
  __real__ZN7glslang13GetGlobalLockEv();
  ++t_heldGlobalLocks;
}
void __wrap__ZN7glslang17ReleaseGlobalLockEv() {
  --t_heldGlobalLocks;
  __real__ZN7glslang17ReleaseGlobalLockEv();
}
}

namespace gfx {
namespace {

/// Whether glslang holds its state, and how many times memory has run out inside it.
class State {
 public:
  void Run(const std::function<void()>& compile) {
    for (;;) {
      std::shared_lock lock(m_mutex);
      if (!m_isInitialized) {
        lock.unlock();
        Initialize();
        continue;
      }
      const uint64_t failures = m_failures.load();
      try {
        compile();
      } catch (const std::bad_alloc&) {
        ReleaseGlobalLocks();
        ++m_failures;
        lock.unlock();
        Reset(failures + 1);
        throw;
      }
      if (m_failures.load() != failures) throw std::bad_alloc();
      return;
    }
  }

 private:
  static void ReleaseGlobalLocks() {
    while (t_heldGlobalLocks > 0) __wrap__ZN7glslang17ReleaseGlobalLockEv();
  }

  void Initialize() {
    const std::unique_lock lock(m_mutex);
    if (m_isInitialized) return;
    try {
      glslang::InitializeProcess();
    } catch (const std::bad_alloc&) {
      // It counts its users before it allocates: this undoes both.
      ReleaseGlobalLocks();
      glslang::FinalizeProcess();
      throw;
    }
    m_isInitialized = true;
  }

  /// Drops glslang's state once for the failure numbered `failure`, with no compilation inside it.
  void Reset(uint64_t failure) {
    const std::unique_lock lock(m_mutex);
    if (!m_isInitialized || m_resetFailures >= failure) return;
    glslang::FinalizeProcess();
    m_isInitialized = false;
    m_resetFailures = m_failures.load();
  }

  std::shared_mutex m_mutex;  // shared by compilations, held alone to build or drop glslang's state
  bool m_isInitialized = false;
  std::atomic<uint64_t> m_failures = 0;
  uint64_t m_resetFailures = 0;
};

/// Never destroyed: threads of other singletons may still compile while statics go. glslang's state goes with the
/// process.
State& GetState() {
  static ZUN::vImmortal<State> s_state;
  return *s_state;
}

}  // namespace

namespace GlslangProcess {

void Run(const std::function<void()>& compile) { GetState().Run(compile); }

}  // namespace GlslangProcess

}  // namespace gfx
