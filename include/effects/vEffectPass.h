#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "effects/vEffectKeywords.h"
#include "effects/vEffectParameter.h"
#include "effects/vShaderOptionDesc.h"
#include "kernel/vArray.h"
#include "kernel/vString.h"

/// The name and type of a buffer member, or the name and content of a macro.
struct vEffectNamePair {
  ZUN::vString first;
  ZUN::vString second;
  uint32_t line = 0;  ///< Of a client's macro, the line of its file that names it, so that messages can; 0 elsewhere.
};

/// One value that a stage receives from the stage before it or hands to the one after it.
struct vEffectStreamDesc {
  static constexpr uint32_t kNoLocation = ~0u;

  uint32_t location = kNoLocation;
  bool isOutput = false;
  vEffectStreamQualifier invariant = vEffectStreamQualifier::None;
  vEffectStreamQualifier interpolation = vEffectStreamQualifier::None;  ///< Smooth, Flat or NoPerspective.
  vEffectStreamQualifier centroid = vEffectStreamQualifier::None;
  vEffectStreamQualifier passthrough = vEffectStreamQualifier::None;
  vEffectParameter::Type dataType = vEffectParameter::Type::Float;
  ZUN::vString name;
  ZUN::vString option;               ///< The value exists only while this option is defined; empty for always.
  bool geometryPassThrough = false;  ///< The geometry stage's copy of a vertex-to-fragment value.
};

/// Everything that one pass of a technique declares. A plain value: copies are deep.
struct vEffectPass {
  static constexpr uint32_t kStageCount = 12;
  /// Indexed by the shader stage's number, from vertex (0) to callable (11).
  template <class T>
  using PerStage = std::array<T, kStageCount>;

  /// Bit positions in `attributeMask`.
  enum class Attribute : uint32_t { TextureCoordinates1 = 4, TextureCoordinates2 = 5, Tangent = 11, Binormal = 12 };

  bool UsesAttribute(Attribute attribute) const { return (attributeMask >> static_cast<uint32_t>(attribute)) & 1u; }

  ZUN::vString name;
  ZUN::vString blendState;  ///< This and the next two name state groups of the same effect.
  ZUN::vString depthStencilState;
  ZUN::vString rasterizerState;
  vArray<vShaderOptionDesc> defines;
  vArray<vEffectNamePair> macros;
  /// In a client effect's pass, the names of its file's SHADER_OPTIONs other than the switches that the engine offers
  /// clients (entry points, the base effect's options). Like its macros, none may name a word of the engine's code.
  vArray<ZUN::vString> clientOptions;
  PerStage<vArray<vEffectStreamDesc>> streams;
  vArray<ZUN::vString> commonShaders;  ///< Source names shared by all stages.
  PerStage<vArray<ZUN::vString>> stageShaders;
  /// In a client effect's pass, how many names at the front of `commonShaders` and of each list of `stageShaders` are
  /// the engine's base effect's. The names after them are the client's, or those of the model it inherits from, and
  /// their text stands after all of the engine's code of a stage. Absent in the engine's and the host's own effects,
  /// whose sources are all their own.
  struct EngineSourceCounts {
    uint32_t common = 0;
    PerStage<uint32_t> stages{};
  };
  std::optional<EngineSourceCounts> engineSources;
  PerStage<bool> stageUsed{};  ///< Whether the file itself gave the stage a source.
  std::map<std::string, std::string, std::less<>> textureSamplers;  ///< Texture name to sampler-state name.
  uint32_t attributeMask = 0;
  bool logzActivation = false;
  bool isRayTracing = false;
};

struct vEffectTechnique {
  ZUN::vString name;
  vArray<vEffectPass> passes;
};
