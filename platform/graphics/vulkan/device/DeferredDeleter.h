#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

namespace gfx {

/// Commits are numbered from 1.
using FrameIndex = uint64_t;

/// Keeps objects alive until the frames that may still use them have finished.
class DeferredDeleter {
 public:
  /// Takes any movable owner of GPU objects.
  template <class Object>
  void Retire(FrameIndex lastUse, Object object) {
    m_queue.push_back({lastUse, std::make_shared<Object>(std::move(object))});
  }

  void Collect(FrameIndex finished) {
    while (!m_queue.empty() && m_queue.front().lastUse <= finished) {
      // Taken out first: its destructor may retire further objects.
      const std::shared_ptr<void> object = std::move(m_queue.front().object);
      m_queue.pop_front();
    }
  }

 private:
  struct Retired {
    FrameIndex lastUse;
    std::shared_ptr<void> object;
  };

  std::deque<Retired> m_queue;  // ordered by last use
};

}  // namespace gfx
