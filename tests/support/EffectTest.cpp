/*
 * Brings up the effect loader and the shader builder on top of the resource fixture, and takes
 * them down in reverse. Restart repeats just that inner part, so the registered resource types and
 * semantics stay. The writers put files into the folder that is registered ahead of the shipped
 * data.
 */
#include "support/EffectTest.h"

#include "effects/vQOVALoader.h"
#include "effects/vSemanticManager.h"
#include "host/Engine.h"
#include "support/Paths.h"

namespace test {
namespace {

std::string MakeDocument(const std::string& root, std::string_view content) {
  return "<" + root + " xmlns=\"urn:qova0\">" + std::string(content) + "</" + root + ">";
}

}  // namespace

void EffectTest::SetUp() {
  // A fatal failure inside the base's SetUp returns from that function alone; the macro makes this
  // one stop too.
  ASSERT_NO_FATAL_FAILURE(ResourceTest::SetUp());
  example::RegisterResourceTypes({m_files.Path(), DataDir()});
  vSemanticManager::RegisterSystemSemantics();
  _Start();
}

void EffectTest::TearDown() {
  _Stop();
  vSemanticManager::DestroyRecords();
  ResourceTest::TearDown();
}

void EffectTest::Restart() {
  _Stop();
  _Start();
}

void EffectTest::WriteEffect(std::string_view name, std::string_view content) const {
  m_files.Write(std::string(name) + ".xml", MakeDocument("EFFECT", content));
}

void EffectTest::WriteConstantBuffer(std::string_view name, std::string_view content) const {
  m_files.Write(std::string(name) + ".xml", MakeDocument("CONSTANT_BUFFER", content));
}

void EffectTest::WriteShader(std::string_view name, std::string_view source) const {
  m_files.Write(std::string(name) + ".glsl", source);
}

// The cast turns a resource of another type into null as well.
vEffect* EffectTest::LoadEffect(const char* name) { return dynamic_cast<vEffect*>(Resources().Get("Effect", name)); }

ZUN::vSmartPtr<vMaterial> EffectTest::CreateMaterial(const char* effect) {
  vEffect* loaded = LoadEffect(effect);
  // The ASSERT forms cannot be used in a function that returns a value.
  EXPECT_TRUE(loaded) << "the effect " << effect << " does not load";
  return vMaterial::CreateInstance(loaded);
}

void EffectTest::_Start() {
  ASSERT_TRUE(vShaderBuilder::CreateInstance());
  ASSERT_TRUE(vQOVALoader::CreateInstance());
  Builder().PrebuildStartupCache();
}

void EffectTest::_Stop() {
  vQOVALoader::DestroyInstance();
  vShaderBuilder::DestroyInstance();
  // The manager may not exist, and then there is no cache to purge.
  if (vResourceManager* resources = vResourceManager::GetInstance()) resources->PurgeCache();
}

}  // namespace test
