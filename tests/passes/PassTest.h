#pragma once

#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace test {

/// The engine, with shorthands for the pieces of a pass system. `keys` are JSON members, without braces.
///
/// Two materials for screen passes are at hand: "Fill" draws its parameter "Color", and "Copy" its one input.
class PassTest : public EngineTest {
 protected:
  void SetUp() override;

  static std::string Pass(const std::string& action, const std::string& keys);
  /// Each key is completed by the defaults: R8G8B8A8_UNORM, and the render buffer's size.
  static std::string Target(const std::string& name, const std::string& keys = "");
  /// A "Clear" of one colour target.
  static std::string Clear(const std::string& target, Pixel color, const std::string& keys = "");
  /// A "RenderFullscreen" of one input into the back buffer.
  static std::string Show(const std::string& input);
  /// Passes that leave a 64 by 64 target red and green above, blue and yellow below.
  static std::string PaintQuadrants(const std::string& target);
  static std::string ToJson(Pixel color);

  /// Writes an effect whose vertex stage passes clip-space positions on, and a material of the same name.
  void WriteScreenMaterial(const std::string& name, EffectSource source, const std::string& keys = "");
  /// The same for a compute shader. `declarations` is XML inside EFFECT.
  void WriteComputeMaterial(const std::string& name, const std::string& shader, const std::string& declarations,
                            const std::string& keys);
  /// The keys that name the scene effect's technique "Add", which blends additively and tests no depth.
  std::string AdditivePassStates();

  /// The colours at the centres of the quadrants, row by row from the top left.
  static std::vector<Pixel> Quadrants(const Picture& picture);
  /// Null when the request's pass system cannot have it.
  vPassRuntimeResource* Resource(const char* name);
  std::vector<uint32_t> ReadWords(const char* buffer, uint32_t count);
};

}  // namespace test
