#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vShader.h"

namespace gfx {

struct DeviceFeatures;

/// Whether a client's stage may declare a capability: it must be on the engine's list for that stage, and the device
/// must have the feature that it needs, which the engine then enabled. Without a device, only the list counts.
bool IsCapabilityAllowed(spv::Capability capability, vShader::Stage stage, const DeviceFeatures* features);

/// Whether a client's stage may declare a SPIR-V extension: only those that the engine's own GLSL extensions bring.
bool IsExtensionAllowed(std::string_view extension, vShader::Stage stage);

/// The name of a capability, for a refusal; its number when the table does not know it.
std::string DescribeCapability(spv::Capability capability);

}  // namespace gfx
