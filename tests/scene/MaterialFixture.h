/*
 * Lets a test build a material from effect text and look at the bytes it would upload.
 * MakeMaterial writes and loads the effect through MakeEffect, and Uploaded prepares a material
 * and reads one parameter back from the prepared constants. The effect has the same name on each
 * call, so a test that needs a second one beside it writes that under another name.
 */
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/MurmurHash3.h"
#include "scene/vMaterial.h"
#include "scene/vRuntimeMaterial.h"
#include "support/EffectFiles.h"
#include "support/EffectTest.h"
#include "support/LogCapture.h"

namespace test {

using MaterialPtr = ZUN::vSmartPtr<vMaterial>;
using TexturePtr = ZUN::vSmartPtr<vTextureResource>;

/// 0.5 in sRGB, as linear light.
inline constexpr float kDecodedHalf = 0.2140f;

/// One 4 by 4 texture whose bytes repeat `texel`.
inline TexturePtr MakeTexture(vTextureFormat::Type format = vTextureFormat::R8G8B8A8_UNORM,
                              std::array<uint8_t, 4> texel = {}) {
  constexpr uint32_t kSide = 4;
  std::vector<uint8_t> bytes;
  for (uint32_t index = 0; index < kSide * kSide; ++index) bytes.insert(bytes.end(), texel.begin(), texel.end());
  return vTextureResource::CreateInstance({.width = kSide, .height = kSide, .format = format},
                                          {.data = vDataBlob(std::move(bytes))});
}

/// Makes materials of an effect named "probe".
class MaterialFixture : public EffectTest {
 protected:
  vEffect* MakeEffect(const std::string& content, const std::string& color = "vec4(1.0)") {
    fx::WriteEffect(m_files, "probe", content, color);
    return LoadEffect("probe");
  }

  MaterialPtr MakeMaterial(const std::string& content, const std::string& color = "vec4(1.0)") {
    return vMaterial::CreateInstance(MakeEffect(content, color));
  }

  // Writes the block's file and returns the text that brings the block into an effect, so the
  // result belongs in `content`.
  std::string Constants(const std::string& name, const std::string& uniforms) {
    return fx::WriteConstants(m_files, name, uniforms);
  }

  /// The four floats that a pass in that colour mode gets, from `offset` bytes into a parameter.
  static std::array<float, 4> Uploaded(const vMaterial& material, const char* name, vColorMode::Type mode,
                                       uint32_t offset = 0) {
    vRuntimeMaterial record;
    material.Prepare({}, {}, {}, record, mode);
    const vEffect::ParameterEntry* entry =
        material.GetEffect()->GetParametersTable()->parameters.Find(ZUN::HashName(name));
    const vBlob& bytes = (*record.constants)[entry->constantBuffer];
    // `offset` counts from the parameter and the entry's own offset from the block, so their sum
    // is the place in the block. It must not pass the block's end; with 12 bytes left, three
    // floats are copied and the fourth stays 0.
    offset += entry->info.offset;
    std::array<float, 4> values{};
    std::memcpy(values.data(), bytes.Data() + offset, std::min<size_t>(sizeof values, bytes.Size() - offset));
    return values;
  }

  // A member, so it exists before SetUp runs and until after TearDown.
  LogCapture m_log;
};

inline auto AreNear(std::array<float, 4> expected, float tolerance = 1e-3f) {
  return testing::Pointwise(testing::FloatNear(tolerance), expected);
}

}  // namespace test
