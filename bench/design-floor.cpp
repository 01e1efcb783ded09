// design-floor [COUNT]: the design scene (DesignScene.h) as a bare Vulkan loop, what the driver alone costs: the floor
// that the engine's program, design, is measured against.
//
// Every mesh is sub-allocated into shared buffers, one vertex and one index buffer for each pair of vertex layout and
// index width; there is one pipeline for each layout, and each node gets its matrix and colour as push constants and
// one indexed draw, which picks its mesh by firstIndex and vertexOffset. The draws go by buffers, so each buffer is
// bound once a frame. It uses nothing of the engine.

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <vulkan/vulkan.hpp>

#include "DesignScene.h"

namespace {

// The images and the pipelines both use these formats, and dynamic rendering needs them to agree.
// The picture buffer also counts on four bytes per colour pixel.
constexpr vk::Format kColorFormat = vk::Format::eR8G8B8A8Unorm;
constexpr vk::Format kDepthFormat = vk::Format::eD32Sfloat;
// The order matters: Flat is 0 and Lit is 1 in the array of pipelines, and BuildGroups computes a
// group's place from the order of both lists.
constexpr std::array kLooks = {design::Look::Flat, design::Look::Lit};
constexpr std::array kIndexWidths = {design::IndexWidth::Bits16, design::IndexWidth::Bits32};

/// What each draw pushes. The projection follows it, pushed once for each pipeline.
struct DrawConstants {
  std::array<float, 16> world;
  std::array<float, 4> color;
};
// The matrix takes 64 bytes and the colour 16, so the projection starts at byte 80, where the
// shader's block has its third member.
constexpr uint32_t kProjectionOffset = sizeof(DrawConstants);
// 80 + 64 = 144 bytes, which the device's maxPushConstantsSize must allow.
constexpr uint32_t kPushBytes = kProjectionOffset + sizeof(std::array<float, 16>);

/// Orthographic over -1 to 1, depths 1 to 3 in front of the camera mapped to 0 to 1. The viewport is upside down.
constexpr std::array<float, 16> kProjection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1};

// Shader() puts this in front of every source. Its members must keep the order of DrawConstants,
// with the projection last.
constexpr const char* kConstants =
    "layout(push_constant) uniform Constants { mat4 world; vec4 color; mat4 projection; };\n";
constexpr const char* kFlatVertex =
    "layout(location = 0) in vec3 position;\n"
    "void main() { gl_Position = projection * (world * vec4(position, 1)); }\n";
constexpr const char* kFlatFragment =
    "layout(location = 0) out vec4 pixel;\n"
    "void main() { pixel = color; }\n";
// Light is computed at the vertices and interpolated. The direction has length 1, so light runs
// from 0.25 for a normal turned away to 1 for one that faces it. Taking the normal through
// mat3(world) is right for rotations and uniform scales, whose factor normalize removes.
constexpr const char* kLitVertex =
    "layout(location = 0) in vec3 position; layout(location = 1) in vec3 normal;\n"
    "layout(location = 0) out float light;\n"
    "void main() {\n"
    "  const vec4 place = world * vec4(position, 1);\n"
    "  light = 0.25 + 0.75 * max(dot(normalize(mat3(world) * normal), vec3(0.40824829, 0.40824829, 0.81649658)), 0.0);\n"
    "  gl_Position = projection * place;\n"
    "}\n";
constexpr const char* kLitFragment =
    "layout(location = 0) in float light; layout(location = 0) out vec4 pixel;\n"
    "void main() { pixel = vec4(color.rgb * light, color.a); }\n";

// The memory stays mapped after Map() returns, so the pointer can be written or read at any later
// time without another call.
struct MappedBuffer {
  vk::Buffer buffer;
  char* memory = nullptr;
};

// Holds plain handles, which release nothing when they go out of scope: what the methods create
// lasts until the program ends.
struct Gpu {
  vk::Instance instance;
  vk::PhysicalDevice physical;
  vk::Device device;

  Gpu() {
    // Dynamic rendering is core in Vulkan 1.3, which spares the program render pass and frame
    // buffer objects.
    const vk::ApplicationInfo application("design-floor", 1, nullptr, 0, VK_API_VERSION_1_3);
    instance = vk::createInstance({{}, &application});
    // Takes the first device listed; at() throws if there is none.
    physical = instance.enumeratePhysicalDevices().at(0);
    const float priority = 1;
    // One queue of family 0 does all the work. The command pool, created with default settings,
    // and getQueue(0, 0) in main rely on the same family.
    const vk::DeviceQueueCreateInfo queue({}, 0, 1, &priority);
    // Support in 1.3 is not enough: the feature must also be enabled for beginRendering and for
    // pipelines without a render pass.
    const auto features = vk::PhysicalDeviceVulkan13Features().setDynamicRendering(true);
    device = physical.createDevice(vk::DeviceCreateInfo({}, queue, {}, {}, nullptr, &features));
  }

