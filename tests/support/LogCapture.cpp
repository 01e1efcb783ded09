/*
 * Stores each message that the engine writes to its log sink, for tests to search, and hands the
 * sink back to the previous one on destruction.
 */
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test {

LogCapture::~LogCapture() {
  ZUN::SetLogSink(m_previous);
  if (testing::Test::HasFailure() && !m_messages.empty()) std::cerr << "The engine logged:\n" << Text();
}

std::string LogCapture::Text() const {
  std::string text;
  for (const Message& message : m_messages) text += message.text + '\n';
  return text;
}

size_t LogCapture::Count(std::string_view text) const {
  // A message that contains the text twice still counts once.
  return std::ranges::count_if(m_messages, [&](const Message& m) { return m.text.find(text) != std::string::npos; });
}

void LogCapture::Write(ZUN::vLogChannel channel, int level, std::string_view message) {
  // The view is copied into a string, so the record doesn't depend on the caller's buffer.
  m_messages.push_back({channel, level, std::string(message)});
}

}  // namespace test
