// Renders one showcase to a PNG file. Read on in this order: host/Engine.cpp starts the engine, Stage.cpp builds a
// scene, and Renderer.cpp draws it with a pass system.

#include <cstdio>
#include <stdexcept>

#include "demo/Renderer.h"
#include "graphics/vBackendManager.h"
#include "graphics/vCapabilitiesManager.h"
#include "host/ZEKPixelImage.h"
#include "host/vWindow.h"
#include "kernel/vProfiler.h"
#include "kernel/vString.h"

namespace example {
namespace {

constexpr char kNoDisplay[] = "cannot open a window; is there a display?";

const ShowcaseEntry& FindShowcase(const std::string& name) {
  std::string variant;
  for (const ShowcaseEntry& entry : GetShowcases()) {
    if (name.empty() || name == entry.name) return entry;
    if (ZUN::EqualsIgnoringCase(name, entry.name)) variant = entry.name;
  }
  const std::string hint = variant.empty() ? "" : " (names are case-sensitive: " + variant + ")";
  throw std::runtime_error("there is no showcase " + name + hint + "; see --list");
}

Folders GetFolders(const Options& options, const char* showcase) {
  const std::filesystem::path root = VRENDER_SOURCE_DIR;
  // The engine takes its own files from its data whatever the order, and passes over any other of their names; the
  // folder is searched for the examples that it holds besides, such as a version 0 client effect.
  Folders folders = {root / "examples/showcases" / showcase, root / "examples/showcases/common", root / "data"};
  if (!options.dataFolder.empty()) folders.insert(folders.begin(), options.dataFolder);
  return folders;
}

void Save(vCapturedImage& picture, const std::string& path) {
  constexpr size_t kTexelSize = 4;
  if (picture.pixels.empty()) throw std::runtime_error("the frame gave no picture");
  // Passes use alpha for their own ends; the file is opaque.
  for (size_t alpha = kTexelSize - 1; alpha < picture.pixels.size(); alpha += kTexelSize) picture.pixels[alpha] = 255;
  const ZEKPixelImage image(picture.width, picture.height, ZEKPixelImageFormat::RGBA, picture.pixels);
  if (Failed(image.WriteToFile("PNG", path))) throw std::runtime_error("cannot write " + path);
}

void RenderPicture(Renderer& renderer, const Showcase& showcase, const Options& options) {
  vCapturedImage picture;
  double milliseconds = 0;
  for (int frame = 0; frame < showcase.GetFrameCount(); ++frame) {
    const double start = ZUN::GetTime();
    renderer.DrawFrame(&picture);
    milliseconds = ZUN::GetTime() - start;
  }
  Save(picture, options.output);

  const vCapabilitiesManager::GPU* gpus = nullptr;
  uint32_t gpuCount = 0;
  vCapabilitiesManager::GetInstance()->GetAvailableGPU(gpus, gpuCount);
  std::printf("file:   %s\ndevice: %s\ndraws:  %u\nframe:  %.1f ms\n", options.output.c_str(), gpus[0].name.c_str(),
              vBackendManager::GetDrawCount(), milliseconds);
  showcase.Report();
  std::fflush(stdout);
}

void Run(const Options& options) {
  const ShowcaseEntry& entry = FindShowcase(options.showcase);
  const Folders folders = GetFolders(options, entry.name);
  std::unique_ptr<vWindow> window;  // outlives the engine
  const std::unique_ptr<Engine> engine = Engine::Start(folders);
  if (!engine) throw std::runtime_error("the engine did not start");
  const std::unique_ptr<Showcase> showcase = entry.create();
  if (options.window && !showcase->BringsWindow()) {
    window = vWindow::Create({options.width, options.height}, "vrender");
    if (!window) throw std::runtime_error(kNoDisplay);
    window->Show(true);
  }
  Stage stage(showcase->CreateCullingSystem(), options.width, options.height);
  showcase->BuildScene(stage, options);

  Renderer renderer(folders, stage, *showcase, window.get());
  RenderPicture(renderer, *showcase, options);
  if (options.window && !window && !showcase->IsWindowOpen()) throw std::runtime_error(kNoDisplay);
  while (window ? !window->IsCloseRequested() : showcase->IsWindowOpen()) {
    renderer.DrawFrame();
    vWindow::PollEvents();
  }
}

}  // namespace
}  // namespace example

int main(int argc, char** argv) try {
  using namespace example;
  const Options options = Options::Parse({argv + 1, argv + argc});
  if (options.help)
    std::fputs(Options::kUsage, stdout);
  else if (options.list)
    for (const ShowcaseEntry& entry : GetShowcases()) std::puts(entry.name);
  else
    Run(options);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "demo: %s\n", error.what());
  return 1;
}
