/*
 * Draws coloured stripes into a target of 8 by 8 pixels and compares them with a picture painted
 * on the CPU. SetUp builds the target and a base state, and records the first clear. Draws then
 * pile up in the batch until Finish reads the colour texture, which commits them, and records the
 * clear for the next round. Sample uses the same path, with a program and a descriptor set of its
 * own.
 */
#include "support/MeshTest.h"

#include <algorithm>

#include "graphics/vClearCommands.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"

namespace test {
namespace {

// The position is already in clip space and passes through unchanged, so no matrices or constants
// are needed.
constexpr const char* kVertexSource = R"(
in vec3 _SBPosition;
in vec4 _SBColor;
out vec4 color;
void main() { gl_Position = vec4(_SBPosition, 1); color = _SBColor; }
)";

/// Has the recorder bind a program whose fragments are the value of `expression`.
void SetProgram(vStateRecorder& recorder, const std::string& declaration, const std::string& expression) {
  // The declaration comes first, so that the expression can use what it declares: an input for
  // Draw, a sampler for Sample.
  const std::string fragmentSource = declaration + "\nout vec4 result;\nvoid main() { result = " + expression + "; }";
  vShaderPipeline::Desc desc;
  for (const vShader::Stage stage : {vShader::Stage::Vertex, vShader::Stage::Fragment}) {
    vGraphicsCore::CreateShader(
        nullptr, {.stage = stage, .source = stage == vShader::Stage::Vertex ? kVertexSource : fragmentSource}, false,
        &desc.shaders[vShader::Index(stage)]);
  }
  handletd<vShaderPipeline> pipeline;
  vGraphicsCore::CreateShaderPipeline(nullptr, desc, false, &pipeline);
  // A program that fails to build is reported here, but the function still goes on to bind the
  // handle.
  EXPECT_TRUE(pipeline);
  recorder.SetShaderPipeline({pipeline});
}

}  // namespace

std::array<std::array<float, 3>, 4> Stripe::Corners() const {
  // Maps column edges, not pixel centres, to clip space: with 8 columns, 0 gives -1, 4 gives 0 and
  // 8 gives 1. Stripes thus end exactly between pixels and cover whole columns.
  const auto toClip = [](uint32_t column) { return 2.0f * static_cast<float>(column) / MeshTest::kSize - 1.0f; };
  // The order is bottom left, bottom right, top left, top right. Stripe::kIndices depends on it.
  return {{{toClip(left), -1, z}, {toClip(right), -1, z}, {toClip(left), 1, z}, {toClip(right), 1, z}}};
}

void MeshTest::SetUp() {
  // A fatal failure in the base SetUp returns only from that function, so it has to be checked
  // here before anything is created.
  ASSERT_NO_FATAL_FAILURE(ResourceTest::SetUp());

  // Attachment 0 is the colour at point 0, and attachment 1 is the depth.
  vFrameBuffer::Desc target{.attachmentCount = 2, .attachments = {{{0}, {vFrameBuffer::kDepthStencilPoint}}}};
  vGraphicsCore::CreateTexture(nullptr, {.width = kSize, .height = kSize, .format = vTextureFormat::R8G8B8A8_UNORM},
                               &target.attachments[0].texture);
  vGraphicsCore::CreateTexture(nullptr, {.width = kSize, .height = kSize, .format = vTextureFormat::D32_FLOAT},
                               &target.attachments[1].texture);
  handletd<vFrameBuffer> frameBuffer;
  vGraphicsCore::CreateFrameBuffer(nullptr, target, &frameBuffer);
  // Finish reads this texture directly, so the frame buffer itself needs no member.
  m_color = target.attachments[0].texture;

  vStateRecorder recorder;
  recorder.SetFramebuffer({frameBuffer});
  SetProgram(recorder, "in vec4 color;", "color");
  ASSERT_EQ(vCmdGroupManager::CreateStateCommand(recorder, m_baseState), kStatusOk);
  Clear();
}