  vk::DeviceMemory Allocate(const vk::MemoryRequirements& needs, vk::MemoryPropertyFlags flags) const {
    const auto types = physical.getMemoryProperties().memoryTypes;
    // Finds the lowest memory type that the resource allows and that has all the wanted flags.
    // With memoryTypeBits of binary 1010, type 0 is passed over and type 1 is taken if its flags
    // suffice, else type 3 is the next candidate. Empty flags accept the first allowed type.
    uint32_t type = 0;
    while (!(needs.memoryTypeBits >> type & 1) || (types.at(type).propertyFlags & flags) != flags) ++type;
    return device.allocateMemory({needs.size, type});
  }

  MappedBuffer Map(size_t bytes, vk::BufferUsageFlags usage) const {
    // Vulkan forbids buffers of size 0, and a group without meshes asks for one, so the size is at
    // least 4.
    const auto buffer = device.createBuffer({{}, std::max<size_t>(bytes, 4), usage});
    // Coherent memory needs no flush after the processor writes to it.
    const auto memory = Allocate(device.getBufferMemoryRequirements(buffer),
                                 vk::MemoryPropertyFlagBits::eHostVisible | vk::MemoryPropertyFlagBits::eHostCoherent);
    device.bindBufferMemory(buffer, memory, 0);
    return {buffer, static_cast<char*>(device.mapMemory(memory, 0, VK_WHOLE_SIZE))};
  }

  std::pair<vk::Image, vk::ImageView> Target(vk::Format format, vk::ImageUsageFlags usage,
                                             vk::ImageAspectFlags aspect) const {
    const vk::Extent3D extent(design::kTargetSize, design::kTargetSize, 1);
    const auto image = device.createImage({{}, vk::ImageType::e2D, format, extent, 1, 1, vk::SampleCountFlagBits::e1,
                                           vk::ImageTiling::eOptimal, usage});
    // No flags are required, since the processor never maps an image: the picture leaves the
    // colour image by a copy into a buffer.
    device.bindImageMemory(image, Allocate(device.getImageMemoryRequirements(image), {}), 0);
    return {image, device.createImageView({{}, image, vk::ImageViewType::e2D, format, {}, {aspect, 0, 1, 0, 1}})};
  }

  vk::ShaderModule Shader(const char* source, EShLanguage stage) const {
    // The three strings are compiled as one text. The version line has to come first, before the
    // shared constants.
    const char* texts[] = {"#version 450\n", kConstants, source};
    glslang::TShader shader(stage);
    shader.setStrings(texts, static_cast<int>(std::size(texts)));
    shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Declared after the shader so that it is destroyed before it: glslang wants a linked program
    // to go before the shaders it was linked from.
    glslang::TProgram program;
    program.addShader(&shader);
    // Parsing must succeed before linking is tried; a failure of either ends in an exception.
    if (!shader.parse(GetDefaultResources(), 450, false, EShMsgDefault) || !program.link(EShMsgDefault))
      throw std::runtime_error(shader.getInfoLog());
    std::vector<uint32_t> words;
    glslang::GlslangToSpv(*program.getIntermediate(stage), words);
    return device.createShaderModule({{}, words});
  }

