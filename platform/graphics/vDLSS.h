#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/vHandles.h"
#include "kernel/vExport.h"
#include "kernel/vUInt128.h"

/// An upscaler, made for one pair of sizes.
struct vDLSS {
  struct Desc {
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    uint32_t performanceMode = 0;  ///< the driver's to interpret
    bool extraSharpen = false;
    bool isHDR = false;

    bool operator==(const Desc&) const = default;
  };
};

/// One frame's work for an upscaler.
struct vCommandData_EvalDLSS {
  handletd<vTexture> color;
  handletd<vTexture> depth;
  handletd<vTexture> motionVectors;
  handletd<vTexture> previousOutput;
  handletd<vTexture> output;
  handletd<vTexture> exposure;  ///< only for HDR, and optional
  handletd<vDLSS> upscaler;
  std::array<float, 2> parameters{};  ///< these and `flag` are the host's, for the driver
  float extraSharpen = 0;
  uint8_t flag = 0;
};

/// What stands behind the three calls below. Until a host connects its own, that is a vSimulatedUpscaler.
class VRENDER_API vUpscalerDriver {
 public:
  /// Null goes back to the built-in one. Call it while no upscaler exists.
  static void Connect(std::shared_ptr<vUpscalerDriver> driver);

  virtual ~vUpscalerDriver() = default;

  virtual handletd<vDLSS> Create(const vDLSS::Desc& desc) = 0;
  /// Records, under `key`, whatever fills the output. An unknown upscaler is ignored.
  virtual void Evaluate(vxRenderBatch& batch, const ZUN::vUInt128& key, const vCommandData_EvalDLSS& command) = 0;
  virtual void Delete(handletd<vDLSS> upscaler) = 0;
};

// One thread at a time; the pass system calls them under its lock. The resource batch may be null.
namespace vGraphicsCore {

VRENDER_API void CreateDLSS(vxResourceBatch* batch, const vDLSS::Desc& desc, handletd<vDLSS>* out);
VRENDER_API void EvalDLSS(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_EvalDLSS& command);
VRENDER_API void DeleteDLSS(vxResourceBatch* batch, handletd<vDLSS> upscaler);

}  // namespace vGraphicsCore
