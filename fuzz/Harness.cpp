/*
 * Keeps one engine with a small scene running for the fuzz targets and offers them helpers to
 * prepare materials and to forget effects. The constructor installs itself as log sink before the
 * engine starts, so that start-up messages reach Write as well. Engine, scene and node are built
 * in turn, each only if the one before exists.
 */
#include "Harness.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/vAssert.h"
#include "scene/vRuntimeMaterial.h"
#include "shaders/vShaderBuilder.h"
#include "support/Paths.h"

namespace fuzz {

Harness::Harness() : m_previousSink(ZUN::SetLogSink(this)) {
  example::Folders folders = {m_files.Path(), test::SourceDir() / "examples/showcases/common", test::DataDir()};
  for (const auto& showcase : std::filesystem::directory_iterator(test::SourceDir() / "examples/showcases")) {
    // folders[1] is the common folder, which is already in the list.
    if (showcase.path() != folders[1]) folders.push_back(showcase.path());
  }
  m_engine = example::Engine::Start(folders);
  if (m_engine) m_scene = test::TriangleScene::Create();
  if (m_scene) m_node = m_scene->AddNode(Load<vMaterial>("Material", "Unlit").Get());
  if (m_node) return;
  ZUN::SetLogSink(m_previousSink);
  ZEKFatalError("the engine does not start; set VRENDER_FUZZ_LOG to see why", __FILE__, __LINE__);
}

Harness::~Harness() {
  // Node and scene must go before the engine that they were made with; the sink goes back last, to
  // receive the shutdown's messages.
  m_node = {};
  m_scene.reset();
  m_engine.reset();
  ZUN::SetLogSink(m_previousSink);
}

bool Harness::Prepare(const vMaterial& material) {
  vRuntimeMaterial record;
  material.Prepare({}, {}, {}, record, vColorMode::SRGB);
  return record.shader != nullptr;
}

bool Harness::Prepare(vEffect* effect) {
  if (!effect) return false;
  const ZUN::vSmartPtr material = vMaterial::CreateInstance(effect);
  for (const vEffect::Technique& technique : effect->GetDesc().techniques) {
    material->SetTechnique(technique.name.GetString());
    Prepare(*material);
  }
  // True even if no technique gave a shader.
  return true;
}

void Harness::ForgetEffects(const char* name) {
  vResourceManager::GetInstance()->PurgeCache();
  vShaderBuilder::Instance()->ReloadEffect(name);
}

void Harness::Write(ZUN::vLogChannel, int, std::string_view message) {
  static const bool s_isShown = std::getenv("VRENDER_FUZZ_LOG") != nullptr;
  ++m_messageCount;
  // A string_view need not end in a NUL, hence the explicit length.
  if (s_isShown) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace fuzz
