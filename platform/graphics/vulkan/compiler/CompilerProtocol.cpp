#include "graphics/vulkan/compiler/CompilerProtocol.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

namespace gfx {
namespace {

using Clock = std::chrono::steady_clock;

/// Appends numbers and strings to bytes that it is given, in the host's byte order: both ends run on one machine.
class Writer {
 public:
  /// Sets room aside for about `bytes` more: a stage's text or words, grown into by doubling, would be copied several
  /// times.
  Writer(std::string& out, size_t bytes) : m_bytes(out) { m_bytes.reserve(m_bytes.size() + bytes + kRoomForTheRest); }

  void Number(uint32_t value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
  void Text(std::string_view text) {
    Number(static_cast<uint32_t>(text.size()));
    m_bytes.append(text);
  }
  void Words(std::span<const uint32_t> words) {
    Number(static_cast<uint32_t>(words.size()));
    m_bytes.append(reinterpret_cast<const char*>(words.data()), words.size_bytes());
  }

 private:
  /// For the numbers, names and messages around the large part of a frame, most of which fit.
  static constexpr size_t kRoomForTheRest = 1024;

  std::string& m_bytes;
};

/// Reads what a Writer wrote; after the first fault every read fails, and the reader is no longer whole.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

  bool Number(uint32_t& value) { return Take(&value, sizeof value); }
  bool Flag(bool& value) {
    uint32_t number = 0;
    if (!Number(number) || number > 1) return m_isWhole = false;
    value = number == 1;
    return true;
  }
  bool Text(std::string& text) {
    uint32_t size = 0;
    if (!Number(size) || size > m_bytes.size()) return m_isWhole = false;
    text.assign(m_bytes.substr(0, size));
    m_bytes.remove_prefix(size);
    return true;
  }
  bool Words(std::vector<uint32_t>& words) {
    uint32_t count = 0;
    if (!Number(count) || count > m_bytes.size() / sizeof(uint32_t)) return m_isWhole = false;
    words.resize(count);
    return Take(words.data(), count * sizeof(uint32_t));
  }
  /// A count of items that take at least `minimumSize` bytes each.
  bool Count(uint32_t& count, size_t minimumSize) {
    if (!Number(count) || count > m_bytes.size() / minimumSize) return m_isWhole = false;
    return true;
  }
  /// Whether every read succeeded and nothing is left over.
  bool IsWhole() const { return m_isWhole && m_bytes.empty(); }

 private:
  bool Take(void* target, size_t size) {
    if (!m_isWhole || size > m_bytes.size()) return m_isWhole = false;
    if (size == 0) return true;  // an empty target may have no address
    std::memcpy(target, m_bytes.data(), size);
    m_bytes.remove_prefix(size);
    return true;
  }

