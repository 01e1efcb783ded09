/*
 * Draws or dispatches a single material directly through the back-end and reads the result back.
 * Both DrawAll and Dispatch go through _Run, which prepares the material, uploads its constants,
 * records the commands and commits them; only then do the callers read. The constructor builds the
 * one triangle that all commands share, and buffers made by CreateBuffer are kept until the
 * destructor.
 */
#include "support/MaterialRunner.h"

#include <gtest/gtest.h>

#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "scene/vRuntimeMaterial.h"
#include "support/GraphicsTest.h"

namespace test {
namespace {

using namespace vGraphicsCore;
using Action = vRenderCommand::Action;

// Creates one block for each user constant buffer of the shader, lets the material fill the mapped
// memory, and gathers the blocks in a set.
handletd<vConstantsBlockSet> UploadConstants(const vRuntimeMaterial& record) {
  vConstantsBlockSet::Desc blocks{.pipeline = record.shader->shaderPipeline};
  for (const vUserConstantBuffer& buffer : record.shader->userConstantBuffers) {
    // The binding is the index into the blocks, and `at` throws if it lies beyond them.
    vConstantsBlock::Handle& block = blocks.blocks.at(buffer.binding);
    CreateConstantsBlock(nullptr, {.size = buffer.size}, 0, &block);
    record.CopyConstants(buffer, MapConstantsBlock(nullptr, block, 0, 0));
    // Bit n of the mask says that slot n is filled: bindings 0 and 2 give 0b101.
    blocks.mask |= 1u << buffer.binding;
  }
  handletd<vConstantsBlockSet> set;
  CreateConstantsBlockSet(nullptr, blocks, 0, record.shader->pipelineType, &set);
  return set;
}

}  // namespace

MaterialRunner::MaterialRunner() {
  vRstMesh::Desc mesh{.topology = vGeometryTopology::Triangles, .vertexBufferCount = 1};
  // The corners (-1, -1), (3, -1) and (-1, 3) make a triangle whose long edge passes through (1,
  // 1), so it covers the whole clip square without a second triangle.
  mesh.vertexBuffers[0] = {.buffer = CreateBuffer({-1, -1, 0, 3, -1, 0, -1, 3, 0}, vBuffer::Type::Vertex),
                           .stride = 3 * sizeof(float)};
  CreateLayout(nullptr, {.attributeCount = 1, .attributes = {{{"_SBPosition", vAttribFormat::Float3}}}},
               &mesh.layout.layout);
  CreateMesh(nullptr, mesh, &m_triangle);
  // The layout is needed only to create the mesh, so it goes here and the destructor has just the
  // mesh and the buffers to delete.
  DeleteLayout(nullptr, mesh.layout.layout);
}

MaterialRunner::~MaterialRunner() {
  DeleteMesh(nullptr, m_triangle);
  for (const handletd<vBuffer> buffer : m_buffers) DeleteBuffer(nullptr, buffer);
}

std::array<Pixel, MaterialRunner::kTargetCount> MaterialRunner::DrawAll(const vMaterial& material) {
  // Each attachment is a texture of one pixel, so a single texel read from each gives the whole
  // result.
  vFrameBuffer::Desc desc{.attachmentCount = kTargetCount};
  for (uint32_t i = 0; i < kTargetCount; ++i) {
    // Attachment i is bound to colour point i, which makes the index in the returned array the
    // shader's output location.
    desc.attachments[i].point = i;
    CreateTexture(nullptr,
                  {.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM, .usage = vTexture::RenderTarget},
                  &desc.attachments[i].texture);
  }
  handletd<vFrameBuffer> frameBuffer;
  CreateFrameBuffer(nullptr, desc, &frameBuffer);
  vStateRecorder recorder;
  recorder.SetFramebuffer({frameBuffer});
  handletd<vRstState> target;
  vCmdGroupManager::CreateStateCommand(recorder, target);

  // A draw of three vertices uses the shared triangle once.
  _Run(material, target, {{vRstCommand::Draw, Action::From(vCommandData_Draw{.vertexCount = 3})}});

  std::array<Pixel, kTargetCount> colors{};
  for (uint32_t i = 0; i < kTargetCount; ++i) {
    const handletd<vTexture> texture = desc.attachments[i].texture;
    // The read needs the texture alive, so each one is deleted only after its colour has been
    // fetched.
    colors[i] = GraphicsTest::ReadTexture(texture, 1)[0];
    DeleteTexture(nullptr, texture);
  }
  vCmdGroupManager::Delete(target);
  DeleteFrameBuffer(nullptr, frameBuffer);
  return colors;
}

std::vector<float> MaterialRunner::Dispatch(const vMaterial& material, handletd<vBuffer> output, uint32_t count,
                                            const std::array<float, 4>& pushConstants) {
  // No target state is passed, as the result goes to a buffer. The push constants come ahead of
  // the dispatch that uses them.
  _Run(material, {},
       {{vRstCommand::PushConstants, Action::From(vCommandData_PushConstants{pushConstants})},
        {vRstCommand::Dispatch, Action::From(vCommandData_Dispatch{1, 1, 1})}});
  return GraphicsTest::ReadBuffer<float>(output, count);
}

handletd<vBuffer> MaterialRunner::CreateBuffer(const std::vector<float>& values, vBuffer::Type type) {
  const auto size = static_cast<uint32_t>(values.size() * sizeof(float));
  // The handle is created in place in m_buffers, which the destructor walks. The caller gets a
  // copy, which stays valid when the vector grows.
  vGraphicsCore::CreateBuffer(nullptr, {.size = size, .type = type, .initialData = values.data(), .initialDataSize = size},
                              &m_buffers.emplace_back());
  return m_buffers.back();
}

void MaterialRunner::_Run(const vMaterial& material, handletd<vRstState> target, const std::vector<vRstDraw>& commands) {
  vRuntimeMaterial record;
  material.Prepare({}, {}, {}, record, vColorMode::Linear);
  // A failed assertion leaves only _Run. The caller still goes on to its read-back, with the test
  // already marked as failed.
  ASSERT_TRUE(record.shader) << "the material has no program";

  // The state is resolved from the target, the material and the shader, in this order.
  const std::array states = {target, record.stateCommand, record.shader->stateCommand};
  const vxRenderState state = ResolveRenderState(GraphicsTest::Batch(), states);
  const handletd<vConstantsBlockSet> constants = UploadConstants(record);
  vxBatchRenderCommand* command = nullptr;
  for (const vRstDraw& draw : commands) {
    const bool isFirst = !command;
    // Each command is allocated with the one before it, which links them into a chain. Only the
    // head is pushed below, so push constants and their dispatch enter the batch as one entry.
    command = AllocateRenderCommand(GraphicsTest::Batch(), command);
    *command = {.state = state, .mesh = m_triangle, .constants = constants, .draw = draw};
    if (isFirst) PushRenderCommand(GraphicsTest::Batch(), {}, command);
  }
  Commit(0, true);
}

}  // namespace test
