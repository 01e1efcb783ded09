#include "graphics/vulkan/Refusal.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

namespace gfx {
namespace {

class LoggedTexts {
 public:
  /// False when it is there already.
  bool Add(std::string text) {
    constexpr size_t kMaxTexts = 1024;
    const std::lock_guard lock(m_mutex);
    if (m_texts.size() == kMaxTexts) m_texts.clear();
    return m_texts.emplace(std::move(text)).second;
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

thread_local const char* t_origin = nullptr;
thread_local const CommandOriginScope* t_commands = nullptr;
thread_local RefusalCapture* t_capture = nullptr;

}  // namespace

const char* FindOrigin() {
  if (t_origin) return t_origin;
  if (!t_commands || !t_commands->m_key) return nullptr;
  return t_commands->m_batch.FindOrigin(*t_commands->m_key);
}

std::string NameDraw() {
  if (t_origin || !t_commands || !t_commands->m_key || !t_commands->m_state) return {};
  return t_commands->m_batch.NameDraw(*t_commands->m_key, *t_commands->m_state);
}

void Refuse(const char* format, ...) {
  std::array<char, 512> text;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  std::string message = text.data();
  if (t_capture) {
    t_capture->m_texts.push_back(std::move(message));
    return;
  }
  if (const char* origin = FindOrigin(); origin && *origin) message.append("\n  in ").append(origin);
  if (const std::string drawn = NameDraw(); !drawn.empty()) message.append("\n  drawing ").append(drawn);
  if (GetLoggedTexts().Add(message)) ZUN::LogDefault(ZUN::kLogWarning, "vGraphicsCore : %s", message.c_str());
}

void ForgetRefusals() { GetLoggedTexts().Clear(); }

RefusalCapture::RefusalCapture() : m_previous(t_capture) { t_capture = this; }

RefusalCapture::~RefusalCapture() { t_capture = m_previous; }

CommandOriginScope::CommandOriginScope(const vxRenderBatch& batch, const ZUN::vUInt128* const& key,
                                       const vxRenderState* const& state)
    : m_previous(t_commands), m_batch(batch), m_key(key), m_state(state) {
  t_commands = this;
}

CommandOriginScope::~CommandOriginScope() { t_commands = m_previous; }

}  // namespace gfx

vGraphicsCore::vOriginScope::vOriginScope(const char* origin) : m_previous(gfx::t_origin) { gfx::t_origin = origin; }

vGraphicsCore::vOriginScope::~vOriginScope() { gfx::t_origin = m_previous; }

void vGraphicsCore::NameDraws(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                              const vDrawNamer* namer) {
  if (batch) batch->NameDraws(first, last, namer);
}

void vGraphicsCore::NameOrigin(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                               const char* origin) {
  if (batch) batch->NameOrigin(first, last, origin);
}
