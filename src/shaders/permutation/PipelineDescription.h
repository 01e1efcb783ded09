#pragma once

#include <vector>

#include "effects/vEffectDesc.h"
#include "graphics/vShaderPipeline.h"
#include "kernel/vStatus.h"
#include "shaders/permutation/ShaderConditions.h"
#include "shaders/vResourcesGenerationDescription.h"

struct GlobalParametersTable2;

// The parts of the back-end's pipeline description that come from an effect.

/// The pass's fragment outputs with their render targets. One with a location counts only while its option, if any, is
/// exactly "1"; the others take the lowest free locations whatever their option, and are dropped when none is left.
std::vector<vShaderPipeline::FragmentOutput> PlaceFragmentOutputs(const vEffectPass& pass,
                                                                  const vShaderDefines& defines);

void FillPipelineBindings(vShaderPipeline::Desc::PipelineLayout& layout, const vEffectDesc& effect,
                          const vEffectPass& pass, const vResourcesGenerationDescription& declarations,
                          const GlobalParametersTable2& passSlots);

/// Lists where the members of emulated constant buffers lie. Fails when a buffer cannot be loaded.
vStatus ReflectConstantBuffers(vShaderPipeline::Desc& desc, const vEffectDesc& effect);

/// Fills the sampler table. Fails, with a message, when the pass pairs a texture or sampler that the effect lacks.
vStatus CheckBindings(vShaderPipeline::Desc& desc, const vEffectPass& pass, const vEffectDesc& effect);
