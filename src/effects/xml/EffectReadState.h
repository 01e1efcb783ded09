#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
  bool HasOpenStateGroup() const { return currentRasterizerState || currentDepthStencilState || currentBlendState; }
  bool HasOpenRecord() const {
    return HasOpenStateGroup() || currentTechnique || currentConstantBuffer || currentUniform || currentSamplerState ||
           currentTexture || currentUnorderedBuffer || currentAccelerationStructure || currentImageDeclaration ||
           (currentImage && !imageHasEnded) || (currentBuffer && !bufferHasEnded);
  }

  vEffectDesc desc;

  vEffectTechnique* currentTechnique = nullptr;
  vEffectPass* currentPass = nullptr;
  vShaderOptionDesc* currentShaderOption = nullptr;
  // Never cleared: an assignment that lacks a child repeats that of the assignment before.
  std::string assignedTextureName;
  std::string assignedSamplerState;
  vEffectStreamDesc* currentVarying = nullptr;
  vArray<vEffectStreamDesc> pendingVaryings;
  StreamLink link;

  vEffectConstantBufferDecl* currentConstantBuffer = nullptr;
  vEffectUniformDecl* currentUniform = nullptr;
  vEffectTextureDesc* currentTexture = nullptr;
  vEffectSamplerDeclaration* currentSamplerDeclaration = nullptr;
  vEffectUnorderedBufferDesc* currentUnorderedBuffer = nullptr;
  vEffectNamePair* currentMember = nullptr;
  vEffectAccelerationStructureDesc* currentAccelerationStructure = nullptr;
  // BUFFER and IMAGE leave their record open, for the elements that follow them, until the next one starts.
  vEffectBufferDesc* currentBuffer = nullptr;
  bool bufferHasEnded = false;
  vEffectImageDesc* currentImage = nullptr;
  bool imageHasEnded = false;
  vEffectImageDeclaration* currentImageDeclaration = nullptr;

  vEffectSamplerDesc* currentSamplerState = nullptr;
  vEffectRasterizerStateDesc* currentRasterizerState = nullptr;
  vEffectDepthStencilStateDesc* currentDepthStencilState = nullptr;
  vDepthStencilState::Face* currentStencilFace = nullptr;
  vEffectBlendStateDesc* currentBlendState = nullptr;
  vBlendState::RenderTarget pendingTarget;
  int32_t pendingTargetIndex = -1;
  bool pendingTargetProtected = false;

  /// What an element's action found amiss without refusing it; told with the element's line once the action returns.
  std::vector<std::string> warnings;

  /// What technique resolution knows of `desc.techniques`, so that each end of a technique costs what it changes.
  struct Techniques {
    uint32_t indexed = 0;                                  ///< how many of them the maps below have taken in
    std::unordered_map<std::string, uint32_t> firstOfName;  ///< by name, the index of the first
    /// By the name of a part, the references without passes that name it, by index.
    std::unordered_map<std::string, std::vector<uint32_t>> waiting;
    std::vector<std::string> changed;  ///< names that, since the last end but one, gained a technique or its passes
  } techniques;
};
