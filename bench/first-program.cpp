// What the first program of a client effect waits for, in a host that has just started: the effect is loaded, and its
// program asked for a while after, as a host that loads a scene and then draws it would. Each sample is a host of its
// own, so that the compiler's processes, which start when the first client effect loads, start anew for each; the
// device's cache of pipelines is off, so that each builds them as the first run on a machine would.
//
//   first-program [--samples N] [DATA_DIR [EFFECT [DELAY_MS...]]]
//
// Prints, for each delay, the fastest, the median and the slowest of the samples' waits for the program, in
// milliseconds from the end of the effect's load, the delay not counted; by default of "EKomuPBR" in data/, at once,
// 100 ms and 400 ms after it loads. The effect needs a technique and a pass named "Default".

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "effects/vEffect.h"
#include "effects/vQOVALoader.h"
#include "host/Engine.h"
#include "shaders/vResourcesGenerationDescription.h"
#include "shaders/vShaderBuilder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr const char* kSampleFlag = "--one-sample";
constexpr int kDefaultSamples = 5;
constexpr const char* kDefaultArguments[] = {"data", "EKomuPBR", "0", "100", "400"};

/// One sample in this process: the wait in milliseconds on standard output, or a failure status.
int RunSample(const char* dataFolder, const char* effectName, int delayMs) {
  const auto engine = example::Engine::Start({dataFolder});
  if (!engine) return EXIT_FAILURE;
  using Format = vQOVALoader::EFormat;
  const ZUN::vSmartPtr effect = vQOVALoader::LoadEffect({Format::PQOVA_0, Format::PQOVA_1}, effectName, false);
  if (!effect) {
    std::fprintf(stderr, "the client effect %s does not load\n", effectName);
    return EXIT_FAILURE;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));

  const Clock::time_point asked = Clock::now();
  handletd<vShaderPipeline> pipeline;
  vResourcesGenerationDescription declarations;
  const vStatus status = vShaderBuilder::Instance()->GetShader(&pipeline, &declarations, effectName, "Default",
                                                               "Default", {}, {}, true, false);
  const Milliseconds waited = Clock::now() - asked;
  if (status != kStatusOk) {
    std::fprintf(stderr, "the program of %s does not build\n", effectName);
    return EXIT_FAILURE;
  }
  std::printf("%.3f\n", waited.count());
  return EXIT_SUCCESS;
}

/// Runs a sample in a new process and reads its wait; nothing where it fails.
std::optional<double> Sample(const char* dataFolder, const char* effectName, int delayMs) {
  int output[2];
  if (pipe(output) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::string delay = std::to_string(delayMs);
  char* const arguments[] = {const_cast<char*>("first-program"), const_cast<char*>(kSampleFlag),
                             const_cast<char*>(dataFolder), const_cast<char*>(effectName), delay.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  std::string text;
  char buffer[64];
  for (ssize_t read; error == 0 && (read = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, read);
  close(output[0]);
  int status = 0;
  if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == kSampleFlag) return RunSample(argv[2], argv[3], std::atoi(argv[4]));

  int samples = kDefaultSamples;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--samples") {
    samples = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  // Every sample builds its pipelines as the first run on a machine would.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  // What is not given is the default's: the folder, the effect, and the delays, all of them where none is given.
  std::vector<const char*> arguments(argv + first, argv + argc);
  constexpr size_t kFirstDelay = 2;
  const size_t given = arguments.size();
  if (given < kFirstDelay) arguments.insert(arguments.end(), kDefaultArguments + given, kDefaultArguments + kFirstDelay);
  if (given <= kFirstDelay) {
    arguments.insert(arguments.end(), kDefaultArguments + kFirstDelay, std::end(kDefaultArguments));
  }
  std::printf("%-10s %8s %8s %8s\n", "delay_ms", "min_ms", "median_ms", "max_ms");
  for (size_t argument = kFirstDelay; argument < arguments.size(); ++argument) {
    const int delayMs = std::atoi(arguments[argument]);
    std::vector<double> waits;
    for (int sample = 0; sample < samples; ++sample) {
      const std::optional<double> wait = Sample(arguments[0], arguments[1], delayMs);
      if (!wait) return EXIT_FAILURE;
      waits.push_back(*wait);
    }
    std::ranges::sort(waits);
    std::printf("%-10d %8.1f %8.1f %8.1f\n", delayMs, waits.front(), waits[waits.size() / 2], waits.back());
  }
  return EXIT_SUCCESS;
}
