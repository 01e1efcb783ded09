// Draws the cube scene through vGraphicsCore alone: one draw and one per-frame constants block for each cube.
// Usage: backend-cubes [number of cubes]

#include <cstring>
#include <iterator>

#include "CubeScene.h"
#include "graphics/vBackendManager.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vStateRecorder.h"

using namespace vGraphicsCore;

namespace {

// No location or offset is given here, so the input is matched by its name, position, and the
// block by std140 rules. The tint is flat because one cube has one colour and nothing needs
// interpolating.
constexpr const char* kVertexShader = R"(
layout(std140, binding = 0) uniform Cube { mat4 worldViewProjection; vec4 color; };
in vec3 position;
flat out vec4 tint;
void main() {
  tint = color;
  gl_Position = worldViewProjection * vec4(position, 1);
})";

constexpr const char* kFragmentShader = R"(
flat in vec4 tint;
layout(location = 0) out vec4 result;
void main() { result = tint; })";

// WriteConstants copies this byte for byte into the shader's Cube block, so order and sizes must
// follow std140: the matrix takes bytes 0 to 63 and the colour starts at 64.
struct CubeConstants {
  ZUN::vMatrix44f worldViewProjection;
  ZUN::vVec4f color;
};

/// Takes the depths 1 to 3 along -z to -1 to 1.
const ZUN::vMatrix44d kProjection = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -2, 1}};

// The size is given twice, for the buffer and for its initial data, so the buffer is filled
// completely when it is created.
handletd<vBuffer> MakeBuffer(vBuffer::Type type, const void* data, uint32_t size) {
  handletd<vBuffer> buffer;
  CreateBuffer(nullptr, {.size = size, .type = type, .initialData = data, .initialDataSize = size}, &buffer);
  return buffer;
}

handletd<vRstMesh> MakeCubeMesh() {
  vRstMesh::Desc desc = {.topology = vGeometryTopology::Triangles, .vertexBufferCount = 1};
  // The name must equal the vertex shader's input, and Float3 must agree with the stride of one
  // vVec3f set below.
  CreateLayout(nullptr, {.attributeCount = 1, .attributes = {{{"position", vAttribFormat::Float3}}}},
               &desc.layout.layout);
  // The stride of two bytes tells the mesh that the indices are 16 bits wide; sizeof needs the
  // array itself here, not a pointer to it.
  desc.indexBuffer = {MakeBuffer(vBuffer::Type::Index, cubes::kIndices, sizeof cubes::kIndices), 0, sizeof(uint16_t)};
  desc.vertexBuffers[0] = {MakeBuffer(vBuffer::Type::Vertex, cubes::kCorners, sizeof cubes::kCorners), 0,
                           sizeof(ZUN::vVec3f)};
  handletd<vRstMesh> mesh;
  CreateMesh(nullptr, desc, &mesh);
  return mesh;
}

handletd<vFrameBuffer> MakeTarget() {
  // Makes a texture of the target's size and returns it inside its attachment, so that colour and
  // depth have equal dimensions.
  const auto attach = [](uint32_t point, vTextureFormat::Type format) {
    vFrameBuffer::Attachment attachment = {point};
    CreateTexture(
        nullptr,
        {.width = cubes::kTargetSize, .height = cubes::kTargetSize, .format = format, .usage = vTexture::RenderTarget},
        &attachment.texture);
    return attachment;
  };
  handletd<vFrameBuffer> frameBuffer;
  // Point 0 receives what the fragment shader writes at location 0.
  CreateFrameBuffer(nullptr,
                    {.attachmentCount = 2,
                     .attachments = {attach(0, vTextureFormat::R8G8B8A8_UNORM),
                                     attach(vFrameBuffer::kDepthStencilPoint, vTextureFormat::D32_FLOAT)}},
                    &frameBuffer);
  return frameBuffer;
}

