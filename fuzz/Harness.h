#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/vResourceManager.h"
#include "host/Engine.h"
#include "kernel/vLog.h"
#include "support/EngineDataCopy.h"
#include "support/TempDir.h"
#include "support/TriangleScene.h"

class vEffect;

namespace fuzz {

/// A running engine that looks for files in a scratch folder first, then in the showcases' and the shipped data, and
/// that takes a copy of the shipped data for its own, so that a target can change the engine's own files.
/// Its log is shown only with VRENDER_FUZZ_LOG in the environment. One at a time.
class Harness : private ZUN::vLogSink {
 public:
  /// The name under which targets load their input.
  static constexpr const char* kName = "Fuzzed";

  /// Ends the process if the engine does not start.
  Harness();
  ~Harness() override;

  const test::TempDir& Files() const { return m_files; }
  const test::EngineDataCopy& EngineData() const { return m_engineData; }
  test::TriangleScene& Scene() { return *m_scene; }
  /// How many messages the engine has logged.
  size_t CountMessages() const { return m_messageCount; }

  /// Loads a resource without falling back on the type's default.
  template <class Resource>
  static ZUN::vSmartPtr<Resource> Load(const char* type, const char* name = kName) {
    vResourceManager& resources = *vResourceManager::GetInstance();
    return Succeeded(resources.Load(type, name)) ? dynamic_cast<Resource*>(resources.Access(type, name)) : nullptr;
  }
  /// Builds the material's program and binds its resources. False when it has nothing to draw with.
  static bool Prepare(const vMaterial& material);
  /// Prepares a material for each technique of the effect. False for null.
  static bool Prepare(vEffect* effect);
  /// Drops the loaded effects, and the programs of the one named.
  static void ForgetEffects(const char* name = kName);

 private:
  void Write(ZUN::vLogChannel channel, int level, std::string_view message) override;

  size_t m_messageCount = 0;
  ZUN::vLogSink* m_previousSink;
  test::TempDir m_files;
  test::EngineDataCopy m_engineData;  // outlives the engine
  std::unique_ptr<example::Engine> m_engine;
  std::unique_ptr<test::TriangleScene> m_scene;
  vNode3D::Ptr m_node;
};

}  // namespace fuzz
