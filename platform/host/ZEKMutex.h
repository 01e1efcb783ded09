#pragma once

#include <mutex>

#include "kernel/vExport.h"

/// A mutex that its holder may take again. Works with std::lock_guard.
class VRENDER_API ZEKMutex {
 public:
  void LockF() { m_mutex.lock(); }
  void UnlockF() { m_mutex.unlock(); }

  void lock() { LockF(); }
  void unlock() { UnlockF(); }

 private:
  std::recursive_mutex m_mutex;
};
