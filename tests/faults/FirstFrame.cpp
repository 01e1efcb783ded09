/*
 * Finds out how many calls one frame makes, then repeats the frame with a different one of them
 * failing. SweepFirstFrame writes the asset files and starts a child process for each run; Run
 * sets the failing call, installs the sweep's hooks, draws and turns the verdict into an exit
 * code. Calls are counted in shared memory, because the parent needs the total from the first
 * child, in which none fails.
 */
#include "faults/FirstFrame.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "core/vResourceManager.h"
#include "graphics/vBackendManager.h"
#include "host/Engine.h"
#include "host/ZEKPixelImage.h"
#include "support/LogCapture.h"
#include "support/Paths.h"
#include "support/Picture.h"
#include "support/TempDir.h"
#include "support/TriangleScene.h"

namespace test {
namespace {

constexpr uint64_t kNever = ~uint64_t{0};
constexpr unsigned kSecondsUntilHung = 120;

// Yellow (1, 1, 0) times this cyan (0, 1, 1) gives the green (0, 1, 0) that LoadAndDraw expects,
// so a lost texture or a lost colour shows.
constexpr const char* kMaterial = R"({"Effect": "Unlit", "ShaderOptions": ["Textured"], "UserParameters": [
  {"Type": "Texture", "Name": "ColorMap", "Value": "Yellow"}, {"Type": "Float4", "Name": "Color", "Value": [0, 1, 1, 1]}]})";
constexpr const char* kResources = R"({"Resources": [{"Name": "Color", "Type": "RenderTarget",
  "Format": "R8G8B8A8_UNORM", "SizeReference": "BackBuffer", "Width": 1, "Height": 1}]})";
constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Filters": ["A"], "RenderTargets": ["Color"], "ClearColor": [1, 0, 0, 1]},
  {"Action": "Blit", "Src": "Color", "Dst": "BackBuffer"}]})";

uint64_t s_failingCall = kNever;

/// In memory that the runs share with the test.
std::atomic<uint64_t>& CallCount() {
  // The mapping must exist before the fork, or parent and child would each make one of their own;
  // SweepFirstFrame sees to that by resetting the count first.
  static auto* s_count =
      new (mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
          std::atomic<uint64_t>;
  return *s_count;
}

enum class Outcome { Right, Refused, Wrong };

/// Refused when a call answered failure or the frame was not captured.
Outcome LoadAndDraw(const TempDir& files) {
  const auto engine = example::Engine::Start({files.Path(), DataDir()});
  if (!engine) return Outcome::Refused;
  const ZUN::vSmartPtr material = dynamic_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", "Green"));
  const auto scene = TriangleScene::Create();
  if (!material || !scene) return Outcome::Refused;

  vPassSystemDesc passes;
  if (!vPassSystemDesc::ReadFiltersFromBuffer(passes, R"({"Filters": ["A"]})") ||
      !vPassSystemDesc::ReadResourceSetFromBuffer(passes, kResources) ||
      !vPassSystemDesc::ReadLayersConfigFromBuffer(passes, kLayers))
    return Outcome::Refused;
  const vNode3D::Ptr node = scene->AddNode(material.Get());
  vCapturedImage image;
  if (!node || !scene->SetPasses(passes) || !scene->Draw(&image) || image.pixels.empty()) return Outcome::Refused;
  return Picture(image).AtClip(0, 0) == pixels::kGreen ? Outcome::Right : Outcome::Wrong;
}

/// A message of the engine's own. That the allocator reports its failures tells a host nothing of their effects.
bool IsReported(const LogCapture& log) {
  return std::ranges::any_of(log.Messages(), [](const LogCapture::Message& message) {
    return !message.text.starts_with("Out of memory");
  });
}

[[noreturn]] void Run(const TempDir& files, uint64_t failingCall, const Sweep& sweep) {
  // SIGALRM kills a run that hangs, and death by a signal does not pass for an exit with success.
  alarm(kSecondsUntilHung);
  bool passed = false;
  {
    const LogCapture log;
    CallCount() = 0;
    s_failingCall = failingCall;
    // The hooks go in once the count is reset and the back-end is up, so call 0 is the first one
    // after its start.
    if (vBackendManager::Initialize({.validation = sweep.isValidated})) sweep.install();
    const Outcome outcome = LoadAndDraw(files);
    const bool isRight = outcome == Outcome::Right;
    const bool isReported = outcome == Outcome::Refused || IsReported(log);
    // With no failing call, the picture must be right and the log empty. Otherwise a wrong picture
    // passes only if something was reported.
    passed = (failingCall == kNever ? isRight && log.Messages().empty() : isRight || isReported) &&
             vBackendManager::GetValidationMessageCount() == 0;
    if (!passed)
      std::fprintf(stderr, "The picture is %s. The log:\n%s", isRight ? "right" : "wrong", log.Text().c_str());
  }
  // std::exit does not unwind the stack, so the block above ends the log capture first.
  std::exit(passed ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace

// The atomic increment hands each call its own number from 0, so no two threads can both strike.
bool Fault::Strikes() { return CallCount()++ == s_failingCall; }

void SweepFirstFrame(const Sweep& sweep) {
  const TempDir files;
  files.Write("Green.json", kMaterial);
  constexpr uint8_t kYellow[] = {255, 255, 0, 255};
  ZEKPixelImage(1, 1, ZEKPixelImageFormat::RGBA, kYellow).WriteToFile("PNG", files.PathOf("Yellow.png").c_str());

  CallCount() = 0;
  ASSERT_EXIT(Run(files, kNever, sweep), testing::ExitedWithCode(EXIT_SUCCESS), "");
  const uint64_t callCount = CallCount();
  ASSERT_GT(callCount, 0u);

  // With 1,000 calls and maxRuns at 40, the step is 1 + 25 = 26 and calls 0, 26 and so on up to
  // 988 fail, in 39 runs. maxRuns must not be 0.
  uint64_t first = 0, step = 1 + callCount / sweep.maxRuns;
  if (const char* wanted = std::getenv("VRENDER_FAULT_SWEEP")) {
    ASSERT_TRUE(std::sscanf(wanted, "%" SCNu64 "+%" SCNu64, &first, &step) == 2 && step > 0) << "expected FIRST+STEP";
  }
  for (uint64_t call = first; call < callCount; call += step) {
    EXPECT_EXIT(Run(files, call, sweep), testing::ExitedWithCode(EXIT_SUCCESS), "")
        << "call " << call << " of " << callCount;
  }
}

}  // namespace test
