#pragma once

#include <memory>

#include "graphics/vulkan/device/HandlePool.h"
#include "graphics/vulkan/programs/ConstantsPool.h"
#include "graphics/vulkan/programs/Placeholders.h"
#include "graphics/vulkan/programs/Program.h"
#include "graphics/vulkan/programs/ResourceSet.h"
#include "graphics/vulkan/raytracing/AccelerationStructures.h"
#include "graphics/vulkan/raytracing/BindingTable.h"

namespace gfx {

class Backend;

/// The part of a running back-end that holds programs and what only they read.
struct ProgramStore {
  ProgramStore(Backend& backend, HandlePoolBase::Registry& pools)
      : constants(backend),
        placeholders(backend),
        rayTracing(backend, pools),
        shaders(pools),
        programs(pools),
        resourceSets(pools),
        bindingTables(pools) {}

  /// For when a handle comes to name another Vulkan object in the middle of a commit.
  void InvalidateDescriptors() { ++descriptorEpoch; }

  uint32_t descriptorEpoch = 0;
  ConstantsPool constants;
  Placeholders placeholders;
  AccelerationStructures rayTracing;
  HandlePool<vShader, CompiledShader> shaders;
  HandlePool<vShaderPipeline, std::unique_ptr<Program>> programs;
  HandlePool<vDescriptorSet, ResourceSet> resourceSets;
  HandlePool<vSBT, BindingTable> bindingTables;
};

}  // namespace gfx
