#pragma once

#include <array>

#include "graphics/vShader.h"
#include "graphics/vShaderPipeline.h"
#include "shaders/vResourcesGenerationDescription.h"

/// One built permutation. It owns its back-end objects, and deletes them when it goes.
struct vShaderProgram {
  vShaderProgram() = default;
  ~vShaderProgram();
  vShaderProgram(const vShaderProgram&) = delete;
  vShaderProgram& operator=(const vShaderProgram&) = delete;

  handletd<vShader>& Shader(vShader::Stage stage) { return shaders[vShader::Index(stage)]; }
  handletd<vShader> Shader(vShader::Stage stage) const { return shaders[vShader::Index(stage)]; }

  handletd<vShaderPipeline> pipeline;
  std::array<handletd<vShader>, vShader::kStageCount> shaders{};  ///< The hit stages are in `hitGroups` instead.
  vArray<vHitGroupShaders> hitGroups;                             ///< The pass's own; a build always gives one.
  vResourcesGenerationDescription declarations;
};
