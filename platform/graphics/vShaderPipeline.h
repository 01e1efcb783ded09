#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/vDescriptorSet.h"
#include "graphics/vShader.h"
#include "kernel/vArray.h"
#include "kernel/vHandle.h"

enum class EPipelineType : uint8_t { Graphics, Compute, RayTracing };

/// Shaders linked into a program. Render states, vertex layout and target formats are no part of it: they join at the
/// draw. See vGraphicsCore::CreateShaderPipeline.
struct vShaderPipeline {
  static constexpr uint16_t kNoBinding = 0xFFFF;
  static constexpr uint32_t kMaxSamplers = 64;

  /// What the engine calls one of the shaders' resources.
  struct Binding {
    uint32_t stageMask = 0;
    handletd<vSampler> sampler;  ///< For a texture that is bound without one.
    uint16_t binding = kNoBinding;
    vDescriptorSet::Kind kind = vDescriptorSet::Kind::Texture;
    uint16_t location = kNoBinding;
    uint8_t samplerType = 0;
    /// `location` is a pass slot: what the pass binds there wins over what the material binds.
    bool isPassSlot = false;
    /// A constant buffer whose contents change only from one view to the next, so that the draws of a view share it.
    bool isPerView = false;
  };
  using BindingTable = std::unordered_map<std::string, Binding>;

  struct PushConstant {
    std::string name;
    uint16_t binding = kNoBinding;
    vDescriptorSet::Kind kind = vDescriptorSet::Kind::PushConstant;
    uint16_t location = kNoBinding;
  };

  /// Where a member of an emulated constant buffer lies.
  struct ConstantLayout {
    uint32_t format = 0;  ///< A vAttribFormat value.
    uint32_t offset = 0;
    uint16_t componentCount = 0;
    uint16_t arraySize = 0;
  };

  struct FragmentOutput {
    std::string name;  ///< The shader may declare it with the suffix "_g".
    uint32_t location = 0;
  };

  struct Desc {
    /// A resource that no table names keeps the binding number of its declaration in the shader.
    struct PipelineLayout {
      std::array<BindingTable, vDescriptorSet::kBindPointCount> tables;
      std::vector<PushConstant> pushConstants;

      BindingTable& Table(vDescriptorSet::EBindPoint point) { return tables[static_cast<size_t>(point)]; }
      const BindingTable& Table(vDescriptorSet::EBindPoint point) const { return tables[static_cast<size_t>(point)]; }
    };

    /// By stage. Ray generation wins over the raster stages, and those over compute.
    std::array<handletd<vShader>, vShader::kStageCount> shaders{};
    /// Of a raster program: the error effect's raster shaders, which draw in its place where a draw's pipeline cannot
    /// be made of `shaders`. They are linked with this description, so that they read the blocks of the same names.
    std::array<handletd<vShader>, vShader::kStageCount> fallbackShaders{};
    /// Shader groups 2 and up of a ray-tracing program; 0 is ray generation and 1 is miss.
    vArray<vHitGroupShaders> hitGroups;
    /// Of a ray-tracing program: the error effect's hit group, which traces in place of a client's group that the
    /// pipeline cannot be made with.
    vHitGroupShaders fallbackHitGroup;
    uint32_t passParameters = 0;  ///< The value of the engine's handle.
    bool introspection = true;
    PipelineLayout layout;
    /// By block name, then by member name. Filled only under vRasterizerManager::s_UBOEmulation.
    std::map<std::string, std::map<std::string, ConstantLayout>> constantBufferLayouts;
    std::vector<FragmentOutput> fragmentOutputs;
    /// The sampler index of each texture, by the texture's name.
    std::map<std::string, uint32_t> samplers;
    std::array<std::string, kMaxSamplers> samplerNames;
    uint32_t samplerCount = 0;
    std::string name;
    bool isRayTracing = false;
    /// How deep traceRayEXT calls may nest. It is raised to 8 when a hit or miss shader traces, and held to the
    /// device's limit.
    uint32_t maxRecursionDepth = 1;
  };
};
