#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "kernel/vExport.h"

/// The host's account of GPU memory: what is in use, the budget, and whether the budget is to be kept. The engine
/// only keeps the figures. Any thread.
///
/// When the library loads, "KomGPUMemoryBudgetEnabled" starting with 1 enables the constraints,
/// "KomGPUMemoryEnableCPUCache" starting with 1 enables the cache of buffers, and "KomGPUMemoryPercentThreshold" sets
/// kBufferMemoryPercentThreshold.
class VRENDER_API vGPUMemoryParameters {
 public:
  enum class MemoryType : uint32_t { Buffer, Texture };

  /// Told on the thread that enables or disables the constraints.
  class VRENDER_API Callback {
   public:
    virtual void OnConstraintsEnabled(MemoryType type) = 0;
    virtual void OnConstraintsDisabled(MemoryType type) = 0;

   protected:
    ~Callback() = default;
  };

  /// For the host; 80 unless the environment says otherwise.
  static uint64_t kBufferMemoryPercentThreshold;

  static vGPUMemoryParameters& GetInstance() { return s_instance; }
  /// Reports the memory in use to the profiler.
  static void Profile();

  // All sizes are in bytes.
  void ReportMemory(uint64_t bytes, MemoryType type) { _Get(type).used = bytes; }
  void ReportMemoryAlloc(uint64_t bytes, MemoryType type) { _Get(type).used += bytes; }
  void ReportMemoryFree(uint64_t bytes, MemoryType type) { _Get(type).used -= bytes; }

  void SetMemoryBudget(MemoryType type, uint64_t bytes) { _Get(type).budget = bytes; }
  void AddMemoryBudget(MemoryType type, uint64_t bytes) { _Get(type).budget += bytes; }
  uint64_t GetMemoryBudget(MemoryType type) const { return _Get(type).budget; }
  /// Whether the budget is used up, which it is as long as none has been set.
  bool IsMemoryStressed(MemoryType type) const { return _Get(type).used >= _Get(type).budget; }

  void EnableMemoryBudgetConstraints(MemoryType type);
  void DisableMemoryBudgetConstraints(MemoryType type);
  bool IsMemoryBudgetConstraintsEnabled(MemoryType type) const { return _Get(type).isConstrained; }

  /// Whether copies are to be kept in CPU memory.
  void EnableMemoryCache(MemoryType type) { _Get(type).isCached = true; }
  void DisableMemoryCache(MemoryType type) { _Get(type).isCached = false; }
  bool IsMemoryCacheEnabled(MemoryType type) const { return _Get(type).isCached; }

  /// The callback stays the caller's. Null removes it.
  void SetCallback(Callback* callback) { m_callback = callback; }

 private:
  struct Account {
    std::atomic<uint64_t> used = 0;
    std::atomic<uint64_t> budget = 0;
    std::atomic<bool> isConstrained = false;
    std::atomic<bool> isCached = false;
  };

  vGPUMemoryParameters();

  Account& _Get(MemoryType type) { return m_accounts[static_cast<size_t>(type)]; }
  const Account& _Get(MemoryType type) const { return m_accounts[static_cast<size_t>(type)]; }

  static vGPUMemoryParameters s_instance;

  std::array<Account, 2> m_accounts;
  std::atomic<Callback*> m_callback = nullptr;
};
