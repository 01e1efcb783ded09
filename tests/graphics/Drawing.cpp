/*
 * Creates the GPU objects that a drawing test needs and turns them into render commands. The
 * makers fill a descriptor, call the matching vGraphicsCore create function and hand back the new
 * handle. Framebuffer, fixed-function, shader and descriptor settings are each recorded in a
 * vStateRecorder and passed through MakeState, so a command is put together from a list of small
 * State handles. Push joins such a list with an optional mesh and an action, and submits the
 * command to the batch under a key.
 */
#include "graphics/Drawing.h"

#include <algorithm>

using namespace vGraphicsCore;

namespace test {

handletd<vTexture> Drawing::MakeTexture(const vTexture::ResourceDesc& desc) {
  handletd<vTexture> texture;
  CreateTexture(nullptr, desc, &texture);
  return texture;
}

handletd<vFrameBuffer> Drawing::MakeFrameBuffer(std::initializer_list<vFrameBuffer::Attachment> attachments,
                                                vFrameBuffer::LayeredMode mode) {
  vFrameBuffer::Desc desc = {.attachmentCount = static_cast<uint32_t>(attachments.size()), .layeredMode = mode};
  // The copy checks no bound, so the list must not be longer than the descriptor's attachments
  // array.
  std::ranges::copy(attachments, desc.attachments.begin());
  handletd<vFrameBuffer> frameBuffer;
  CreateFrameBuffer(nullptr, desc, &frameBuffer);
  return frameBuffer;
}

Drawing::Target Drawing::MakeTarget(uint32_t size, uint8_t samples) {
  const auto make = [&](vTextureFormat::Type format) {
    return MakeTexture(
        {.width = size, .height = size, .format = format, .usage = vTexture::RenderTarget, .sampleCount = samples});
  };
  // Only the two textures are set here. The framebuffer needs both of them and the state needs the
  // framebuffer, so these steps must keep their order.
  Target target = {make(vTextureFormat::R8G8B8A8_UNORM), make(vTextureFormat::D32_FLOAT_S8X24_UINT)};
  target.frameBuffer = MakeFrameBuffer({{0, target.color}, {vFrameBuffer::kDepthStencilPoint, target.depth}});
  target.state = Into(target.frameBuffer);
  return target;
}

handletd<vRstMesh> Drawing::MakeMesh(handletd<vBuffer> vertices, vGeometryTopology::Type topology,
                                     handletd<vBuffer> indices16) {
  // A vertex is five floats, so the vertex stride is 20 bytes. Without indices16 the index
  // buffer's handle is empty, and the mesh is drawn by vertex count, as DrawStrip does.
  vRstMesh::Desc desc = {.topology = topology,
                         .indexBuffer = {indices16, 0, sizeof(uint16_t)},
                         .vertexBufferCount = 1,
                         .vertexBuffers = {{{vertices, 0, sizeof(Vertex)}}}};
  // The attribute names must equal the inputs of kPlainVertexShader. The position gives no offset
  // because x opens the vertex; uv follows three floats, at byte 12.
  CreateLayout(
      nullptr,
      {.attributeCount = 2,
       .attributes = {{{"position", vAttribFormat::Float3}, {"uv", vAttribFormat::Float2, offsetof(Vertex, u)}}}},
      &desc.layout.layout);
  handletd<vRstMesh> mesh;
  CreateMesh(nullptr, desc, &mesh);
  // The layout's handle is known only to this function, so it is deleted here, once CreateMesh has
  // been given it.
  DeleteLayout(nullptr, desc.layout.layout);
  return mesh;
}

// The zigzag order gives the triangles 0-1-2 and 2-1-3, both counter-clockwise as long as left <
// right and bottom < top. Swapping the bounds of one axis reverses the winding.
std::vector<Drawing::Vertex> Drawing::Quad(float left, float bottom, float right, float top, float z) {
  return {{left, bottom, z, 0, 1}, {right, bottom, z, 1, 1}, {left, top, z, 0, 0}, {right, top, z, 1, 0}};
}

// A failure is reported by EXPECT_EQ, which does not stop the test, so the handle is returned
// either way.
State Drawing::MakeState(const vStateRecorder& recorder) {
  State state;
  EXPECT_EQ(vCmdGroupManager::CreateStateCommand(recorder, state), kStatusOk);
  return state;
}

State Drawing::Into(handletd<vFrameBuffer> frameBuffer, vStereoType::Type eye) {
  vStateRecorder recorder;
  recorder.SetFramebuffer({frameBuffer, eye});
  return MakeState(recorder);
}

namespace {

/// Records one fixed-function state object, made from `desc` by `create`.
template <class Data, class Desc, class StateHandle>
vStateRecorder Recording(const Desc& desc, void (*create)(vxResourceBatch*, const Desc&, StateHandle*),
                         void (vStateRecorder::*set)(const Data&)) {
  // Data is deduced from the setter's parameter and must have a member named `state` of the handle
  // type that `create` fills.
  Data data;
  create(nullptr, desc, &data.state);
  vStateRecorder recorder;
  (recorder.*set)(data);
  return recorder;
}

}  // namespace

State Drawing::Using(const vBlendState::Desc& desc) {
  return MakeState(Recording(desc, CreateBlendState, &vStateRecorder::SetBlendState));
}

State Drawing::Using(const vDepthStencilState::Desc& desc) {
  return MakeState(Recording(desc, CreateDepthStencilState, &vStateRecorder::SetDepthStencilState));
}

State Drawing::Using(const vRasterizerState::Desc& desc) {
  return MakeState(Recording(desc, CreateRasterizerState, &vStateRecorder::SetRasterizerState));
}

State Drawing::Program(std::initializer_list<std::pair<vShader::Stage, std::string>> stages) {
  vShaderPipeline::Desc desc;
  for (const auto& [stage, source] : stages) {
    // The slot follows from the stage, so the order of the list does not matter. A stage that is
    // not listed leaves its slot at the default.
    CreateShader(nullptr, {.stage = stage, .source = source}, false, &desc.shaders[vShader::Index(stage)]);
  }
  vCommandData_ShaderPipeline data;
  CreateShaderPipeline(nullptr, desc, false, &data.pipeline);
  EXPECT_TRUE(data.pipeline);
  vStateRecorder recorder;
  recorder.SetShaderPipeline(data);
  return MakeState(recorder);
}

// The pieces are joined without line breaks, so a `//` comment in `body` must end with its own
// newline, or it swallows the closing brace.
State Drawing::Shade(const std::string& body, const std::string& declarations) {
  return Program({{vShader::Stage::Vertex, kPlainVertexShader},
                  {vShader::Stage::Fragment, "in vec2 coordinates; layout(location = 0) out vec4 color;" +
                                                 declarations + "void main() {" + body + "}"}});
}

// The pixel has to print as a parenthesised list: (204, 0, 0, 102) then gives red 0.8 and alpha
// 0.4.
State Drawing::Fill(Pixel pixel) { return Shade("color = vec4" + testing::PrintToString(pixel) + " / 255.0;"); }

State Drawing::Bind(std::initializer_list<Binding> bindings) {
  std::vector<uint64_t> values;
  std::vector<uint32_t> codes;
  // The two vectors run in parallel: entry i of both describes the same binding, so they must grow
  // together.
  for (const Binding& binding : bindings) {
    values.push_back(binding.value);
    codes.push_back(vDescriptorSet::Code(binding.kind, binding.number));
  }
  constexpr auto kBindPoint = vDescriptorSet::EBindPoint::MaterialResources;
  handletd<vDescriptorSet> set;
  CreateDescriptorSet(nullptr, {.bindPoint = kBindPoint, .values = values, .codes = codes}, &set);
  vStateRecorder recorder;
  recorder.SetDescriptorSet(kBindPoint, set);
  return MakeState(recorder);
}

void Drawing::Push(const ZUN::vUInt128& key, const vRstDraw& draw, std::initializer_list<State> states,
                   handletd<vRstMesh> mesh) {
  // The descriptor holds a pointer to the action, so `draw` must live until CreateRenderCommand
  // returns. A temporary made in the caller's argument list does.
  vRenderCommand::Desc desc = {
      .mesh = mesh, .stateCount = static_cast<uint32_t>(states.size()), .type = draw.type, .action = &draw.action};
  std::ranges::copy(states, desc.states.begin());
  PushRenderCommand(Batch(), key, CreateRenderCommand(Batch(), desc));
}

void Drawing::DrawStrip(std::initializer_list<State> states, const std::vector<Vertex>& vertices) {
  const handletd<vBuffer> buffer = MakeBuffer(vertices);
  const handletd<vRstMesh> mesh = MakeMesh(buffer, vGeometryTopology::TriangleStrip);
  Push(vRstCommand::Draw, vCommandData_Draw{static_cast<uint32_t>(vertices.size())}, states, mesh);
  // What is deleted still serves the commands of this frame.
  DeleteMesh(nullptr, mesh);
  DeleteBuffer(nullptr, buffer);
}

void Drawing::Clear(std::initializer_list<State> states, Color color) {
  // The command names no framebuffer itself, so `states` must hold one that binds the framebuffer
  // to clear.
  const vCommandData_ClearCurrentFBO clear = {
      .color = color, .depth = 1, .mask = vClearMask::Color | vClearMask::DepthStencil};
  Push(vRstCommand::ClearFramebuffer, vPackedClear::Pack(clear), states);
}

}  // namespace test
