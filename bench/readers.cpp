// What reading a host's files costs: the pass system of each showcase, and each of the showcases' materials.
//
//   readers [benchmark options] [SOURCE_DIR]
//
// SOURCE_DIR, this source tree by default, holds the showcases read; the engine's own data is always this tree's.
// Every read parses the file again; only the effects that the materials name are loaded once and kept, as a host
// keeps them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/vResourceManager.h"
#include "host/Engine.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vMaterial.h"

namespace {

std::filesystem::path s_source = VRENDER_SOURCE_DIR;
std::filesystem::path s_showcases;

/// A showcase's own folder first, then the folder that the showcases share.
std::string FindFile(const std::filesystem::path& showcase, const char* name) {
  const std::filesystem::path own = showcase / name;
  return (std::filesystem::exists(own) ? own : s_showcases / "common" / name).string();
}

std::vector<std::filesystem::path> PassSystems() {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(s_showcases))
    if (std::filesystem::exists(entry.path() / "layers.json")) folders.push_back(entry.path());
  return folders;
}

std::vector<std::string> Materials() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s_showcases / "common/materials"))
    names.push_back(entry.path().stem().string());
  return names;
}

void ReadPassSystems(benchmark::State& state) {
  const std::vector<std::filesystem::path> folders = PassSystems();
  for (auto _ : state) {
    for (const std::filesystem::path& folder : folders) {
      vPassSystemDesc passSystem;
      vPassSystemDesc::ReadFiltersFromFile(passSystem, FindFile(folder, "filters.json").c_str());
      vPassSystemDesc::ReadResourceSetFromFile(passSystem, FindFile(folder, "resources.json").c_str());
      vPassSystemDesc::ReadLayersConfigFromFile(passSystem, FindFile(folder, "layers.json").c_str());
      if (!passSystem.IsParsed()) state.SkipWithError("a pass system does not parse");
      benchmark::DoNotOptimize(passSystem);
    }
  }
  state.counters["files"] = static_cast<double>(folders.size() * 3);
}
BENCHMARK(ReadPassSystems)->Unit(benchmark::kMicrosecond);

void ReadMaterials(benchmark::State& state) {
  const std::vector<std::string> names = Materials();
  vResourceManager& resources = *vResourceManager::GetInstance();
  for (auto _ : state) {
    for (const std::string& name : names) {
      ZUN::vSmartPtr<vResource> material = resources.Instantiate("Material", name.c_str());
      if (!material) state.SkipWithError("a material does not load");
      benchmark::DoNotOptimize(material);
    }
  }
  state.counters["files"] = static_cast<double>(names.size());
}
BENCHMARK(ReadMaterials)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) s_source = argv[1];
  s_showcases = s_source / "examples/showcases";
  const auto engine =
      example::Engine::Start({std::filesystem::path(VRENDER_SOURCE_DIR) / "data", s_showcases / "common"});
  if (!engine) return 1;
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
