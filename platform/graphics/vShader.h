#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "graphics/vShaderConcatenation.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vString.h"

/// One compiled stage of a GPU program. See vGraphicsCore::CreateShader.
struct VRENDER_API vShader {
  /// A stage mask has bit i set for the stage of value i.
  enum class Stage : uint32_t {
    Vertex,
    Fragment,
    Geometry,
    TessControl,
    TessEvaluation,
    Compute,
    RayGeneration,
    AnyHit,
    ClosestHit,
    Miss,
    Intersection,
    Callable,
  };
  static constexpr uint32_t kStageCount = 12;
  /// The most elements of an array of textures, images, buffers or acceleration structures that an effect may
  /// declare: as many as the engine's own arrays without a size hold in a raster program. Each is a descriptor that the
  /// compiler lays out and every draw resolves, so that an array of a billion takes all of the host's memory.
  static constexpr uint32_t kMaxBoundArrayElements = 256;

  /// By stage: the macro that tells a source which stage it is compiled for.
  static constexpr const char* ShaderNames[kStageCount] = {
      "VERTEX_SHADER",          "FRAGMENT_SHADER", "GEOMETRY_SHADER",     "TESS_CONTROL_SHADER",
      "TESS_EVALUATION_SHADER", "COMPUTE_SHADER",  "RAYGEN_SHADER",       "ANY_HIT_SHADER",
      "CLOSEST_HIT_SHADER",     "MISS_SHADER",     "INTERSECTION_SHADER", "CALLABLE_SHADER"};

  static constexpr uint32_t Index(Stage stage) { return static_cast<uint32_t>(stage); }
  static constexpr uint32_t Bit(Stage stage) { return 1u << Index(stage); }
  static constexpr bool IsRayTracing(Stage stage) { return stage >= Stage::RayGeneration; }

  /// The stages that a client effect may supply, as a mask. The engine traces the rays and runs the computations, and
  /// a client's own ray generation, miss, callable or compute stage would reach what the engine's reach. Client files
  /// that name another are refused when read, and code of another when compiled.
  static constexpr uint32_t ClientStageMask() {
    return Bit(Stage::Vertex) | Bit(Stage::Fragment) | Bit(Stage::Geometry) | Bit(Stage::TessControl) |
           Bit(Stage::TessEvaluation) | Bit(Stage::AnyHit) | Bit(Stage::ClosestHit) | Bit(Stage::Intersection);
  }
  /// Why a client stage of another kind is refused: "COMPUTE_SHADER is refused: it " and this.
  static constexpr const char* kNoClientStage = "is a stage that client code may not supply";

  struct Macro {
    ZUN::vString name;
    ZUN::vString value;
  };

  struct Desc {
    Stage stage = Stage::Vertex;
    ZUN::vString name;  ///< Appears in messages only.
    /// GLSL without a `#version` line: the back-end puts the version, its extensions and the macros in front.
    std::string source;
    /// The output of vSLToSPIRVManager::Translate. When there is any, `source` is not read.
    vArray<uint32_t> spirv;
    /// Of several macros of one name, the first counts.
    vArray<Macro> macros;
    /// Optional: where `source` came from, so that errors name a section and a line in it.
    ZUN::vSmartPtr<vShaderConcatenation> concatenation;
  };
};

/// The shaders that a ray runs when it meets one kind of surface. Any of them may be absent.
struct vHitGroupShaders {
  handletd<vShader> anyHit;
  handletd<vShader> intersection;
  handletd<vShader> closestHit;

  auto operator<=>(const vHitGroupShaders&) const = default;
};
