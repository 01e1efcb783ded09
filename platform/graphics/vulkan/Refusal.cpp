#include "graphics/vulkan/Refusal.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

namespace gfx {
namespace {

class LoggedTexts {
 public:
  /// False when it is there already.
  bool Add(const char* text) {
    constexpr size_t kMaxTexts = 1024;
    const std::lock_guard lock(m_mutex);
    if (m_texts.size() == kMaxTexts) m_texts.clear();
    return m_texts.emplace(text).second;
  }

  void Clear() {
    const std::lock_guard lock(m_mutex);
    m_texts.clear();
  }

 private:
  std::mutex m_mutex;
  std::set<std::string> m_texts;
};

LoggedTexts& GetLoggedTexts() {
  static ZUN::vImmortal<LoggedTexts> s_texts;
  return *s_texts;
}

}  // namespace

void Refuse(const char* format, ...) {
  std::array<char, 512> text;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  if (GetLoggedTexts().Add(text.data())) ZUN::LogDefault(ZUN::kLogWarning, "vGraphicsCore : %s", text.data());
}

void ForgetRefusals() { GetLoggedTexts().Clear(); }

}  // namespace gfx
