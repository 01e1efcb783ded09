#pragma once

#include <string_view>

#include "kernel/vExport.h"

namespace ZUN {

enum class vLogChannel { Default, Qova };

/// The level of the engine's own messages.
inline constexpr int kLogWarning = 4;
/// The level of messages about effect files and shaders.
inline constexpr int kLogError = 5;

/// Receives every message, one call at a time, on the thread that logged it.
class VRENDER_API vLogSink {
 public:
  virtual ~vLogSink() = default;
  virtual void Write(vLogChannel channel, int level, std::string_view message) = 0;
};

/// Replaces the sink and returns the previous one; null stands for the built-in sink, which writes to the standard
/// error stream. The caller keeps its sink alive until it has replaced it again.
VRENDER_API vLogSink* SetLogSink(vLogSink* sink);

/// Log on the engine's channel and on the effect channel. Any thread. Text from outside goes through "%s".
VRENDER_API void LogDefault(int level, const char* format, ...) VRENDER_PRINTF(2, 3);
VRENDER_API void LogQova(int level, const char* format, ...) VRENDER_PRINTF(2, 3);

}  // namespace ZUN