// The frame buffer is recorded into the state together with the shaders, so a command that names
// this state needs no target of its own.
handletd<vRstState> MakeState(handletd<vFrameBuffer> target) {
  vShaderPipeline::Desc program;
  for (const auto& [stage, source] :
       {std::pair(vShader::Stage::Vertex, kVertexShader), std::pair(vShader::Stage::Fragment, kFragmentShader)}) {
    CreateShader(nullptr, {.stage = stage, .source = source}, false, &program.shaders[vShader::Index(stage)]);
  }
  vCommandData_ShaderPipeline pipeline;
  CreateShaderPipeline(nullptr, program, false, &pipeline.pipeline);

  vStateRecorder recorder;
  recorder.SetFramebuffer({target});
  recorder.SetShaderPipeline(pipeline);
  handletd<vRstState> state;
  vCmdGroupManager::CreateStateCommand(recorder, state);
  return state;
}

// Called for each cube in each frame, so the cost of making a block and a set is part of the
// measured time.
handletd<vConstantsBlockSet> WriteConstants(const CubeConstants& constants) {
  // Bit 0 stands for blocks[0], which the shader reads at binding 0.
  vConstantsBlockSet::Desc blocks = {.mask = 1};
  CreateConstantsBlock(nullptr, {sizeof constants}, 0, &blocks.blocks[0]);
  if (void* memory = MapConstantsBlock(nullptr, blocks.blocks[0], 0, 0))
    std::memcpy(memory, &constants, sizeof constants);
  handletd<vConstantsBlockSet> set;
  CreateConstantsBlockSet(nullptr, blocks, 0, EPipelineType::Graphics, &set);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = cubes::Count(argc, argv);
  // Has to succeed before anything below creates a resource.
  if (!vBackendManager::Initialize()) return 1;
  const handletd<vRstMesh> mesh = MakeCubeMesh();
  const handletd<vFrameBuffer> target = MakeTarget();
  const handletd<vRstState> state = MakeState(target);
  vxRenderBatch* batch = GetRenderBatch(GetRenderingAPI(), 0);

  using Action = vRenderCommand::Action;
  // The commands take the addresses of these two actions, so they are made once, outside the frame
  // function, and outlive every Commit.
  const Action clear = Action::From(
      vPackedClear::Pack(vCommandData_ClearCurrentFBO{.depth = 1, .mask = vClearMask::Color | vClearMask::Depth}));
  const Action draw = Action::From(vCommandData_DrawIndexed{std::size(cubes::kIndices)});

  const double milliseconds = cubes::MedianMilliseconds([&](int frame) {
    // The clear takes the starting key and the draws take rising ones, so the keys follow the
    // order of pushing: clear, cube 0, cube 1 and so on. A clear that ran after a draw would wipe
    // it.
    ZUN::vUInt128 key;
    vRenderCommand::Desc command = {
        .stateCount = 1, .states = {state}, .type = vRstCommand::ClearFramebuffer, .action = &clear};
    PushRenderCommand(batch, key, CreateRenderCommand(batch, command));

    // The description is reused: the state stays as it was for the clear, and within the loop only
    // the constants change.
    command.mesh = mesh;
    command.type = vRstCommand::DrawIndexed;
    command.action = &draw;
    for (int cube = 0; cube < count; ++cube) {
      // World and projection are multiplied in double precision and narrowed to float once, at the
      // end. The colours repeat after kMaterials cubes.
      command.constants = WriteConstants({ZUN::vMatrix44f(cubes::World(cube, count, frame).Then(kProjection)),
                                          cubes::Color(cube % cubes::kMaterials)});
      PushRenderCommand(batch, ++key, CreateRenderCommand(batch, command));
    }
    Commit(static_cast<uint32_t>(frame), true);
  });

  // The target still holds the last frame drawn. The grab is only queued by the call, so the
  // Commit must come before Report reads the picture.
  vCapturedImage picture;
  GrabBuffer(batch, {}, {.framebuffer = target, .destination = &picture});
  Commit(0, true);
  cubes::Report("backend-cubes", count, milliseconds, picture);
  vBackendManager::Terminate();
  return 0;
}
