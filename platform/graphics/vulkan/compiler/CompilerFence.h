#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

/// Compiles client stages in the engine's compiler process (`vrender-compiler`), where a crash, a hang or a memory
/// blow-up of glslang cannot take the host down, behind the limits of CompilerLimits.h. Processes stay up between
/// stages, one for each caller that compiles at the same time, and a new one replaces each that ends.
/// The process is found next to the module that holds the engine, or where the engine's package installs it.
/// Any thread.
namespace CompilerFence {

/// The processors that the host may run on, which may be fewer than the machine has: the stages of a program compile
/// side by side, and processes start, only where there are several.
uint32_t CountUsableProcessors();

/// The result, which the host checks before use. A stage that the process cannot finish (it passed a limit, crashed,
/// or could not start) comes back as Outcome::PassedLimit, its message naming why.
FrontEndResult Compile(const FrontEndRequest& request);

/// Compiles the stages one after the other in one process, written to it at once where its input takes them, so that
/// on one processor it compiles them back to back and the caller wakes once for all. Each result is Compile's of that
/// stage: where the process ends without an answer while it holds several, those it did not answer compile one at a
/// time.
std::vector<FrontEndResult> CompileInTurn(std::span<const FrontEndRequest> requests);

/// A stage that a process compiles while its caller goes on; Finish gives its result. A stage started and never
/// finished is dropped with its process. Owned by the thread that started it.
class Started {
 public:
  struct State;
  explicit Started(std::unique_ptr<State> state);
  Started(Started&&) noexcept;
  Started& operator=(Started&&) noexcept;
  ~Started();

  State& Get() { return *m_state; }

 private:
  void Drop();

  std::unique_ptr<State> m_state;
};

/// Gives the stage to a process that is free, or to a new one where fewer are at work than may be and none builds
/// glslang's tables; nothing where none is. Started stages are finished as Compile would, and several side by side
/// take about as long as the longest. A thread waits for a process only while it holds none, so that callers that
/// start several cannot wait for each other.
std::optional<Started> Start(const FrontEndRequest& request);
/// As Compile.
FrontEndResult Finish(Started started);

/// Sees each stage that the process could not finish, with why: the fuzzer reports it as a finding. Set it before
/// anything compiles.
using LimitWitness = void (*)(std::string_view why);
void SetLimitWitness(LimitWitness witness);

/// Plays a process taken over, for tests of the host's checks: it may change each result of a process before the host
/// sees it. Set it before anything compiles.
using Takeover = void (*)(const FrontEndRequest& request, FrontEndResult& result);
void SetTakeover(Takeover takeover);

/// Starts processes ahead of the first client stages, so that those do not wait for them, as far as fewer than
/// `processes` are idle or at work and fewer than may be. Stages asked for meanwhile wait for these rather than start
/// processes of their own. Starts none while another process builds glslang's tables, and waits for that build
/// instead; returns once the last is started, not built. Any thread.
void Prewarm(uint32_t processes = 1);
/// Ends the processes that wait for work, and waits for them to end; those at work stay. For tests that count the
/// processes that they start. Any thread.
void DropIdleProcesses();

/// Ends the waits of Prewarm, which then starts no more, so that a host that ends need not wait for a process's
/// tables. Any thread.
void StopPrewarming();

}  // namespace CompilerFence

}  // namespace gfx
