/*
 * Decides which SPIR-V capabilities and extensions a client's shader stage may declare. Two
 * constant tables hold the policy: each row ties a capability or extension to a mask of stages,
 * and a capability row adds a test of the device's features. The query functions scan these tables
 * and treat what has no row as refused, so the lists are allow-lists. Capability queries share one
 * lookup, which is why a refusal can name a capability by the same row that refused it. Nothing
 * here changes at run time.
 */
#include "graphics/vulkan/spirv/ClientCapabilities.h"

#include <algorithm>

#include "graphics/vulkan/device/Device.h"

namespace gfx {
namespace {

using Stage = vShader::Stage;
using HasFeature = bool (*)(const DeviceFeatures&);

// Every bit is set, so the test against a stage's bit passes for whichever stage is asked about.
constexpr uint32_t kAnyStage = ~0u;
// The ray tracing stages are left out, so a rule with this mask refuses clip distances or
// multiview in a closest-hit stage whatever the device supports.
constexpr uint32_t kRasterStages = vShader::Bit(Stage::Vertex) | vShader::Bit(Stage::Fragment) |
                                   vShader::Bit(Stage::Geometry) | vShader::Bit(Stage::TessControl) |
                                   vShader::Bit(Stage::TessEvaluation);
// Shared by the ray tracing capability and its extension, so that a stage which may declare one
// may declare the other; keep both rules on this mask.
constexpr uint32_t kRayTracingStages = vShader::Bit(Stage::RayGeneration) | vShader::Bit(Stage::AnyHit) |
                                       vShader::Bit(Stage::ClosestHit) | vShader::Bit(Stage::Miss) |
                                       vShader::Bit(Stage::Intersection) | vShader::Bit(Stage::Callable);
// Also the base of the point size mask below, so a change here reaches those rules too.
constexpr uint32_t kTessellationStages = vShader::Bit(Stage::TessControl) | vShader::Bit(Stage::TessEvaluation);
// Both point size rules use this one mask, as they use one device feature, which covers
// tessellation and geometry together.
constexpr uint32_t kPointSizeStages = kTessellationStages | vShader::Bit(Stage::Geometry);
/// A fragment stage needs the capability to read the number and the layer of the primitive that it shades.
constexpr uint32_t kGeometryStages = vShader::Bit(Stage::Geometry) | vShader::Bit(Stage::Fragment);

// For capabilities that ask nothing of the device here: the stage mask alone decides.
constexpr bool Always(const DeviceFeatures&) { return true; }
/// Named so that a refusal says what it is, but never allowed: the engine does not enable it for client code.
constexpr bool Never(const DeviceFeatures&) { return false; }

// One row of the policy. It holds only constants and a plain function pointer, which lets the
// whole table be built at compile time.
struct CapabilityRule {
  // The key of the lookup. The first match wins, so a second row for the same capability would
  // have no effect.
  spv::Capability capability;
  // The text that a refusal shows, written without the enumerator's prefix.
  const char* name;
  // A mask of vShader::Bit; a stage whose bit is missing is refused before the device is
  // considered.
  uint32_t stages;
  // Must not be null, since it is called without a check. It runs only when a device's features
  // are given.
  HasFeature hasFeature;
};

// The lambda captures nothing, so it converts to the plain function pointer that a row stores. The
// argument is a member path such as core.shaderInt64, and the cast turns Vulkan's integer flag
// into a bool.
#define VR_FEATURE(member) [](const DeviceFeatures& features) { return bool(features.member); }

constexpr CapabilityRule kCapabilities[] = {
    {spv::CapabilityMatrix, "Matrix", kAnyStage, Always},
    {spv::CapabilityShader, "Shader", kAnyStage, Always},
    {spv::CapabilityGeometry, "Geometry", kGeometryStages, VR_FEATURE(core.geometryShader)},
    {spv::CapabilityTessellation, "Tessellation", kTessellationStages, VR_FEATURE(core.tessellationShader)},
    {spv::CapabilityGeometryPointSize, "GeometryPointSize", kPointSizeStages,
     VR_FEATURE(core.shaderTessellationAndGeometryPointSize)},
    {spv::CapabilityTessellationPointSize, "TessellationPointSize", kPointSizeStages,
     VR_FEATURE(core.shaderTessellationAndGeometryPointSize)},
    {spv::CapabilityFloat64, "Float64", kAnyStage, VR_FEATURE(core.shaderFloat64)},
    {spv::CapabilityInt64, "Int64", kAnyStage, VR_FEATURE(core.shaderInt64)},
    {spv::CapabilityInt16, "Int16", kAnyStage, VR_FEATURE(core.shaderInt16)},
    {spv::CapabilityFloat16, "Float16", kAnyStage, VR_FEATURE(vulkan12.shaderFloat16)},
    {spv::CapabilityInt8, "Int8", kAnyStage, VR_FEATURE(vulkan12.shaderInt8)},
    {spv::CapabilityStorageBuffer16BitAccess, "StorageBuffer16BitAccess", kAnyStage,
     VR_FEATURE(vulkan11.storageBuffer16BitAccess)},
    {spv::CapabilityUniformAndStorageBuffer16BitAccess, "UniformAndStorageBuffer16BitAccess", kAnyStage,
     VR_FEATURE(vulkan11.uniformAndStorageBuffer16BitAccess)},
    {spv::CapabilityStoragePushConstant16, "StoragePushConstant16", kAnyStage,
     VR_FEATURE(vulkan11.storagePushConstant16)},
    {spv::CapabilityStorageBuffer8BitAccess, "StorageBuffer8BitAccess", kAnyStage,
     VR_FEATURE(vulkan12.storageBuffer8BitAccess)},
    {spv::CapabilityUniformAndStorageBuffer8BitAccess, "UniformAndStorageBuffer8BitAccess", kAnyStage,
     VR_FEATURE(vulkan12.uniformAndStorageBuffer8BitAccess)},
    {spv::CapabilityStoragePushConstant8, "StoragePushConstant8", kAnyStage, VR_FEATURE(vulkan12.storagePushConstant8)},
    {spv::CapabilityImageQuery, "ImageQuery", kAnyStage, Always},
    {spv::CapabilityDerivativeControl, "DerivativeControl", vShader::Bit(Stage::Fragment), Always},
    {spv::CapabilityInterpolationFunction, "InterpolationFunction", vShader::Bit(Stage::Fragment), Always},
    {spv::CapabilitySampleRateShading, "SampleRateShading", vShader::Bit(Stage::Fragment),
     VR_FEATURE(core.sampleRateShading)},
    {spv::CapabilityImageGatherExtended, "ImageGatherExtended", kAnyStage, VR_FEATURE(core.shaderImageGatherExtended)},
    {spv::CapabilitySampledCubeArray, "SampledCubeArray", kAnyStage, VR_FEATURE(core.imageCubeArray)},
    {spv::CapabilityImageCubeArray, "ImageCubeArray", kAnyStage, VR_FEATURE(core.imageCubeArray)},
    {spv::CapabilitySampled1D, "Sampled1D", kAnyStage, Always},
    {spv::CapabilityImage1D, "Image1D", kAnyStage, Always},
    {spv::CapabilitySampledBuffer, "SampledBuffer", kAnyStage, Always},
    {spv::CapabilityImageBuffer, "ImageBuffer", kAnyStage, Always},
    {spv::CapabilityImageMSArray, "ImageMSArray", kAnyStage, VR_FEATURE(core.shaderStorageImageMultisample)},
    {spv::CapabilityStorageImageMultisample, "StorageImageMultisample", kAnyStage,
     VR_FEATURE(core.shaderStorageImageMultisample)},
    {spv::CapabilityStorageImageExtendedFormats, "StorageImageExtendedFormats", kAnyStage,
     VR_FEATURE(core.shaderStorageImageExtendedFormats)},
    {spv::CapabilityStorageImageReadWithoutFormat, "StorageImageReadWithoutFormat", kAnyStage,
     VR_FEATURE(core.shaderStorageImageReadWithoutFormat)},
    {spv::CapabilityMinLod, "MinLod", kAnyStage, VR_FEATURE(core.shaderResourceMinLod)},
    {spv::CapabilitySparseResidency, "SparseResidency", kAnyStage, VR_FEATURE(core.shaderResourceResidency)},
    {spv::CapabilityClipDistance, "ClipDistance", kRasterStages, VR_FEATURE(core.shaderClipDistance)},
    {spv::CapabilityCullDistance, "CullDistance", kRasterStages, VR_FEATURE(core.shaderCullDistance)},
    {spv::CapabilityMultiView, "MultiView", kRasterStages, VR_FEATURE(vulkan11.multiview)},
    {spv::CapabilityDrawParameters, "DrawParameters", kRasterStages, VR_FEATURE(vulkan11.shaderDrawParameters)},
    {spv::CapabilitySampledImageArrayDynamicIndexing, "SampledImageArrayDynamicIndexing", kAnyStage,
     VR_FEATURE(core.shaderSampledImageArrayDynamicIndexing)},
    {spv::CapabilityShaderNonUniform, "ShaderNonUniform", kAnyStage,
     VR_FEATURE(vulkan12.shaderSampledImageArrayNonUniformIndexing)},
    {spv::CapabilityRuntimeDescriptorArray, "RuntimeDescriptorArray", kAnyStage,
     VR_FEATURE(vulkan12.runtimeDescriptorArray)},
    {spv::CapabilitySampledImageArrayNonUniformIndexing, "SampledImageArrayNonUniformIndexing", kAnyStage,
     VR_FEATURE(vulkan12.shaderSampledImageArrayNonUniformIndexing)},
    {spv::CapabilityPhysicalStorageBufferAddresses, "PhysicalStorageBufferAddresses", kAnyStage,
     VR_FEATURE(vulkan12.bufferDeviceAddress)},
    {spv::CapabilityRayTracingKHR, "RayTracingKHR", kRayTracingStages,
     VR_FEATURE(rayTracingPipeline.rayTracingPipeline)},
    // Named for the refusal. 16-bit inputs and outputs end some drivers' compilers; the others need state that the
    // engine does not set up for a client's pipeline.
    {spv::CapabilityStorageInputOutput16, "StorageInputOutput16", kAnyStage, Never},
    {spv::CapabilitySampledRect, "SampledRect", kAnyStage, Never},
    {spv::CapabilityImageRect, "ImageRect", kAnyStage, Never},
    {spv::CapabilityGeometryStreams, "GeometryStreams", kAnyStage, Never},
    {spv::CapabilityTransformFeedback, "TransformFeedback", kAnyStage, Never},
    {spv::CapabilityInputAttachment, "InputAttachment", kAnyStage, Never},
    {spv::CapabilityMultiViewport, "MultiViewport", kAnyStage, Never},
    {spv::CapabilityVariablePointers, "VariablePointers", kAnyStage, Never},
    {spv::CapabilityVariablePointersStorageBuffer, "VariablePointersStorageBuffer", kAnyStage, Never},
    {spv::CapabilityVulkanMemoryModel, "VulkanMemoryModel", kAnyStage, Never},
    {spv::CapabilityAddresses, "Addresses", kAnyStage, Never},
    {spv::CapabilityLinkage, "Linkage", kAnyStage, Never},
    {spv::CapabilityInt64Atomics, "Int64Atomics", kAnyStage, Never},
    {spv::CapabilityStorageImageWriteWithoutFormat, "StorageImageWriteWithoutFormat", kAnyStage, Never},
    {spv::CapabilityStencilExportEXT, "StencilExportEXT", kAnyStage, Never},
    {spv::CapabilityRayQueryKHR, "RayQueryKHR", kAnyStage, Never},
    {spv::CapabilityShaderClockKHR, "ShaderClockKHR", kAnyStage, Never},
};

#undef VR_FEATURE

// Has no feature test: an extension is judged by name and stage alone, while the capabilities that
// a module declares are judged by their own rules.
struct ExtensionRule {
  // Compared whole and with case, so a prefix or another spelling does not match.
  std::string_view name;
  uint32_t stages;
};

/// Those that the engine's GLSL extensions bring into a module.
constexpr ExtensionRule kExtensions[] = {
    {"SPV_KHR_physical_storage_buffer", kAnyStage}, {"SPV_EXT_physical_storage_buffer", kAnyStage},
    {"SPV_EXT_descriptor_indexing", kAnyStage},     {"SPV_KHR_storage_buffer_storage_class", kAnyStage},
    {"SPV_KHR_16bit_storage", kAnyStage},           {"SPV_KHR_8bit_storage", kAnyStage},
    {"SPV_KHR_multiview", kRasterStages},           {"SPV_KHR_shader_draw_parameters", kRasterStages},
    {"SPV_KHR_ray_tracing", kRayTracingStages},
};

// A linear scan. The result points into the constant table, so it stays valid for the whole run;
// null means that the capability has no row.
const CapabilityRule* FindRule(spv::Capability capability) {
  const auto found = std::ranges::find(kCapabilities, capability, &CapabilityRule::capability);
  return found == std::end(kCapabilities) ? nullptr : found;
}

}  // namespace

bool IsCapabilityAllowed(spv::Capability capability, vShader::Stage stage, const DeviceFeatures* features) {
  const CapabilityRule* rule = FindRule(capability);
  // Never is compared by address because the next line skips the feature test when there is no
  // device; without this, StencilExportEXT would pass there. The mask test refuses Geometry in a
  // vertex stage, for example, since its mask holds only geometry and fragment.
  if (!rule || (rule->stages & vShader::Bit(stage)) == 0 || rule->hasFeature == Never) return false;
  // With no device, Float64 passes on the list alone; with one, its shaderFloat64 flag decides.
  return !features || rule->hasFeature(*features);
}

bool IsExtensionAllowed(std::string_view extension, vShader::Stage stage) {
  const auto found = std::ranges::find(kExtensions, extension, &ExtensionRule::name);
  // The end check must come first, as an unknown name leaves nothing to dereference.
  // SPV_KHR_multiview passes in a fragment stage and fails in a miss stage.
  return found != std::end(kExtensions) && (found->stages & vShader::Bit(stage)) != 0;
}

std::string DescribeCapability(spv::Capability capability) {
  const CapabilityRule* rule = FindRule(capability);
  // A capability that is listed but refused still gets its name; one without a row, say number
  // 9999, gives "9999".
  return rule ? rule->name : std::to_string(static_cast<uint32_t>(capability));
}

}  // namespace gfx
