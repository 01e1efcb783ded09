#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

/// What the host and the compiler's own process say to each other over a pair of pipes: frames of a header, which
/// gives their kind and size, and that many bytes. The host writes a request and reads its result, or writes several
/// at once and reads their results in turn. A new process first says, with an empty frame, that it has built
/// glslang's tables and takes requests. Both ends come from one build; the host still checks all that it reads, which a broken compiler may have written.
enum class FrameKind : uint32_t {
  Request = 0x31525256,  ///< a FrontEndRequest
  Result = 0x31535256,   ///< its FrontEndResult
  Ready = 0x31445256,    ///< empty
};

struct FrameHeader {
  FrameKind kind;
  uint32_t size;  ///< of the bytes that follow
};

/// Larger frames are malformed: a request holds a client's source, a result its words.
constexpr uint32_t kMaxFrameSize = 64u << 20;

std::string EncodeRequest(const FrontEndRequest& request);
std::optional<FrontEndRequest> DecodeRequest(std::string_view bytes);
std::string EncodeResult(const FrontEndResult& result);
std::optional<FrontEndResult> DecodeResult(std::string_view bytes);
/// Appends the result to `frames` as a whole frame, encoded where it stands: the compiler's process holds the replies
/// to requests that came together until it writes them at once.
void AppendResultFrame(const FrontEndResult& result, std::string& frames);

/// Writes a whole frame. False if the other end has gone; never raises SIGPIPE.
bool WriteFrame(int fd, FrameKind kind, std::string_view payload);

/// Writes the frames in one call where the pipe has room for them all. False if the other end has gone.
bool WriteFrames(int fd, FrameKind kind, std::span<const std::string> payloads);

enum class FrameRead {
  Whole,
  Ended,      ///< The other end closed the pipe before a whole frame came.
  Malformed,  ///< Of another kind, or too large.
  TimedOut,
};

/// Reads one frame of the given kind, waiting until `deadline` at most, or forever without one.
FrameRead ReadFrame(int fd, FrameKind kind, std::string& payload,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace gfx
