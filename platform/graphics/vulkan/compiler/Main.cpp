// The engine's compiler process. The host writes it requests to compile client stages and reads their results, framed
// as CompilerProtocol.h says, on standard input and output; requests written together it answers together, once it has
// compiled the last of them. It compiles one stage at a time on a thread whose stack it bounds, in an address space
// that it bounds, and ends when the host closes its input. A stage that passes a limit is
// answered as such when the process can still answer, and the process then ends: glslang's state after an exhausted
// allocation or a stack overflow cannot be trusted.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/compiler/CompilerProtocol.h"
#include "graphics/vulkan/spirv/DeepestNesting.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VRENDER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VRENDER_SANITIZED 1
#endif
#endif

namespace {

namespace limits = gfx::compiler_limits;
using gfx::FrontEndResult;

constexpr size_t kGuardBytes = 64 << 10;
constexpr size_t kSignalStackBytes = 64 << 10;
constexpr int kExitAfterLimit = 3;

#ifdef VRENDER_SANITIZED
// The sanitizers reserve far more address space than any limit on it allows: they watch the memory in use instead.
constexpr const char* kSanitizerOptions = "hard_rss_limit_mb=1024:allocator_may_return_null=1:detect_leaks=0";
#endif

FrontEndResult PassedLimit(std::string limit) {
  return {.outcome = FrontEndResult::Outcome::PassedLimit, .message = std::move(limit)};
}

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

/// The answers that the fault handler writes, made before anything can fault.
struct FaultAnswers {
  std::string stack;
  std::string crash;
  std::string time;
};
FaultAnswers s_answers;

/// The compiling thread's stack, below it a guard that no access may touch.
struct Stack {
  char* guard = nullptr;
  char* top = nullptr;
};
Stack s_stack;

std::string Frame(const FrontEndResult& result) {
  std::string frame;
  gfx::AppendResultFrame(result, frame);
  return frame;
}

/// Results of requests that came together, held until the last of them is answered: the host wakes once for all of
/// them, and the process compiles them one after the other without waiting for it.
std::string s_held;

bool WriteAll(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

/// Writes what is held, and then `answer`. Safe in the fault handler: the compiling thread leaves what is held alone
/// while it compiles.
[[noreturn]] void AnswerAndEnd(const std::string& answer) {
  if (WriteAll(s_held)) WriteAll(answer);
  _exit(kExitAfterLimit);
}

/// Whether another request waits in the process's input already.
bool IsRequestWaiting() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

void OnFault(int, siginfo_t* info, void*) {
  const auto* address = static_cast<const char*>(info->si_addr);
  AnswerAndEnd(address >= s_stack.guard && address < s_stack.top ? s_answers.stack : s_answers.crash);
}

void OnTimeLimit(int) { AnswerAndEnd(s_answers.time); }

/// Counts the processor's time of the process from now, up to the limit, or stops counting.
void CountTime(bool isOn) {
  const itimerval limit{.it_interval = {}, .it_value = {.tv_sec = isOn ? limits::kTime.count() : 0, .tv_usec = 0}};
  setitimer(ITIMER_PROF, &limit, nullptr);
}

void ApplyLimits() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
#ifndef VRENDER_SANITIZED
  const rlimit memory{limits::kMemoryBytes, limits::kMemoryBytes};
  setrlimit(RLIMIT_AS, &memory);
#endif
  mallopt(M_ARENA_MAX, 1);  // arenas of other threads reserve address space that the limit counts

  s_answers.stack = Frame(PassedLimit(std::string(gfx::kPassesStackLimit) + " of " + Megabytes(limits::kStackBytes)));
  s_answers.crash = Frame(PassedLimit("ends the compiler with a fault"));
  s_answers.time =
      Frame(PassedLimit("passes the compiler's time limit of " + std::to_string(limits::kTime.count()) + " s"));
  struct sigaction fault {};
  fault.sa_sigaction = OnFault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &fault, nullptr);
  sigaction(SIGBUS, &fault, nullptr);
  struct sigaction time {};
  time.sa_handler = OnTimeLimit;
  time.sa_flags = SA_ONSTACK;
  sigaction(SIGPROF, &time, nullptr);
}

