/*
 * Fills a multisampled texture by drawing one triangle over it, whose fragment shader fetches the
 * texel under each pixel, so that the samples of a pixel get one value. `CopyZone` first scales
 * and converts the source into a single-sampled twin as large as the target, and the draw then
 * moves the zone across one to one. The two call each other: `CopyZone` comes here for a
 * multisampled destination, and the twin has one sample, which ends the recursion. Programs are
 * kept from call to call.
 */
#include "graphics/vulkan/commands/SampleSpreader.h"

#include <algorithm>
#include <string>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/Transfers.h"
#include "graphics/vulkan/programs/ProgramBinder.h"

namespace gfx {
namespace {

// Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3). That triangle contains the whole clip
// square, so no vertex buffer is needed and no diagonal seam crosses the picture.
constexpr std::string_view kCoverTarget =
    "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3 : -1, gl_VertexID == 2 ? 3 : -1, 0, 1); }";

// The views point to string literals, which live as long as the program, so they can serve as keys
// in `m_programs`.
std::string_view GetFragmentSource(const TextureFormat& format) {
  if (!format.IsColor()) {
    return "layout(binding = 0) uniform sampler2D picture;"
           "void main() { gl_FragDepth = texelFetch(picture, ivec2(gl_FragCoord.xy), 0).r; }";
  }
  // The sampler and the output must have the numeric kind of the format, because Vulkan does not
  // convert between integer and other values here.
  switch (format.kind) {
    case NumericKind::Int:
      return "layout(binding = 0) uniform isampler2D picture; layout(location = 0) out ivec4 color;"
             "void main() { color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }";
    case NumericKind::UInt:
      return "layout(binding = 0) uniform usampler2D picture; layout(location = 0) out uvec4 color;"
             "void main() { color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }";
    default:
      return "layout(binding = 0) uniform sampler2D picture; layout(location = 0) out vec4 color;"
             "void main() { color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }";
  }
}

/// A set that shows the texture for the rest of the frame.
handletd<vDescriptorSet> Show(Backend& backend, std::shared_ptr<Texture> texture) {
  // The set is returned for binding although both handles are deleted below, so this relies on
  // deletes that do not take effect before the frame's commands are done.
  const handletd<vTexture> handle = backend.textures.Add(std::move(texture));
  const uint64_t value = handle.value;
  const uint32_t code = vDescriptorSet::Code(vDescriptorSet::Kind::Texture, 0);
  handletd<vDescriptorSet> set;
  vGraphicsCore::CreateDescriptorSet(
      nullptr, {.bindPoint = vDescriptorSet::EBindPoint::MaterialResources, .values = {&value, 1}, .codes = {&code, 1}},
      &set);
  vGraphicsCore::DeleteDescriptorSet(nullptr, set);
  backend.textures.Delete(handle);
  return set;
}

// With the depth test at `Always`, what the target holds cannot reject a fragment, and without
// culling the winding of the triangle does not matter.
const RenderStates& GetOverwritingStates(Backend& backend) {
  RenderStates states = {vBlendState::Desc::Default(), vDepthStencilState::Desc::Default(),
                         vRasterizerState::Desc::Default()};
  states.depthStencil.depthFunc = vCompareFunc::Always;
  states.rasterizer.cullMode = vRasterizerState::CullMode::None;
  return backend.renderStates.Intern(states);
}

}  // namespace

// Formats with the same fragment source share a program, so there are at most four. A handle that
// is still null after a failed creation is tried again on the next call.
handletd<vShaderPipeline> SampleSpreader::GetProgram(const TextureFormat& format) {
  const std::string_view fragment = GetFragmentSource(format);
  handletd<vShaderPipeline>& program = m_programs[fragment];
  if (program) return program;

  vShaderPipeline::Desc desc = {.name = "SampleSpreader"};
  for (const auto& [stage, source] :
       {std::pair(vShader::Stage::Vertex, kCoverTarget), std::pair(vShader::Stage::Fragment, fragment)}) {
    vGraphicsCore::CreateShader(nullptr, {.stage = stage, .source = std::string(source)}, false,
                                &desc.shaders[vShader::Index(stage)]);
  }
  vGraphicsCore::CreateShaderPipeline(nullptr, desc, false, &program);
  for (const handletd<vShader> shader : desc.shaders) vGraphicsCore::DeleteShader(nullptr, shader);
  return program;
}

// False when the destination cannot be attached, the twin cannot be made or filled, or the program
// cannot be bound. The transfer into the twin has to be recorded before `Render`, since Vulkan
// allows no copies while rendering is open.
bool SampleSpreader::Spread(CommandContext& context, const Zone& source, const Zone& destination, bool raw) {
  Backend& backend = context.GetBackend();
  RenderTarget target;
  if (!target.Attach(destination.surface)) return false;

  // A single-sampled twin of the destination takes the scaling and the conversion.
  const TextureFormat& format = destination.surface.texture->GetFormat();
  // It has the size of the target and not of the zone, so a zone at x 64 to 128 lies at the same
  // texels in both and the shader needs no offset.
  const auto twin = Texture::Create(backend, {.width = target.extent.width,
                                              .height = target.extent.height,
                                              .format = format.type,
                                              .usage = vTexture::RenderTarget});
  if (!twin) return false;
  vxRenderState state = {.shaderPipeline = GetProgram(format)};
  state.descriptorSets[static_cast<size_t>(vDescriptorSet::EBindPoint::MaterialResources)] = Show(backend, twin);
  // Mirroring happens in this copy too, since it gets the destination's corners in their given
  // order.
  if (!CopyZone(context, source, {{twin.get()}, destination.x, destination.y}, raw)) return false;

  const vk::CommandBuffer commands = context.Render(target);
  const VertexInput& noInput = *backend.vertexInputs.insert({.topology = vGeometryTopology::Triangles}).first;
  ProgramBinder binder(backend, commands);
  const bool bound =
      binder.BindGraphics(state, GetOverwritingStates(backend), noInput, target) && binder.SetConstants({}, 0);
  if (bound) {
    // A mirrored zone has its corners reversed: x of {128, 64} gives left 64 and a width of 64.
    const auto [left, right] = std::minmax(destination.x[0], destination.x[1]);
    const auto [top, bottom] = std::minmax(destination.y[0], destination.y[1]);
    commands.setViewport(0, vk::Viewport(0, 0, target.extent.width, target.extent.height, 0, 1));
    // The triangle covers everything, so the scissor alone keeps the samples outside the zone. The
    // twin holds nothing of use there.
    commands.setScissor(0, vk::Rect2D({left, top}, vk::Extent2D(right - left, bottom - top)));
    commands.draw(3, 1, 0, 0);
  }
  // `Render` has opened the rendering by now, so it is closed even when binding failed.
  context.EndRendering();
  return bound;
}

}  // namespace gfx
