#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <thread>

#include "faults/HeapMeter.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "support/LogCapture.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr unsigned kSecondsUntilHung = 60;
constexpr const char* kOutOfMemory = "memory ran out while it compiled";

bool Compiles(const char* name, const char* text) {
  try {
    return gfx::CompileGlsl({.name = name, .text = text}).has_value();
  } catch (const std::bad_alloc&) {
    return false;  // outside glslang, the engine's own containers may raise it
  }
}

/// Compiles a stage with the allocation after `allowed` others failing, then another, and exits. The second must
/// compile whatever became of the first, and the process must end.
[[noreturn]] void CompileRunningOut(uint64_t allowed) {
  alarm(kSecondsUntilHung);
#ifdef __SANITIZE_ADDRESS__
  // glslang drops what it was building where memory ran out, without freeing it.
  __lsan_disable();
#endif
  bool passed = false;
  {
    const test::LogCapture log;
    test::FailNewAfter(allowed);
    const bool isFirstCompiled = Compiles("First", "void main() {}");
    test::LetNewSucceed();
    // On another thread: glslang's lock is recursive, so that the thread that ran out would get it again.
    bool isSecondCompiled = false;
    std::thread([&] { isSecondCompiled = Compiles("Second", "void main() { gl_Position = vec4(1); }"); }).join();
    passed = isSecondCompiled && (isFirstCompiled ? log.Messages().empty() : log.Count(kOutOfMemory) <= 1);
    if (!passed) std::fprintf(stderr, "%s", log.Text().c_str());
  }
  std::exit(passed ? EXIT_SUCCESS : EXIT_FAILURE);
}

// glslang leaves its lock held and its tables half built where memory runs out while it builds them, the first time
// it compiles. That takes some 6,000 allocations; the last runs fail none.
TEST(CompilerMemoryDeathTest, RunningOutFailsThatCompilationAndTheNextCompiles) {
  constexpr uint64_t kLastRun = 8'000, kStep = 400;
  for (uint64_t allowed = 0; allowed <= kLastRun; allowed += kStep) {
    EXPECT_EXIT(CompileRunningOut(allowed), testing::ExitedWithCode(EXIT_SUCCESS), "") << allowed << " allocations";
  }
}

}  // namespace
