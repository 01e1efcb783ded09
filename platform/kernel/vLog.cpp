/*
 * Formats a message on the calling thread, then hands it to the current sink, or to standard error
 * when there is none. One lock covers both the delivery and the swap of the sink. Once SetLogSink
 * returns, no other thread is still inside the old sink.
 */
#include "kernel/vLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "kernel/vFormat.h"

namespace ZUN {
namespace {

constinit std::recursive_mutex s_mutex;  // a sink may log
constinit vLogSink* s_sink = nullptr;

void WriteToStandardError(vLogChannel channel, std::string_view message) {
  while (message.ends_with('\n')) message.remove_suffix(1);
  // The view need not end in a NUL, so its length goes along as the precision.
  std::fprintf(stderr, "vrender%s: %.*s\n", channel == vLogChannel::Qova ? " effects" : "",
               static_cast<int>(message.size()), message.data());
}

VRENDER_PRINTF(3, 0) void Log(vLogChannel channel, int level, const char* format, va_list arguments) {
  const std::string message = FormatList(format, arguments);
  const std::lock_guard lock(s_mutex);
  if (s_sink)
    s_sink->Write(channel, level, message);
  else
    WriteToStandardError(channel, message);
}

}  // namespace

vLogSink* SetLogSink(vLogSink* sink) {
  const std::lock_guard lock(s_mutex);
  return std::exchange(s_sink, sink);
}

void LogDefault(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Log(vLogChannel::Default, level, format, arguments);
  va_end(arguments);
}

void LogQova(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Log(vLogChannel::Qova, level, format, arguments);
  va_end(arguments);
}

}  // namespace ZUN