  // The two looks differ in shaders, vertex stride and number of attributes; the rest is shared.
  // Viewport and scissor are fixed here because the target's size never changes, so the frame loop
  // need not set them.
  vk::Pipeline Pipeline(vk::PipelineLayout layout, design::Look look) const {
    const bool lit = look == design::Look::Lit;
    const vk::PipelineShaderStageCreateInfo stages[] = {
        {{}, vk::ShaderStageFlagBits::eVertex, Shader(lit ? kLitVertex : kFlatVertex, EShLangVertex), "main"},
        {{}, vk::ShaderStageFlagBits::eFragment, Shader(lit ? kLitFragment : kFlatFragment, EShLangFragment), "main"}};
    const vk::VertexInputBindingDescription binding(0, design::FloatsPerVertex(look) * sizeof(float));
    // The normal follows the three floats of the position, at byte 12. The flat look passes a
    // count of 1 below, so its pipeline ignores the second entry.
    const vk::VertexInputAttributeDescription attributes[] = {{0, 0, vk::Format::eR32G32B32Sfloat, 0},
                                                              {1, 0, vk::Format::eR32G32B32Sfloat, 3 * sizeof(float)}};
    const vk::PipelineVertexInputStateCreateInfo input({}, 1, &binding, lit ? 2 : 1, attributes);
    const vk::PipelineInputAssemblyStateCreateInfo assembly({}, vk::PrimitiveTopology::eTriangleList);
    constexpr auto kSize = static_cast<float>(design::kTargetSize);
    // Starts at the bottom edge with a negative height, which makes y point up: a clip-space y of
    // 1 lands at 0, the top row, and -1 lands at kSize. It also keeps triangles that are
    // counterclockwise with y up counterclockwise on the screen, as the front face below expects.
    const vk::Viewport viewport(0, kSize, kSize, -kSize, 0, 1);
    const vk::Rect2D scissor({}, {design::kTargetSize, design::kTargetSize});
    const vk::PipelineViewportStateCreateInfo view({}, viewport, scissor);
    const auto raster = vk::PipelineRasterizationStateCreateInfo()
                            .setCullMode(vk::CullModeFlagBits::eBack)
                            .setFrontFace(vk::FrontFace::eCounterClockwise)
                            .setLineWidth(1);
    const vk::PipelineMultisampleStateCreateInfo samples;
    // Tests and writes depth. With the depth cleared to 1, the nearest surface wins in whatever
    // order the groups are drawn.
    const vk::PipelineDepthStencilStateCreateInfo depth({}, true, true, vk::CompareOp::eLess);
    // The write mask is empty by default, and without these four bits no colour would reach the
    // image.
    const auto channels = vk::PipelineColorBlendAttachmentState().setColorWriteMask(vk::ColorComponentFlags(0xF));
    const vk::PipelineColorBlendStateCreateInfo blend({}, false, {}, channels);
    // Stands in for the render pass that the description leaves out, and has to reach it through
    // pNext.
    const vk::PipelineRenderingCreateInfo formats(0, kColorFormat, kDepthFormat);
    const vk::GraphicsPipelineCreateInfo description({}, stages, &input, &assembly, nullptr, &view, &raster, &samples,
                                                     &depth, &blend, nullptr, layout);
    return device.createGraphicsPipeline({}, vk::GraphicsPipelineCreateInfo(description).setPNext(&formats)).value;
  }
};

// Moves an image to the general layout, which serves for rendering and for copying alike, so no
// other layout is needed. The barrier waits for all earlier commands and makes their writes
// visible to all later ones. Passing eUndefined as the old layout lets the contents be dropped; to
// keep them, pass the real one.
void Transition(vk::CommandBuffer commands, vk::Image image, vk::ImageAspectFlags aspect, vk::ImageLayout from) {
  const vk::AccessFlags any = vk::AccessFlagBits::eMemoryRead | vk::AccessFlagBits::eMemoryWrite;
  commands.pipelineBarrier(
      vk::PipelineStageFlagBits::eAllCommands, vk::PipelineStageFlagBits::eAllCommands, {}, {}, {},
      vk::ImageMemoryBarrier(any, any, from, vk::ImageLayout::eGeneral, 0, 0, image, {aspect, 0, 1, 0, 1}));
}

/// Where a mesh lies in its group's buffers.
struct Placement {
  // Kept because the matrix and the colour of a draw are looked up by node, not by place in the
  // group.
  int node = 0;
  // Counted in indices, not in bytes, as drawIndexed expects.
  uint32_t firstIndex = 0;
  // Counted in vertices and added to each index by the draw. Indices thus stay relative to their
  // own mesh, and 16 bits suffice even when the shared buffer holds more than 65,536 vertices.
  int32_t vertexOffset = 0;
  uint32_t indexCount = 0;
};

/// The meshes of one layout and index width, and the buffers they share.
struct Group {
  design::Look look = design::Look::Flat;
  design::IndexWidth width = design::IndexWidth::Bits16;
  // In rising order of nodes, which is also the order of the meshes within the buffers.
  std::vector<Placement> draws;
  MappedBuffer vertices, indices;
};