vPrimitive MeshTest::MakePrimitive(const std::vector<Stripe>& stripes) {
  // The members must match PositionNormalColor in order and size, since the locked memory is
  // written as an array of this struct: 12 bytes of position, 12 of normal and 4 of colour.
  struct Vertex {
    std::array<float, 3> position, normal;
    Pixel color;
  };
  const auto count = static_cast<uint32_t>(stripes.size());
  vPrimitive primitive;
  primitive.CreateVertices(4 * count, vVertexDeclaration::PositionNormalColor());
  primitive.CreateIndices(6 * count, vIndexFormat::UInt16);

  auto* vertex = static_cast<Vertex*>(primitive.LockVertices(0, 4 * count));
  auto* index = static_cast<uint16_t*>(primitive.LockIndices(0, 6 * count));
  for (uint32_t i = 0; i < count; ++i) {
    for (const auto& corner : stripes[i].Corners()) *vertex++ = {.position = corner, .color = stripes[i].color};
    // Each stripe has four vertices of its own, so its indices are shifted by 4 * i: the second
    // stripe gets 4, 5, 6, 6, 5, 7. With 16-bit indices, 16384 stripes are the most that fit.
    for (const uint16_t corner : Stripe::kIndices) *index++ = static_cast<uint16_t>(4 * i + corner);
  }
  primitive.UnlockVertices();
  primitive.UnlockIndices();

  primitive.SetTopology(vGeometryTopology::Triangles);
  primitive.SetPrimitiveCount(6 * count);
  primitive.Prepare();
  return primitive;
}

MeshTest::Pixels MeshTest::Paint(const std::vector<Stripe>& stripes) {
  Pixels picture(kSize * kSize, pixels::kBlack);
  for (const Stripe& stripe : stripes) {
    for (uint32_t y = 0; y < kSize; ++y) {
      // Fills columns left to right - 1 of the row, so left must not exceed right, nor right
      // exceed kSize. Later stripes overwrite earlier ones whatever their z, so a test of depth
      // must list them in the order it expects to see.
      std::fill_n(&picture[y * kSize + stripe.left], stripe.right - stripe.left, stripe.color);
    }
  }
  return picture;
}

void MeshTest::Draw(const vPrimitive& primitive, handletd<vRstState> state) {
  Push(primitive.GetInputAssembly(), *primitive.GetDrawCommand(), state);
}

MeshTest::Pixels MeshTest::Finish() {
  // The read commits the draws recorded so far. The clear has to follow it, or it would wipe the
  // picture before it was copied.
  Pixels picture = ReadTexture(m_color, kSize * kSize);
  Clear();
  return picture;
}

Pixel MeshTest::Sample(handletd<vTexture> texture, const std::string& samplerType, const std::string& expression) {
  constexpr auto kBindPoint = vDescriptorSet::EBindPoint::MaterialResources;
  // The two arrays run in parallel: each value is the handle for the code at the same index. Slot
  // 0 here is the `binding = 0` in the shader below.
  const uint64_t values[] = {texture.value};
  const uint32_t codes[] = {vDescriptorSet::Code(vDescriptorSet::Kind::Texture, 0)};
  handletd<vDescriptorSet> set;
  vGraphicsCore::CreateDescriptorSet(nullptr, {.bindPoint = kBindPoint, .values = values, .codes = codes}, &set);

  vStateRecorder recorder;
  SetProgram(recorder, "layout(binding = 0) uniform " + samplerType + " tex;", expression);
  recorder.SetDescriptorSet(kBindPoint, set);
  handletd<vRstState> state;
  vCmdGroupManager::CreateStateCommand(recorder, state);

  // A stripe over all the columns covers the target, so any pixel would hold a result; the first
  // is returned.
  Draw(MakePrimitive({{0, kSize}}), state);
  // Finish also takes and clears whatever was drawn earlier, so a test that wants that picture
  // must call Finish before Sample.
  return Finish().at(0);
}

// Commands of one key run in the order pushed.
void MeshTest::Push(handletd<vRstMesh> mesh, const vRstDraw& draw, handletd<vRstState> state) {
  // The caller's state stands ahead of the base state, which supplies the target. Draw may pass an
  // empty state and then gets the base program, while Sample passes one with its own.
  const vRenderCommand::Desc desc{
      .mesh = mesh, .stateCount = 2, .states = {state, m_baseState}, .type = draw.type, .action = &draw.action};
  vGraphicsCore::PushRenderCommand(Batch(), {}, vGraphicsCore::CreateRenderCommand(Batch(), desc));
}

void MeshTest::Clear() {
  // Opaque black is the background that Paint starts from, and a depth of 1 is the far end of the
  // range.
  const vCommandData_ClearCurrentFBO clear{
      .color = {0, 0, 0, 1}, .depth = 1, .mask = vClearMask::Color | vClearMask::Depth};
  // The clear goes through Push with the same key as the draws, so it keeps its place between
  // them. It needs no mesh.
  Push({}, {vRstCommand::ClearFramebuffer, vRenderCommand::Action::From(vPackedClear::Pack(clear))}, {});
}

}  // namespace test
