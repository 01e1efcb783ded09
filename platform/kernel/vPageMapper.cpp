/*
 * Queues ranges for one worker thread, which takes the whole queue at a time and maps it with the
 * mutex released. Map starts the worker on first use and wakes it. Wait blocks until the queue is
 * empty and no batch is in hand.
 */
#include "kernel/vPageMapper.h"

#include <exception>
#include <utility>

#include "kernel/vPageMapping.h"

namespace ZUN {

vPageMapper::~vPageMapper() {
  {
    const std::scoped_lock lock(m_mutex);
    m_isStopping = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void vPageMapper::Map(void* start, size_t size) {
  std::unique_lock lock(m_mutex);
  try {
    if (!m_thread.joinable()) m_thread = std::thread([this] { _Run(); });
    m_ranges.push_back({start, size});
  } catch (const std::exception&) {
    // Without a thread, or without memory for the range's record.
    lock.unlock();
    MapPagesForWriting(start, size);
    return;
  }
  lock.unlock();
  m_wake.notify_one();
}

void vPageMapper::Wait() {
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [this] { return m_ranges.empty() && !m_isMapping; });
}

void vPageMapper::_Run() {
  std::vector<Range> ranges;
  std::unique_lock lock(m_mutex);
  while (true) {
    m_wake.wait(lock, [this] { return m_isStopping || !m_ranges.empty(); });
    if (m_isStopping) return;
    std::swap(ranges, m_ranges);
    // Set before the lock is dropped: the queue is empty by now, and Wait would otherwise return
    // while the batch is still being mapped.
    m_isMapping = true;
    lock.unlock();
    for (const Range& range : ranges) MapPagesForWriting(range.start, range.size);
    ranges.clear();
    lock.lock();
    m_isMapping = false;
    m_done.notify_all();
  }
}

}  // namespace ZUN
