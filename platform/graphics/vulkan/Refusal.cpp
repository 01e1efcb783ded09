/*
 * Formats the reasons for refusals, adds where they come from, and logs each text once. `Refuse`
 * and `RefuseOnce` both end in `Tell`, which hands the text to the thread's capture if there is
 * one, and otherwise appends the origin, draw and tracing found through thread-local pointers.
 * Each scope saves the previous pointer and restores it when it goes, so scopes nest, and must end
 * in reverse order on the thread that made them. Threads share only the set of logged texts, which
 * has its own mutex.
 */
#include "graphics/vulkan/Refusal.h"

#include <algorithm>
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
    // Bounds the memory used by texts that keep changing; the price is that earlier texts may be
    // logged once more.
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

// None of these pointers owns its target, so an origin string or a namer has to outlive the scope
// that set it.
thread_local const char* t_origin = nullptr;
thread_local const CommandOriginScope* t_commands = nullptr;
thread_local RefusalCapture* t_capture = nullptr;
thread_local const TracingScope* t_tracing = nullptr;
thread_local const vGraphicsCore::vHitGroupNamer* t_hitGroupNamer = nullptr;

/// However long the text comes out.
std::string FormatText(const char* format, va_list arguments) {
  va_list measured;
  // Measuring uses up an argument list, so it works on a copy and leaves the original for the
  // second pass.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  // The extra byte is for the closing NUL, which falls on the string's own terminator.
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

}  // namespace

const char* FindOrigin() {
  // An explicit origin on the thread wins over that of the command being run.
  if (t_origin) return t_origin;
  if (!t_commands || !t_commands->m_key) return nullptr;
  return t_commands->m_batch.FindOrigin(*t_commands->m_key);
}

std::string NameDraw() {
  // With an explicit origin set, the refusal is not put down to the batch's draw, so no draw is
  // named.
  if (t_origin || !t_commands || !t_commands->m_key || !t_commands->m_state) return {};
  return t_commands->m_batch.NameDraw(*t_commands->m_key, *t_commands->m_state);
}

std::string NameHitGroups(std::span<const uint32_t> indices) {
  if (!t_hitGroupNamer) return {};
  // As the materials of a refused draw are named: a few, which the others are like.
  constexpr size_t kMaxNamed = 3;
  std::vector<std::string> names;
  for (const uint32_t index : indices) {
    std::string name = t_hitGroupNamer->NameHitGroup(index);
    // Empty and repeated names are passed over: A, A, B, C, D comes out as "A, or B, or C".
    if (!name.empty() && names.size() < kMaxNamed && std::ranges::count(names, name) == 0)
      names.push_back(std::move(name));
  }
  std::string text;
  for (const std::string& name : names) text.append(text.empty() ? "" : ", or ").append(name);
  return text;
}

std::string JoinRefusals(const std::string& prefix, std::span<const std::string> refused) {
  std::string reasons;
  for (const std::string& text : refused) reasons.append(reasons.empty() ? "" : "; ").append(text);
  // Without any refused texts, a prefix "no pipeline" gives "no pipeline: " with nothing after it.
  return reasons.starts_with(prefix) ? reasons : prefix + ": " + reasons;
}

struct RefusalTeller {
  /// Logs `message` with where it comes from, unless `key`, or the whole text where there is none, has been logged.
  static void Tell(std::string message, const std::string* key);
};

void RefusalTeller::Tell(std::string message, const std::string* key) {
  // Captured texts are kept bare, so the context is added just once, if the holder passes them to
  // `Refuse` later.
  if (t_capture) {
    t_capture->m_texts.push_back(std::move(message));
    return;
  }
  // The "once: " mark keeps these keys apart from whole messages in the same set.
  std::string once = key ? "once: " + *key : std::string();
  // A message's later lines are indented, those of a text that it tells too.
  for (size_t line = message.find('\n'); line != std::string::npos; line = message.find('\n', line + 1))
    message.insert(line + 1, "  ");
  // Added after the loop above, since these lines bring their own indent. They also become part of
  // what `Refuse` compares, so one reason from two origins is logged twice, whereas `RefuseOnce`
  // logs it once.
  if (const char* origin = FindOrigin(); origin && *origin) message.append("\n  in ").append(origin);
  if (const std::string drawn = NameDraw(); !drawn.empty()) message.append("\n  drawing ").append(drawn);
  if (t_tracing && !t_tracing->m_traced.empty()) message.append("\n  tracing ").append(t_tracing->m_traced);
  if (GetLoggedTexts().Add(key ? std::move(once) : message))
    ZUN::LogDefault(ZUN::kLogWarning, "vGraphicsCore : %s", message.c_str());
}

void Refuse(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatText(format, arguments);
  va_end(arguments);
  RefusalTeller::Tell(std::move(message), nullptr);
}

void RefuseOnce(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatText(format, arguments);
  va_end(arguments);
  // Copied before the move, because `Tell` changes the message it is given.
  const std::string key = message;
  RefusalTeller::Tell(std::move(message), &key);
}

void ForgetRefusals() { GetLoggedTexts().Clear(); }

// The innermost capture takes the texts; an outer one gets them only if they are refused again
// after this one has gone.
RefusalCapture::RefusalCapture() : m_previous(t_capture) { t_capture = this; }

RefusalCapture::~RefusalCapture() { t_capture = m_previous; }

TracingScope::TracingScope(std::string traced) : m_previous(t_tracing), m_traced(std::move(traced)) {
  t_tracing = this;
}

TracingScope::~TracingScope() { t_tracing = m_previous; }

// `key` and `state` are kept as references to the runner's own pointers, so that later changes are
// seen here. Those variables must outlive the scope.
CommandOriginScope::CommandOriginScope(const vxRenderBatch& batch, const ZUN::vUInt128* const& key,
                                       const vxRenderState* const& state)
    : m_previous(t_commands), m_batch(batch), m_key(key), m_state(state) {
  t_commands = this;
}

CommandOriginScope::~CommandOriginScope() { t_commands = m_previous; }

}  // namespace gfx

// A null origin hides an outer one for as long as the scope lasts, and `FindOrigin` then falls
// back to the running batch.
vGraphicsCore::vOriginScope::vOriginScope(const char* origin) : m_previous(gfx::t_origin) { gfx::t_origin = origin; }

vGraphicsCore::vOriginScope::~vOriginScope() { gfx::t_origin = m_previous; }

vGraphicsCore::vHitGroupNamesScope::vHitGroupNamesScope(const vHitGroupNamer* namer)
    : m_previous(gfx::t_hitGroupNamer) {
  gfx::t_hitGroupNamer = namer;
}

vGraphicsCore::vHitGroupNamesScope::~vHitGroupNamesScope() { gfx::t_hitGroupNamer = m_previous; }

void vGraphicsCore::NameDraws(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                              const vDrawNamer* namer) {
  // A null batch, as `Backend::GetRenderBatch` returns for an index out of range, is ignored.
  if (batch) batch->NameDraws(first, last, namer);
}

void vGraphicsCore::NameOrigin(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                               const char* origin) {
  if (batch) batch->NameOrigin(first, last, origin);
}