/// Builds every mesh once to size the buffers, as a loader that knows its file would, and copies them in.
std::vector<Group> BuildGroups(const Gpu& gpu, int count) {
  // Filled completely before groupOf hands out references, as a later push_back could move the
  // elements.
  std::vector<Group> groups;
  for (const design::Look look : kLooks)
    for (const design::IndexWidth width : kIndexWidths) groups.push_back({.look = look, .width = width});
  // Follows the order of the loops above: flat 16-bit is 0, flat 32-bit 1, lit 16-bit 2 and lit
  // 32-bit 3.
  const auto groupOf = [&](int node) -> Group& {
    return groups[(design::LookOf(node) == design::Look::Lit ? 2 : 0) +
                  (design::IndexWidthOf(node) == design::IndexWidth::Bits32 ? 1 : 0)];
  };
  std::vector<design::Mesh> meshes;
  meshes.reserve(count);
  // Bytes used so far in each group. During the loop they say where the next mesh goes, and after
  // it how large the buffers must be.
  std::array<size_t, 4> vertexBytes{}, indexBytes{};
  for (int node = 0; node < count; ++node) {
    const design::Mesh& mesh = meshes.emplace_back(design::MakeMesh(design::SubdivisionsOf(node), design::LookOf(node)));
    Group& group = groupOf(node);
    const size_t place = &group - groups.data();
    const size_t indexSize = group.width == design::IndexWidth::Bits16 ? sizeof(uint16_t) : sizeof(uint32_t);
    // Reads the totals before this mesh is added to them. If 36 indices of 16 bits are already
    // placed, the total is 72 bytes and firstIndex becomes 72 / 2 = 36.
    group.draws.push_back({node, static_cast<uint32_t>(indexBytes[place] / indexSize),
                           static_cast<int32_t>(vertexBytes[place] / (design::FloatsPerVertex(group.look) * 4)),
                           static_cast<uint32_t>(mesh.indices.size())});
    vertexBytes[place] += mesh.vertices.size() * sizeof(float);
    indexBytes[place] += mesh.indices.size() * indexSize;
  }
  // A second pass, because a buffer's size is known only once all meshes have been counted.
  for (size_t place = 0; place < groups.size(); ++place) {
    Group& group = groups[place];
    group.vertices = gpu.Map(vertexBytes[place], vk::BufferUsageFlagBits::eVertexBuffer);
    group.indices = gpu.Map(indexBytes[place], vk::BufferUsageFlagBits::eIndexBuffer);
    for (const Placement& draw : group.draws) {
      const design::Mesh& mesh = meshes[draw.node];
      // Turns the offset in vertices back into bytes, the reverse of the division above; size_t
      // keeps the product from overflowing 32 bits.
      std::memcpy(group.vertices.memory + size_t(draw.vertexOffset) * design::FloatsPerVertex(group.look) * 4,
                  mesh.vertices.data(), mesh.vertices.size() * sizeof(float));
      if (group.width == design::IndexWidth::Bits16) {
        auto* indices = reinterpret_cast<uint16_t*>(group.indices.memory) + draw.firstIndex;
        // A mesh holds its indices in 32 bits, so they are narrowed one by one. Every index in
        // such a group must be below 65,536, or it would wrap to another vertex.
        std::ranges::transform(mesh.indices, indices, [](uint32_t index) { return static_cast<uint16_t>(index); });
      } else {
        std::memcpy(group.indices.memory + size_t(draw.firstIndex) * sizeof(uint32_t), mesh.indices.data(),
                    mesh.indices.size() * sizeof(uint32_t));
      }
    }
  }
  // The meshes themselves are dropped here, since the buffers hold copies.
  return groups;
}

}  // namespace

