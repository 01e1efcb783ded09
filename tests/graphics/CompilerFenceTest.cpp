// The compiler's own process, as the host sees it: processes that end before, during and after a request.

#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/vulkan/compiler/CompilerFence.h"
#include "support/CompilerProcesses.h"

namespace {

using gfx::FrontEndRequest;
using gfx::FrontEndResult;
using testing::HasSubstr;
using namespace std::chrono_literals;

FrontEndRequest Fragment(std::string name, std::string text) {
  return {.stage = vShader::Stage::Fragment, .name = std::move(name), .text = std::move(text)};
}

const FrontEndRequest kSound =
    Fragment("Sound", "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1); }");

/// Each test counts the processes that it starts: none waits for work from an earlier one.
class CompilerFence : public testing::Test {
 protected:
  void SetUp() override { gfx::CompilerFence::DropIdleProcesses(); }
};

/// Takes a process that waits for work and kills it after `delay`, from a thread of its own.
class DelayedKill {
 public:
  explicit DelayedKill(std::chrono::milliseconds delay) {
    gfx::CompilerFence::Prewarm();
    const std::vector<pid_t> compilers = test::FindCompilers();
    EXPECT_EQ(compilers.size(), 1u);
    if (compilers.empty()) return;
    m_victim = compilers.front();
    m_thread = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      kill(m_victim, SIGKILL);
    });
  }
  ~DelayedKill() {
    if (m_thread.joinable()) m_thread.join();
  }

  pid_t Victim() const { return m_victim; }

 private:
  pid_t m_victim = 0;
  std::thread m_thread;
};

TEST_F(CompilerFence, GivesARequestThatAnEndedProcessNeverTookToAnother) {
  DelayedKill kill(300ms);
  // Stopped, the process takes nothing in; it ends while the request waits in its pipe.
  ::kill(kill.Victim(), SIGSTOP);
  const FrontEndResult result = gfx::CompilerFence::Compile(kSound);
  EXPECT_EQ(result.outcome, FrontEndResult::Outcome::Compiled) << result.message;
  EXPECT_FALSE(result.words.empty());
}

/// Takes the compiler seconds.
FrontEndRequest Bomb() {
  std::string bomb = "#define T0 x\n";
  for (int i = 0; i < 40; ++i) {
    bomb += "#define T" + std::to_string(i + 1) + " T" + std::to_string(i) + " + T" + std::to_string(i) + "\n";
  }
  return Fragment("Bomb", bomb + "void main() { float x = 1.0; x = T40; }\n");
}

TEST_F(CompilerFence, NeverGivesARequestThatMayHaveEndedItsProcessToAnother) {
  // Ended while it works, the stage is refused, and not tried again.
  ASSERT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);  // one process, waiting
  const auto start = std::chrono::steady_clock::now();
  DelayedKill kill(300ms);
  const FrontEndResult result = gfx::CompilerFence::Compile(Bomb());
  EXPECT_EQ(result.outcome, FrontEndResult::Outcome::PassedLimit);
  EXPECT_THAT(result.message, HasSubstr("ends the compiler with the signal KILL"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);
}

TEST_F(CompilerFence, StagesStartedSideBySideAnswerEachItsOwnAndOnesNeverFinishedAnswerNobody) {
  const FrontEndRequest broken = Fragment("Broken", "void main() { undeclared = 1.0; }");
  // Processes that have built their tables, one after the other, but for the last.
  gfx::CompilerFence::Prewarm(8);
  // More than may be at work at once: the thread holds them all, so those past the limit start not at all, at once.
  std::vector<gfx::CompilerFence::Started> started;
  const auto start = std::chrono::steady_clock::now();
  for (int index = 0; index < 8; ++index) {
    std::optional<gfx::CompilerFence::Started> stage = gfx::CompilerFence::Start(index % 2 ? broken : kSound);
    if (!stage) break;
    started.push_back(std::move(*stage));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_GE(started.size(), std::min(2u, std::thread::hardware_concurrency()));
  EXPECT_LT(started.size(), 8u);
  // Finished out of order, each gives its own result.
  for (size_t index = started.size(); index-- > 0;) {
    const FrontEndResult result = gfx::CompilerFence::Finish(std::move(started[index]));
    EXPECT_EQ(result.outcome, index % 2 ? FrontEndResult::Outcome::DoesNotCompile : FrontEndResult::Outcome::Compiled)
        << index << ": " << result.message;
  }

  // A process whose result is never asked for ends with it, rather than answer the next request with it.
  static_cast<void>(gfx::CompilerFence::Start(broken));
  const FrontEndResult next = gfx::CompilerFence::Compile(kSound);
  EXPECT_EQ(next.outcome, FrontEndResult::Outcome::Compiled) << next.message;
}

TEST_F(CompilerFence, StartsNoStageBesideOthersOnAProcessThatStillBuildsItsTablesWhereOneHasBuiltThem) {
  ASSERT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);  // one process, ready
  const std::vector<pid_t> ready = test::FindCompilers();
  ASSERT_EQ(ready.size(), 1u);
  gfx::CompilerFence::Prewarm(2);
  std::vector<pid_t> starting = test::FindCompilers();
  std::erase(starting, ready.front());
  ASSERT_EQ(starting.size(), 1u);
  // Kept from building its tables.
  kill(starting.front(), SIGSTOP);

  std::optional<gfx::CompilerFence::Started> first = gfx::CompilerFence::Start(kSound);
  ASSERT_TRUE(first);
  EXPECT_FALSE(gfx::CompilerFence::Start(kSound)) << "started on the process that still builds its tables";
  EXPECT_EQ(gfx::CompilerFence::Finish(std::move(*first)).outcome, FrontEndResult::Outcome::Compiled);
  // The stage that did not start goes to the process that is ready, not to the one that starts.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  kill(starting.front(), SIGCONT);
}

