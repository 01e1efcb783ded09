/*
 * Builds small programs from GLSL, makes the resources they need and records commands that run
 * them. Fill adds a vertex stage and an output to a fragment text and hands over to Link, which
 * compiles, links and frees the shaders. Draw and Dispatch wrap their arguments and go through
 * Run, which turns a Call into pushed commands; Shade draws and then reads one pixel back. Run
 * falls back on the frame buffer and mesh that SetUp makes, so SetUp has to come first.
 */
#include "graphics/ProgramFixture.h"

namespace test {

using namespace vGraphicsCore;

void ProgramFixture::SetUp() {
  GraphicsTest::SetUp();
  // The frame buffer attaches m_target, so the target has to exist first. With no view count
  // given, the frame buffer is not layered.
  m_target = MakeTarget();
  m_frameBuffer = MakeFrameBuffer({m_target});
  CreateMesh(nullptr, {.topology = vGeometryTopology::Triangles}, &m_triangles);
}

handletd<vShader> ProgramFixture::Compile(const Source& source) {
  handletd<vShader> shader;
  CreateShader(nullptr, {.stage = source.stage, .name = "test", .source = source.text}, false, &shader);
  return shader;
}

ProgramFixture::Program ProgramFixture::Link(std::initializer_list<Source> sources) {
  return Link(sources, vShaderPipeline::Desc());
}

ProgramFixture::Program ProgramFixture::Link(std::initializer_list<Source> sources, vShaderPipeline::Desc desc) {
  // The assignment inside the check is intended: it stores the shader in the slot of its stage and
  // fails the test when the handle is null. A source that should not compile therefore cannot go
  // through Link.
  for (const Source& source : sources) EXPECT_TRUE(desc.shaders[vShader::Index(source.stage)] = Compile(source));
  Program program;
  CreateShaderPipeline(nullptr, desc, false, &program);
  // Frees every slot, including shaders that the caller had already put in desc, so the caller
  // must not use those again.
  for (const handletd<vShader> shader : desc.shaders) DeleteShader(nullptr, shader);
  return program;
}

ProgramFixture::Program ProgramFixture::Fill(const std::string& fragment) {
  return Fill(fragment, vShaderPipeline::Desc());
}

ProgramFixture::Program ProgramFixture::Fill(const std::string& fragment, vShaderPipeline::Desc desc) {
  return Link({{Stage::Vertex, kFullScreen}, {Stage::Fragment, "out vec4 color;\n" + fragment}}, std::move(desc));
}

handletd<vTexture> ProgramFixture::MakeTexture(Pixel texel) {
  handletd<vTexture> texture;
  CreateTexture(nullptr, {.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM}, &texture);
  UpdateTexture(nullptr, texture, {vDataBlob::View(&texel, sizeof texel)});
  return texture;
}

handletd<vTexture> ProgramFixture::MakeTarget(vTextureFormat::Type format, uint32_t slices) {
  handletd<vTexture> texture;
  CreateTexture(nullptr, {.width = kSize, .height = kSize, .depth = slices, .format = format, .storage = true},
                &texture);
  return texture;
}

handletd<vFrameBuffer> ProgramFixture::MakeFrameBuffer(std::initializer_list<handletd<vTexture>> colors,
                                                       uint16_t views) {
  vFrameBuffer::Desc desc{.layeredMode =
                              views ? vFrameBuffer::LayeredMode::Multiview : vFrameBuffer::LayeredMode::None};
  for (const handletd<vTexture> color : colors) {
    // The count serves as index and as attachment point before it goes up, so the textures take
    // points 0, 1, 2 in the order given.
    desc.attachments[desc.attachmentCount] = {.point = desc.attachmentCount, .texture = color, .layerCount = views};
    ++desc.attachmentCount;
  }
  handletd<vFrameBuffer> frameBuffer;
  CreateFrameBuffer(nullptr, desc, &frameBuffer);
  return frameBuffer;
}

handletd<vDescriptorSet> ProgramFixture::MakeSet(std::initializer_list<Entry> entries, uint32_t textureArrayCount) {
  std::vector<uint64_t> values;
  std::vector<uint32_t> codes;
  for (const Entry& entry : entries) {
    values.push_back(entry.value);
    // Both arrays grow together: the value and the code of an entry share one index.
    codes.push_back(vDescriptorSet::Code(entry.kind, entry.binding));
  }
  handletd<vDescriptorSet> set;
  CreateDescriptorSet(nullptr, {.values = values, .codes = codes, .textureArrayCount = textureArrayCount}, &set);
  return set;
}

handletd<vConstantsBlockSet> ProgramFixture::MakeBlockSet(
    std::initializer_list<std::pair<uint32_t, vConstantsBlock::Handle>> blocks) {
  vConstantsBlockSet::Desc desc;
  for (const auto& [slot, block] : blocks) {
    desc.blocks[slot] = block;
    // One bit for each filled slot: slots 0 and 3 give a mask of 9. The shift needs slots below
    // 32. If a slot comes twice, the later block replaces the earlier one and the mask stays the
    // same.
    desc.mask |= 1u << slot;
  }
  handletd<vConstantsBlockSet> set;
  CreateConstantsBlockSet(nullptr, desc, 0, EPipelineType::Graphics, &set);
  return set;
}

void ProgramFixture::Run(const Call& call, vRstCommand::Type type, vRenderCommand::Action action) {
  vStateRecorder recorder;
  recorder.SetFramebuffer({call.frameBuffer ? call.frameBuffer : m_frameBuffer, call.eye});
  recorder.SetShaderPipeline({call.program});
  recorder.SetDescriptorSet(BindPoint::PassResources, call.pass);
  recorder.SetDescriptorSet(BindPoint::MaterialResources, call.material);
  recorder.SetDescriptorSet(BindPoint::Samplers, call.samplers);
  handletd<vRstState> state;
  vCmdGroupManager::CreateStateCommand(recorder, state);

  vxBatchRenderCommand* uniforms = AllocateRenderCommand(Batch(), nullptr);
  uniforms->draw = {vRstCommand::PushConstants, vRenderCommand::Action::From(call.uniforms)};
  // The draw is allocated with the uniforms as its predecessor, and only the uniforms are pushed
  // below. The draw thus reaches the batch through them and finds its constants already set.
  vxBatchRenderCommand* command = AllocateRenderCommand(Batch(), uniforms);
  command->state = ResolveRenderState(Batch(), {&state, 1});
  command->mesh = call.mesh ? call.mesh : m_triangles;
  command->constants = call.constants;
  command->draw = {type, action};
  // The key goes up before each push, so a later call has a greater key than an earlier one.
  PushRenderCommand(Batch(), ++m_key, uniforms);
  vCmdGroupManager::Delete(state);
}

void ProgramFixture::Draw(const Call& call, uint32_t vertexCount) {
  Run(call, vRstCommand::Draw, vRenderCommand::Action::From(vCommandData_Draw{vertexCount}));
}

void ProgramFixture::Dispatch(const Call& call) {
  Run(call, vRstCommand::Dispatch, vRenderCommand::Action::From(vCommandData_Dispatch{1, 1, 1}));
}

Pixel ProgramFixture::Shade(const Call& call) {
  Draw(call);
  // Reads m_target whatever the call drew to; a call with a frame buffer of its own needs Middle
  // on its own texture.
  return Middle(m_target);
}

Pixel ProgramFixture::Middle(handletd<vTexture> target, uint32_t slice) {
  // Row 17, column 17: with a size of 34 the index is 578 + 17 = 595.
  return ReadTexture(target, kSize * kSize, 0, slice)[kSize * kSize / 2 + kSize / 2];
}

}  // namespace test