int main(int argc, char** argv) {
  // The first call starts the clock, so it stands before the set-up that is to be measured.
  design::SinceStartMilliseconds();
  const int count = design::NodeCount(argc, argv);
  using Aspect = vk::ImageAspectFlagBits;

  // Has to precede the first use of glslang, which comes with the pipelines.
  glslang::InitializeProcess();
  const Gpu gpu;
  const vk::Device device = gpu.device;
  const auto color = gpu.Target(
      kColorFormat, vk::ImageUsageFlagBits::eColorAttachment | vk::ImageUsageFlagBits::eTransferSrc, Aspect::eColor);
  const auto depth = gpu.Target(kDepthFormat, vk::ImageUsageFlagBits::eDepthStencilAttachment, Aspect::eDepth);
  const MappedBuffer picture =
      gpu.Map(size_t{design::kTargetSize} * design::kTargetSize * 4, vk::BufferUsageFlagBits::eTransferDst);
  const std::vector<Group> groups = BuildGroups(gpu, count);

  const vk::ShaderStageFlags stages = vk::ShaderStageFlagBits::eVertex | vk::ShaderStageFlagBits::eFragment;
  // One range covers both stages, so each push below must name both, even for values that just one
  // of them reads.
  const vk::PushConstantRange range(stages, 0, kPushBytes);
  const auto layout = device.createPipelineLayout({{}, {}, range});
  std::array<vk::Pipeline, kLooks.size()> pipelines;
  for (size_t i = 0; i < kLooks.size(); ++i) pipelines[i] = gpu.Pipeline(layout, kLooks[i]);

  const auto pool = device.createCommandPool({});
  const auto commands = device.allocateCommandBuffers({pool, vk::CommandBufferLevel::ePrimary, 1})[0];
  // Records, submits and waits, so one command buffer is enough. Resetting the pool makes that
  // buffer recordable again, and is allowed because the previous submission has finished by then.
  const auto submit = [&](auto record) {
    device.resetCommandPool(pool);
    commands.begin({vk::CommandBufferUsageFlagBits::eOneTimeSubmit});
    record();
    commands.end();
    device.getQueue(0, 0).submit(vk::SubmitInfo({}, {}, commands));
    // Puts the graphics processor's work inside the measured frame, and lets main read the picture
    // buffer after the last submission.
    device.waitIdle();
  };
  // The store operation keeps its default, eStore, so the colours are still there for the copy at
  // the end.
  const auto cleared = [](vk::ImageView view, vk::ClearValue value) {
    return vk::RenderingAttachmentInfo(view, vk::ImageLayout::eGeneral)
        .setLoadOp(vk::AttachmentLoadOp::eClear)
        .setClearValue(value);
  };
  // Looked up once, so that the frame loop just copies a colour for each draw.
  std::array<std::array<float, 4>, design::kColors> colors;
  for (int i = 0; i < design::kColors; ++i) colors[i] = design::Color(i);

  const auto colorTarget = cleared(color.second, vk::ClearColorValue());
  const auto depthTarget = cleared(depth.second, vk::ClearDepthStencilValue(1));
  const double milliseconds = design::MedianMilliseconds([&](int frame) {
    submit([&] {
      // The old contents may go, as both images are cleared when rendering begins.
      Transition(commands, color.first, Aspect::eColor, vk::ImageLayout::eUndefined);
      Transition(commands, depth.first, Aspect::eDepth, vk::ImageLayout::eUndefined);
      commands.beginRendering({{}, {{}, {design::kTargetSize, design::kTargetSize}}, 1, 0, colorTarget, &depthTarget});
      for (const Group& group : groups) {
        if (group.draws.empty()) continue;
        // The comparison gives 0 or 1, the place of the look in kLooks.
        commands.bindPipeline(vk::PipelineBindPoint::eGraphics, pipelines[group.look == design::Look::Lit]);
        // Pushed again for each group. The pushes of the draws cover bytes 0 to 79 and leave it in
        // place.
        commands.pushConstants(layout, stages, kProjectionOffset, sizeof kProjection, kProjection.data());
        commands.bindVertexBuffers(0, group.vertices.buffer, vk::DeviceSize{0});
        commands.bindIndexBuffer(group.indices.buffer, 0,
                                 group.width == design::IndexWidth::Bits16 ? vk::IndexType::eUint16
                                                                           : vk::IndexType::eUint32);
        for (const Placement& draw : group.draws) {
          DrawConstants constants;
          // Computed anew for each node within the timed frame, and narrowed from double to the
          // floats that the shader reads.
          std::ranges::transform(design::World(draw.node, count, frame), constants.world.begin(),
                                 [](double value) { return static_cast<float>(value); });
          constants.color = colors[design::ColorOf(draw.node)];
          commands.pushConstants(layout, stages, 0, sizeof constants, &constants);
          commands.drawIndexed(draw.indexCount, 1, draw.firstIndex, draw.vertexOffset, 0);
        }
      }
      commands.endRendering();
    });
  });
  submit([&] {
    // Names the general layout as the old one, so that the last frame's picture is kept, and makes
    // the rendering's writes visible to the copy.
    Transition(commands, color.first, Aspect::eColor, vk::ImageLayout::eGeneral);
    // A row length and image height of 0 mean tightly packed rows, which is how the buffer was
    // sized.
    commands.copyImageToBuffer(color.first, vk::ImageLayout::eGeneral, picture.buffer,
                               vk::BufferImageCopy(0, 0, 0, {Aspect::eColor, 0, 0, 1}, {},
                                                   {design::kTargetSize, design::kTargetSize, 1}));
  });
  // Reads straight from the mapped buffer, which the submission above has filled by the time it
  // returns.
  design::Report("floor", count, milliseconds,
                 {reinterpret_cast<const uint8_t*>(picture.memory), size_t{design::kTargetSize} * design::kTargetSize * 4});
  glslang::FinalizeProcess();
}
