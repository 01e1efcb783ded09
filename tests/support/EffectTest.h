#pragma once

#include <string_view>

#include "effects/vEffect.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderBuilder.h"
#include "support/ResourceTest.h"

namespace test {

/// Adds what loads effects and builds their programs: the example host's resource types, the semantics, the shader
/// builder and the effect loader. A file in `m_files` hides the shipped one of the same name.
class EffectTest : public ResourceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static vShaderBuilder& Builder() { return *vShaderBuilder::Instance(); }

  /// Drops the loaded effects and creates the builder and the loader anew, as the next run of a host would.
  void Restart();

  /// These write `name`.xml, with `content` inside the root element.
  void WriteEffect(std::string_view name, std::string_view content) const;
  void WriteConstantBuffer(std::string_view name, std::string_view content) const;
  /// Writes `name`.glsl.
  void WriteShader(std::string_view name, std::string_view source) const;

  /// Null when the effect does not load.
  static vEffect* LoadEffect(const char* name);
  /// A material of an effect that must load.
  static ZUN::vSmartPtr<vMaterial> CreateMaterial(const char* effect);

 private:
  static void _Start();
  static void _Stop();
};

}  // namespace test
