// What a permutation costs: building it, the steps of the build, and asking for it again.
//
//   shaders [benchmark options] [DATA_DIR [EFFECT]]
//
// The effect needs a technique and a pass named "Default". The default, "error", compiles about as quickly as a program
// can, so it is the hardest case for the two ratios. A client effect, such as "EKomuPBR", also gives what checking its
// code adds to compiling it.
//
// Timed by the wall's clock, which also picks the number of builds: a client effect's stages compile in the compiler's
// processes, which the host thread's processor time does not see.

#include <benchmark/benchmark.h>

#include "host/Engine.h"
#include "kernel/vProfilerManager.h"
#include "shaders/vResourcesGenerationDescription.h"
#include "shaders/vShaderBuilder.h"

namespace {

const char* s_effect = "error";

void Request(benchmark::State& state) {
  handletd<vShaderPipeline> pipeline;
  vResourcesGenerationDescription declarations;
  const vStatus status = vShaderBuilder::Instance()->GetShader(&pipeline, &declarations, s_effect, "Default", "Default",
                                                               {}, {}, true, false);
  if (status != kStatusOk) state.SkipWithError("the effect does not build");
}

double GetMilliseconds(const char* scope) {
  return ZUN::vProfilerManager::GetInstance()->GetTiming(ZUN::Profiler::RegisterName(scope)).milliseconds;
}

void BuildPermutation(benchmark::State& state) {
  Request(state);  // loads the effect and starts the compiler
  ZUN::vProfilerManager::GetInstance()->EnableProfiling(true);
  ZUN::Profiler::FlushProfiler();
  for (auto _ : state) {
    vShaderBuilder::Instance()->ClearCache();
    Request(state);
  }
  ZUN::Profiler::FlushProfiler();
  ZUN::vProfilerManager::GetInstance()->EnableProfiling(false);

  const double generating = GetMilliseconds("ShaderBuilder::GenerateStage");
  const double compiling = GetMilliseconds("ShaderBuilder::CompileStage");
  const auto perBuild = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
  state.counters["generate_ms"] = perBuild(generating);
  state.counters["compile_ms"] = perBuild(compiling);
  state.counters["link_ms"] = perBuild(GetMilliseconds("ShaderBuilder::CreatePipeline"));
  state.counters["generate/compile"] = generating / compiling;
  // Within compiling, and zero for an effect of the engine's own format.
  const double checking = GetMilliseconds("vGraphicsCore::CheckClientCode");
  state.counters["check/rest_of_compile"] = checking / (compiling - checking);
}
BENCHMARK(BuildPermutation)->Unit(benchmark::kMicrosecond)->UseRealTime();

void CachedPermutation(benchmark::State& state) {
  Request(state);
  for (auto _ : state) Request(state);
}
BENCHMARK(CachedPermutation)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 2) s_effect = argv[2];
  const auto engine = example::Engine::Start({argc > 1 ? argv[1] : "data"});
  if (!engine) return 1;
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