  std::string_view m_bytes;
  bool m_isWhole = true;
};

constexpr size_t kMinimumTextSize = sizeof(uint32_t);

/// Blocks SIGPIPE on the calling thread while it lives, and takes back one that a write to a closed pipe raised.
class NoBrokenPipeSignal {
 public:
  NoBrokenPipeSignal() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigpending(&m_pending);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
  }
  ~NoBrokenPipeSignal() {
    if (m_didBreak && !sigismember(&m_pending, SIGPIPE)) {
      const timespec now{};
      while (sigtimedwait(&m_pipe, nullptr, &now) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  void NoteBrokenPipe() { m_didBreak = true; }

 private:
  sigset_t m_pipe, m_pending, m_previous;
  bool m_didBreak = false;
};

/// Drops `bytes` from the front of `parts`, and the parts that are then empty.
std::span<iovec> Advance(std::span<iovec> parts, size_t bytes) {
  for (; !parts.empty() && bytes >= parts.front().iov_len; parts = parts.subspan(1)) bytes -= parts.front().iov_len;
  if (!parts.empty()) {
    parts.front().iov_base = static_cast<char*>(parts.front().iov_base) + bytes;
    parts.front().iov_len -= bytes;
  }
  return parts;
}

/// Writes the parts in one call where the pipe has room, so that the reader wakes once for a whole frame.
bool WriteAll(int fd, std::span<iovec> parts) {
  NoBrokenPipeSignal guard;
  for (parts = Advance(parts, 0); !parts.empty();) {
    const ssize_t written = writev(fd, parts.data(), static_cast<int>(parts.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (errno == EPIPE) guard.NoteBrokenPipe();
      return false;
    }
    parts = Advance(parts, static_cast<size_t>(written));
  }
  return true;
}

/// Waits until `fd` can be read, or the deadline passes.
bool AwaitInput(int fd, std::optional<Clock::time_point> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    pollfd input{.fd = fd, .events = POLLIN};
    const int ready = poll(&input, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the read reports the fault
  }
}

FrameRead ReadAll(int fd, char* target, size_t size, std::optional<Clock::time_point> deadline) {
  while (size > 0) {
    if (!AwaitInput(fd, deadline)) return FrameRead::TimedOut;
    const ssize_t got = read(fd, target, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return FrameRead::Ended;
    target += got;
    size -= static_cast<size_t>(got);
  }
  return FrameRead::Whole;
}

/// Appends the result's fields, which DecodeResult reads.
void WriteResult(const FrontEndResult& result, std::string& bytes) {
  Writer out(bytes, result.words.size() * sizeof(uint32_t) + result.message.size());
  out.Number(static_cast<uint32_t>(result.outcome));
  out.Words(result.words);
  out.Text(result.message);
  out.Number(result.treeRule.has_value());
  out.Text(result.treeRule.value_or(""));
  out.Number(static_cast<uint32_t>(result.addressingFunctions.size()));
  for (const std::string& function : result.addressingFunctions) out.Text(function);
}

}  // namespace

std::string EncodeRequest(const FrontEndRequest& request) {
  std::string bytes;
  Writer out(bytes, request.text.size());
  out.Number(vShader::Index(request.stage));
  out.Number(request.isClient);
  out.Text(request.name);
  out.Text(request.text);
  out.Number(static_cast<uint32_t>(request.macros.size()));
  for (const FrontEndRequest::Macro& macro : request.macros) {
    out.Text(macro.name);
    out.Text(macro.value);
  }
  out.Number(static_cast<uint32_t>(request.sections.size()));
  for (const vShaderConcatenation::Section& section : request.sections) {
    out.Text(section.name);
    out.Number(section.firstLine);
    out.Number(section.mayAddress);
  }
  return bytes;
}

std::optional<FrontEndRequest> DecodeRequest(std::string_view bytes) {
  Reader in(bytes);
  FrontEndRequest request;
  uint32_t stage = 0, count = 0;
  in.Number(stage);
  request.stage = static_cast<vShader::Stage>(stage);
  in.Flag(request.isClient);
  in.Text(request.name);
  in.Text(request.text);
  if (in.Count(count, 2 * kMinimumTextSize)) request.macros.resize(count);
  for (FrontEndRequest::Macro& macro : request.macros) {
    in.Text(macro.name);
    in.Text(macro.value);
  }
  if (in.Count(count, kMinimumTextSize + 2 * sizeof(uint32_t))) request.sections.resize(count);
  for (vShaderConcatenation::Section& section : request.sections) {
    in.Text(section.name);
    in.Number(section.firstLine);
    in.Flag(section.mayAddress);
  }
  if (!in.IsWhole() || stage >= vShader::kStageCount) return std::nullopt;
  return request;
}

std::string EncodeResult(const FrontEndResult& result) {
  std::string bytes;
  WriteResult(result, bytes);
  return bytes;
}

void AppendResultFrame(const FrontEndResult& result, std::string& frames) {
  const size_t start = frames.size();
  frames.append(sizeof(FrameHeader), '\0');
  WriteResult(result, frames);
  const FrameHeader header{FrameKind::Result, static_cast<uint32_t>(frames.size() - start - sizeof(FrameHeader))};
  std::memcpy(frames.data() + start, &header, sizeof header);
}

std::optional<FrontEndResult> DecodeResult(std::string_view bytes) {
  Reader in(bytes);
  FrontEndResult result;
  uint32_t outcome = 0, count = 0;
  bool hasTreeRule = false;
  std::string treeRule;
  in.Number(outcome);
  result.outcome = static_cast<FrontEndResult::Outcome>(outcome);
  in.Words(result.words);
  in.Text(result.message);
  in.Flag(hasTreeRule);
  in.Text(treeRule);
  if (hasTreeRule) result.treeRule = std::move(treeRule);
  // A process taken over could name millions of empty functions, each of which would take the host far more than its
  // bytes: it names no more than its module can define.
  constexpr size_t kWordsPerFunction = 6;  // OpFunction and OpFunctionEnd
  const bool namesFunctions = in.Count(count, kMinimumTextSize) && count <= result.words.size() / kWordsPerFunction;
  if (namesFunctions) result.addressingFunctions.resize(count);
  for (std::string& function : result.addressingFunctions) in.Text(function);
  if (!namesFunctions || !in.IsWhole() || outcome > static_cast<uint32_t>(FrontEndResult::Outcome::PassedLimit)) {
    return std::nullopt;
  }
  return result;
}

bool WriteFrame(int fd, FrameKind kind, std::string_view payload) {
  if (payload.size() > kMaxFrameSize) return false;
  FrameHeader header{kind, static_cast<uint32_t>(payload.size())};
  iovec parts[] = {{.iov_base = &header, .iov_len = sizeof header},
                   {.iov_base = const_cast<char*>(payload.data()), .iov_len = payload.size()}};
  return WriteAll(fd, parts);
}

bool WriteFrames(int fd, FrameKind kind, std::span<const std::string> payloads) {
  std::vector<FrameHeader> headers;
  headers.reserve(payloads.size());
  std::vector<iovec> parts;
  for (const std::string& payload : payloads) {
    if (payload.size() > kMaxFrameSize) return false;
    headers.push_back({kind, static_cast<uint32_t>(payload.size())});
    parts.push_back({.iov_base = &headers.back(), .iov_len = sizeof(FrameHeader)});
    parts.push_back({.iov_base = const_cast<char*>(payload.data()), .iov_len = payload.size()});
  }
  return WriteAll(fd, parts);
}

FrameRead ReadFrame(int fd, FrameKind kind, std::string& payload, std::optional<Clock::time_point> deadline) {
  FrameHeader header{};
  if (const FrameRead read = ReadAll(fd, reinterpret_cast<char*>(&header), sizeof header, deadline);
      read != FrameRead::Whole) {
    return read;
  }
  if (header.kind != kind || header.size > kMaxFrameSize) return FrameRead::Malformed;
  payload.resize(header.size);
  return ReadAll(fd, payload.data(), payload.size(), deadline);
}

}  // namespace gfx