/// Compiles one request behind the limits of time and memory.
FrontEndResult Compile(const gfx::FrontEndRequest& request) {
  CountTime(true);
  FrontEndResult result;
  try {
    result = gfx::CompileFrontEnd(request);
  } catch (const std::bad_alloc&) {
    result = PassedLimit("passes the compiler's memory limit of " + Megabytes(limits::kMemoryBytes));
  }
  CountTime(false);
  return result;
}

/// Answers requests until the host closes its input or a stage passes a limit; the process's exit status.
int Serve() {
  // The tables of built-in names that the first stage builds take tens of milliseconds, while the host is still busy.
  static_cast<void>(Compile({.name = "warming", .text = "void main() {}"}));
  if (!gfx::WriteFrame(STDOUT_FILENO, gfx::FrameKind::Ready, {})) return EXIT_SUCCESS;
  for (std::string payload;;) {
    const bool isRead = gfx::ReadFrame(STDIN_FILENO, gfx::FrameKind::Request, payload) == gfx::FrameRead::Whole;
    const std::optional<gfx::FrontEndRequest> request = isRead ? gfx::DecodeRequest(payload) : std::nullopt;
    if (!request) {
      WriteAll(s_held);
      return isRead ? EXIT_FAILURE : EXIT_SUCCESS;
    }
    const FrontEndResult result = Compile(*request);
    const bool passedLimit = result.outcome == FrontEndResult::Outcome::PassedLimit;
    gfx::AppendResultFrame(result, s_held);
    if (!passedLimit && IsRequestWaiting()) continue;
    // In one write: the host, woken by the first of two, would find the second not there yet and wait again.
    if (!WriteAll(s_held)) return EXIT_SUCCESS;
    s_held.clear();
    if (passedLimit) return kExitAfterLimit;
  }
}

void* ServeOnThread(void* status) {
  // The fault handler needs a stack when the thread's own has run out. A sanitizer gives each thread one of its own.
  static char s_signalStack[kSignalStackBytes];
  stack_t current{};
  sigaltstack(nullptr, &current);
  if ((current.ss_flags & SS_DISABLE) != 0) {
    const stack_t signalStack{.ss_sp = s_signalStack, .ss_flags = 0, .ss_size = sizeof s_signalStack};
    sigaltstack(&signalStack, nullptr);
  }
  *static_cast<int*>(status) = Serve();
  return nullptr;
}

/// Serves on one thread of a bounded stack, which lies just above its guard, for the life of the process: a thread
/// that stays keeps its processor's caches warm between requests, where a new one would start on the idlest
/// processor, cold. The exit status, or nothing if the thread cannot start.
std::optional<int> ServeOnBoundedStack() {
  const size_t size = kGuardBytes + limits::kStackBytes;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return std::nullopt;
  s_stack = {static_cast<char*>(memory), static_cast<char*>(memory) + size};
  mprotect(memory, kGuardBytes, PROT_NONE);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, s_stack.guard + kGuardBytes, limits::kStackBytes);
  pthread_t thread;
  int status = EXIT_FAILURE;
  const bool started = pthread_create(&thread, &attributes, ServeOnThread, &status) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return std::nullopt;
  pthread_join(thread, nullptr);
  return status;
}

}  // namespace

#ifdef VRENDER_SANITIZED
extern "C" const char* __asan_default_options() { return kSanitizerOptions; }
extern "C" const char* __tsan_default_options() { return kSanitizerOptions; }
#endif

int main() {
  ApplyLimits();
  return ServeOnBoundedStack().value_or(EXIT_FAILURE);
}
