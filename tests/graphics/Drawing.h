/*
 * Supplies a fixture with which a test draws in a few lines: make a Target, build State handles,
 * then call Clear and DrawStrip with lists of them. The creation helpers are static and keep
 * nothing in the fixture, whose only own member is the last key given out. Of the two Push forms,
 * the template takes the next key, packs its payload into an action and hands both to the static
 * one, which uses the key it is given.
 */
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "support/GraphicsTest.h"

namespace test {

using State = handletd<vRstState>;
using Color = std::array<float, 4>;

/// Short ways to draw through vGraphicsCore alone. Commands get rising keys, unless one is given.
class Drawing : public GraphicsTest {
 protected:
  // Uploaded as raw bytes. MakeMesh takes its stride and the offset of uv from this struct, so a
  // new member needs an attribute there before a shader can read it.
  struct Vertex {
    float x, y, z;
    float u = 0, v = 0;
  };

  // `state` binds `frameBuffer`, so listing it among a command's states sends that command to this
  // target.
  struct Target {
    handletd<vTexture> color;
    handletd<vTexture> depth;
    handletd<vFrameBuffer> frameBuffer;
    State state;
  };

  // Kind and number are combined into the code of a slot, and the value is stored beside that code
  // unchanged.
  struct Binding {
    vDescriptorSet::Kind kind;
    uint32_t number;
    uint64_t value;
  };

  /// Passes `position` through and `uv` on, as `coordinates`.
  static constexpr const char* kPlainVertexShader =
      "in vec3 position; in vec2 uv; out vec2 coordinates;"
      "void main() { coordinates = uv; gl_Position = vec4(position, 1); }";

  template <class T>
  static handletd<vBuffer> MakeBuffer(const std::vector<T>& data) {
    // In bytes, not elements: the four vertices of a Quad give 80.
    const auto size = static_cast<uint32_t>(data.size() * sizeof(T));
    handletd<vBuffer> buffer;
    vGraphicsCore::CreateBuffer(nullptr, {.size = size, .initialData = data.data(), .initialDataSize = size}, &buffer);
    return buffer;
  }

  static handletd<vTexture> MakeTexture(const vTexture::ResourceDesc& desc);
  template <class T>
  static handletd<vTexture> MakeTexture(const vTexture::ResourceDesc& desc, const std::vector<T>& texels) {
    // The upload below takes the vector's size in bytes, so T and the number of texels must fit
    // the size and format in `desc`.
    const handletd<vTexture> texture = MakeTexture(desc);
    vGraphicsCore::UpdateTexture(nullptr, texture, {vDataBlob::View(texels.data(), texels.size() * sizeof(T))});
    return texture;
  }

  static handletd<vFrameBuffer> MakeFrameBuffer(std::initializer_list<vFrameBuffer::Attachment> attachments,
                                                vFrameBuffer::LayeredMode mode = {});
  /// Square, with RGBA8 colour and a depth-stencil buffer.
  static Target MakeTarget(uint32_t size, uint8_t samples = 1);

  static handletd<vRstMesh> MakeMesh(handletd<vBuffer> vertices, vGeometryTopology::Type topology,
                                     handletd<vBuffer> indices16 = {});
  /// A counter-clockwise strip of four vertices, with v = 0 at the top.
  static std::vector<Vertex> Quad(float left, float bottom, float right, float top, float z = 0);

  static State MakeState(const vStateRecorder& recorder);
  static State Into(handletd<vFrameBuffer> frameBuffer, vStereoType::Type eye = vStereoType::Mono);
  // The three overloads differ only in the descriptor's type, so a call should name that type
  // rather than pass a bare braced list.
  static State Using(const vBlendState::Desc& desc);
  static State Using(const vDepthStencilState::Desc& desc);
  static State Using(const vRasterizerState::Desc& desc);
  static State Program(std::initializer_list<std::pair<vShader::Stage, std::string>> stages);
  /// `body` is the fragment shader's, which writes `color`.
  static State Shade(const std::string& body, const std::string& declarations = "");
  static State Fill(Pixel pixel);
  static State Bind(std::initializer_list<Binding> bindings);

  // Adds before it returns, so a later command gets a higher key than an earlier one.
  ZUN::vUInt128 NextKey() { return ++m_key; }

  template <class Payload>
  void Push(vRstCommand::Type type, const Payload& payload, std::initializer_list<State> states,
            handletd<vRstMesh> mesh = {}) {
    Push(NextKey(), {type, vRenderCommand::Action::From(payload)}, states, mesh);
  }
  // Leaves m_key alone, so a key given here may equal or exceed one that NextKey returns later.
  static void Push(const ZUN::vUInt128& key, const vRstDraw& draw, std::initializer_list<State> states,
                   handletd<vRstMesh> mesh = {});
  // The default quad covers the whole target at z = 0.
  void DrawStrip(std::initializer_list<State> states, const std::vector<Vertex>& vertices = Quad(-1, -1, 1, 1));
  /// Colour, depth 1 and stencil 0.
  void Clear(std::initializer_list<State> states, Color color);

 private:
  // GoogleTest builds a new fixture object for each test, so the keys start over every time.
  ZUN::vUInt128 m_key;
};

}  // namespace test
