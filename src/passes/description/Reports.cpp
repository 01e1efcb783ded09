/*
 * Formats warnings and logs them, with the place on a second line when there is one. TellAt hands
 * its arguments to TellListAt, while TellOnce keeps a shared set of texts behind a mutex until
 * ForgetToldMessages empties it.
 */
#include "passes/description/Reports.h"

#include <cstdarg>
#include <mutex>
#include <unordered_set>

#include "kernel/vFormat.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

namespace {

struct Told {
  std::mutex mutex;
  std::unordered_set<std::string> messages;
};

Told& GetTold() {
  static ZUN::vImmortal<Told> s_told;
  return *s_told;
}

}  // namespace

void TellListAt(const std::string& where, const char* format, va_list arguments) {
  const std::string message = ZUN::FormatList(format, arguments);
  if (where.empty())
    ZUN::LogDefault(ZUN::kLogWarning, "%s", message.c_str());
  else
    ZUN::LogDefault(ZUN::kLogWarning, "%s\n  in %s", message.c_str(), where.c_str());
}

void TellAt(const std::string& where, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TellListAt(where, format, arguments);
  va_end(arguments);
}

void TellOnce(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = ZUN::FormatList(format, arguments);
  va_end(arguments);
  {
    const std::lock_guard lock(GetTold().mutex);
    // The finished text is the key, so one format with other arguments is told again. The lock
    // ends before the logging.
    if (!GetTold().messages.insert(message).second) return;
  }
  ZUN::LogDefault(ZUN::kLogWarning, "%s", message.c_str());
}

void ForgetToldMessages() {
  const std::lock_guard lock(GetTold().mutex);
  GetTold().messages.clear();
}
