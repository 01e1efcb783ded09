#pragma once

#include <string>
#include <vector>

#include "kernel/vLog.h"

namespace test {

/// Collects the engine's messages while it lives. If the test has failed by then, they are printed.
class LogCapture : private ZUN::vLogSink {
 public:
  struct Message {
    ZUN::vLogChannel channel;
    int level;
    std::string text;
  };

  LogCapture() : m_previous(ZUN::SetLogSink(this)) {}
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Message>& Messages() const { return m_messages; }
  /// Every message, one to a line.
  std::string Text() const;
  /// How many messages contain `text`.
  size_t Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear() { m_messages.clear(); }

 private:
  void Write(ZUN::vLogChannel channel, int level, std::string_view message) override;

  std::vector<Message> m_messages;
  ZUN::vLogSink* m_previous;
};

}  // namespace test
