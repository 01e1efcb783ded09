#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "effects/vEffectDesc.h"
#include "graphics/vShader.h"

/// The stages at the two ends of a stream. The application and the render target are no stages.
struct StreamLink {
  std::optional<vShader::Stage> producer;
  std::optional<vShader::Stage> consumer;
};

/// A description while it is being read, and which of its records are open.
///
/// The pointers lead into the lists of `desc` and `pendingVaryings`, so an element that would add to a list, or replace
/// it, is refused while a record of that list is open.
struct EffectReadState {
  bool HasOpenStateGroup() const { return rasterizerState || depthStencilState || blendState; }
  bool HasOpenRecord() const {
    return HasOpenStateGroup() || technique || constantBuffer || uniform || samplerState || texture ||
           unorderedBuffer || accelerationStructure || imageDeclaration || (image && !imageHasEnded) ||
           (buffer && !bufferHasEnded);
  }

  vEffectDesc desc;

  vEffectTechnique* technique = nullptr;
  vEffectPass* pass = nullptr;
  vShaderOptionDesc* shaderOption = nullptr;
  // Never cleared: an assignment that lacks a child repeats that of the assignment before.
  std::string assignedTextureName;
  std::string assignedSamplerState;
  vEffectStreamDesc* varying = nullptr;
  vArray<vEffectStreamDesc> pendingVaryings;
  StreamLink link;

  vEffectConstantBufferDecl* constantBuffer = nullptr;
  vEffectUniformDecl* uniform = nullptr;
  vEffectTextureDesc* texture = nullptr;
  vEffectSamplerDeclaration* samplerDeclaration = nullptr;
  vEffectUnorderedBufferDesc* unorderedBuffer = nullptr;
  vEffectNamePair* member = nullptr;
  vEffectAccelerationStructureDesc* accelerationStructure = nullptr;
  // BUFFER and IMAGE leave their record open, for the elements that follow them, until the next one starts.
  vEffectBufferDesc* buffer = nullptr;
  bool bufferHasEnded = false;
  vEffectImageDesc* image = nullptr;
  bool imageHasEnded = false;
  vEffectImageDeclaration* imageDeclaration = nullptr;

  vEffectSamplerDesc* samplerState = nullptr;
  vEffectRasterizerStateDesc* rasterizerState = nullptr;
  vEffectDepthStencilStateDesc* depthStencilState = nullptr;
  vDepthStencilState::Face* stencilFace = nullptr;
  vEffectBlendStateDesc* blendState = nullptr;
  vBlendState::RenderTarget pendingTarget;
  int32_t pendingTargetIndex = -1;
  bool pendingTargetProtected = false;
};