TEST_F(CompilerFence, StartsNoProcessWhileAnotherBuildsItsTables) {
  std::optional<gfx::CompilerFence::Started> first = gfx::CompilerFence::Start(kSound);
  ASSERT_TRUE(first);
  const std::vector<pid_t> building = test::FindCompilers();
  ASSERT_EQ(building.size(), 1u);
  kill(building.front(), SIGSTOP);  // kept from building its tables

  // A stage beside it waits for it rather than start a process of its own, and so does the start ahead of work.
  EXPECT_FALSE(gfx::CompilerFence::Start(kSound));
  std::thread prewarming([] { gfx::CompilerFence::Prewarm(2); });
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(test::FindCompilers().size(), 1u);

  kill(building.front(), SIGCONT);
  EXPECT_EQ(gfx::CompilerFence::Finish(std::move(*first)).outcome, FrontEndResult::Outcome::Compiled);
  prewarming.join();
  EXPECT_EQ(test::FindCompilers().size(), 2u) << "the second starts once the first has built its tables";
}

TEST_F(CompilerFence, StagesCompiledInTurnAnswerEachItsOwnAndOnesAfterALimitCompileOnTheirOwn) {
  const FrontEndRequest broken = Fragment("Broken", "void main() { undeclared = 1.0; }");
  std::string negations = "void main() { float a = 1.0; a = ";
  for (int i = 0; i < 1500; ++i) negations += "- ";
  const FrontEndRequest deep = Fragment("Deep", negations + "a; }\n");
  // The process answers the first two together with the limit, and ends; the last it never read.
  const std::vector<FrontEndResult> results = gfx::CompilerFence::CompileInTurn({{kSound, broken, deep, kSound}});
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].outcome, FrontEndResult::Outcome::Compiled) << results[0].message;
  EXPECT_FALSE(results[0].words.empty());
  EXPECT_EQ(results[1].outcome, FrontEndResult::Outcome::DoesNotCompile);
  EXPECT_THAT(results[1].message, HasSubstr("undeclared"));
  EXPECT_EQ(results[2].outcome, FrontEndResult::Outcome::PassedLimit);
  EXPECT_THAT(results[2].message, HasSubstr("more than 1000 deep"));
  EXPECT_EQ(results[3].outcome, FrontEndResult::Outcome::Compiled) << results[3].message;
}

TEST_F(CompilerFence, StagesInTurnThatAnEndedProcessLeftUnansweredCompileOnTheirOwn) {
  ASSERT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);  // one process, waiting
  // Killed while it compiles the bomb, and holds the first stage's answer: which stage ended it is not known.
  DelayedKill kill(300ms);
  const std::vector<FrontEndResult> results =
      gfx::CompilerFence::CompileInTurn({{kSound, Bomb(), kSound}});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].outcome, FrontEndResult::Outcome::Compiled) << results[0].message;
  EXPECT_EQ(results[1].outcome, FrontEndResult::Outcome::PassedLimit);
  EXPECT_THAT(results[1].message, testing::AnyOf(HasSubstr("time limit"), HasSubstr("memory limit")));
  EXPECT_EQ(results[2].outcome, FrontEndResult::Outcome::Compiled) << results[2].message;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under a sanitizer, which cannot run in a bounded address space, the compiler is watched for the memory it uses
// instead, and stopped without an answer.
TEST_F(CompilerFence, RefusesWhatRunsItsMemoryOutInsideTheCompilerAndCompilesOn) {
  std::string calls = "#define F(x) x\nvoid main() { float a = ";
  constexpr int kDepth = 50'000;
  for (int i = 0; i < kDepth; ++i) calls += "F(";
  calls += "1.0" + std::string(kDepth, ')') + "; }\n";
  const FrontEndResult result = gfx::CompilerFence::Compile(Fragment("Calls", calls));
  EXPECT_EQ(result.outcome, FrontEndResult::Outcome::PassedLimit);
  // On a machine too busy to give it the processor, the host stops waiting first; on one whose memory is slow to give,
  // the processor's time that the kernel takes to give a gigabyte may pass the time limit first.
  EXPECT_THAT(result.message,
              testing::AnyOf(HasSubstr("passes the compiler's memory limit of 1024 MB"), HasSubstr("the host waited"),
                             HasSubstr("passes the compiler's time limit of 2 s")));
  EXPECT_EQ(gfx::CompilerFence::Compile(kSound).outcome, FrontEndResult::Outcome::Compiled);
}
#endif

}  // namespace
