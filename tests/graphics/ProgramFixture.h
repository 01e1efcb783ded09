#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vStateRecorder.h"
#include "support/GraphicsTest.h"
#include "support/LogCapture.h"

namespace test {

using namespace pixels;

/// What a new target holds.
inline constexpr Pixel kTransparent{0, 0, 0, 0};

/// Programs from GLSL text, and commands that run them on a small target. The back-end frees what is left.
class ProgramFixture : public GraphicsTest {
 protected:
  using Stage = vShader::Stage;
  using Kind = vDescriptorSet::Kind;
  using BindPoint = vDescriptorSet::EBindPoint;
  using Program = handletd<vShaderPipeline>;
  using Vec4 = std::array<float, 4>;

  static constexpr uint32_t kSize = 34;
  /// Covers the target with one triangle, from three vertices without attributes.
  static constexpr const char* kFullScreen =
      "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3 : -1, gl_VertexID == 2 ? 3 : -1, 0, 1); }";

  struct Source {
    Stage stage;
    std::string text;
  };

  struct Entry {
    Kind kind;
    uint32_t binding;
    uint64_t value;
  };

  struct Call {
    Program program;
    handletd<vDescriptorSet> pass, material, samplers;
    handletd<vConstantsBlockSet> constants;
    vCommandData_PushConstants uniforms;
    handletd<vRstMesh> mesh;             ///< By default a triangle list without attributes.
    handletd<vFrameBuffer> frameBuffer;  ///< By default the fixture's.
    vStereoType::Type eye = vStereoType::Mono;
  };

  void SetUp() override;

  static handletd<vShader> Compile(const Source& source);
  // Overloads rather than default arguments: clang 14 does not emit the constructors that a default argument of a
  // caller's file needs.
  static Program Link(std::initializer_list<Source> sources);
  static Program Link(std::initializer_list<Source> sources, vShaderPipeline::Desc desc);
  /// A program that covers the target. The text has the declarations and `main`, and writes `vec4 color`.
  static Program Fill(const std::string& fragment);
  static Program Fill(const std::string& fragment, vShaderPipeline::Desc desc);

  static handletd<vTexture> MakeTexture(Pixel texel);
  static handletd<vTexture> MakeTarget(vTextureFormat::Type format = vTextureFormat::R8G8B8A8_UNORM,
                                       uint32_t slices = 1);
  static handletd<vFrameBuffer> MakeFrameBuffer(std::initializer_list<handletd<vTexture>> colors, uint16_t views = 0);
  template <class T>
  static handletd<vBuffer> MakeBuffer(const std::vector<T>& values) {
    handletd<vBuffer> buffer;
    vGraphicsCore::CreateBuffer(nullptr, vBuffer::Desc::Structured(values.size() * sizeof(T), sizeof(T), values.data()),
                                &buffer);
    return buffer;
  }
  static handletd<vDescriptorSet> MakeSet(std::initializer_list<Entry> entries, uint32_t textureArrayCount = 0);

  template <class T>
  static vConstantsBlock::Handle MakeBlock(const T& data, bool persistent = false) {
    vConstantsBlock::Handle block;
    vGraphicsCore::CreateConstantsBlock(nullptr, {sizeof data, persistent}, 0, &block);
    std::memcpy(vGraphicsCore::MapConstantsBlock(nullptr, block, 0, 0), &data, sizeof data);
    return block;
  }
  /// Where the centre of pixel `index` of the fixture's target lies in clip space, counting row by row from the top.
  static Vec4 PixelCentre(uint32_t index) {
    const uint32_t column = index % kSize, row = index / kSize;
    const auto toClip = [](uint32_t cell) { return (static_cast<float>(cell) + 0.5f) * 2 / kSize - 1; };
    return {toClip(column), -toClip(row), 0, 0};
  }
  /// By slot.
  static handletd<vConstantsBlockSet> MakeBlockSet(
      std::initializer_list<std::pair<uint32_t, vConstantsBlock::Handle>> blocks);

  void Run(const Call& call, vRstCommand::Type type, vRenderCommand::Action action);
  void Draw(const Call& call, uint32_t vertexCount = 3);
  void Dispatch(const Call& call);
  /// Draws, and reads the middle of the fixture's target.
  Pixel Shade(const Call& call);
  static Pixel Middle(handletd<vTexture> target, uint32_t slice = 0);

  LogCapture m_log;
  ZUN::vUInt128 m_key;
  handletd<vTexture> m_target;
  handletd<vFrameBuffer> m_frameBuffer;
  handletd<vRstMesh> m_triangles;
};

}  // namespace test
