#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/vExport.h"

namespace ZUN {

/// Maps the memory pages of ranges that are about to be written on a thread of its own, so that a writer that fills
/// much new memory in order meets pages that are mapped already (see MapPagesForWriting). The thread starts with the
/// first range and sleeps while there is none. The owner keeps a range mapped until Wait has returned, or the mapper
/// is destroyed. Any thread.
class VRENDER_API vPageMapper {
 public:
  vPageMapper() = default;
  /// Waits for the ranges being mapped, and drops those still waiting.
  ~vPageMapper();

  vPageMapper(const vPageMapper&) = delete;
  vPageMapper& operator=(const vPageMapper&) = delete;

  /// Returns at once, but without a thread: the range is then mapped before it returns.
  void Map(void* start, size_t size);
  /// Returns when every range given so far is mapped, before the owner unmaps one.
  void Wait();

 private:
  struct Range {
    void* start = nullptr;
    size_t size = 0;
  };

  void _Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<Range> m_ranges;  // in the order asked for
  bool m_isMapping = false;
  bool m_isStopping = false;
  std::thread m_thread;
};

}  // namespace ZUN
