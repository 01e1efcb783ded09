#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>

#include "core/vTextureResource.h"
#include "effects/vEffectParameter.h"
#include "kernel/vBlob.h"
#include "kernel/vHash.h"
#include "scene/vRenderingOptions.h"

/// A frustum for the shadow debug view to draw.
struct vDebugFrustum {
  static constexpr uint32_t kNoColor = 0xFFFFFFFF;

  ZUN::vTMatrix44<double> view{};
  ZUN::vTMatrix44<double> projection{};
  uint32_t colorIndex = kNoColor;
};

/// The per-frame settings of a render request.
///
/// The host owns it and keeps it alive until `vRenderManager::ExecuteRequests` returns. The engine writes only the
/// shadow members, `curveClippingRecords` and, by removing its scale, `trackingToWorld`.
struct vRequestOptions : vRenderingOptions {
  /// Where the value of a data source lies: a byte offset in `parameterData`, or an index in `parameterTextures`.
  struct Parameter {
    vEffectParameter::Type type{};
    uint32_t offset = 0;
  };

  // Material parameters that passes look up by data-source id.
  ZUN::vHash<uint32_t, Parameter> parameters;
  vBlob parameterData;
  vArray<ZUN::vSmartPtr<vTextureResource>> parameterTextures;

  vArray<ZUN::vTVec4<float>> curveClippingRecords;  ///< the GPU form of the input, kept from frame to frame
  vArray<ZUN::vTVec4<float>> curveClippingInput;
  std::map<uint32_t, Matrix> curveClippingMatrices;

  /// Bit n leaves out the passes whose "SkipFlag" is n + 1.
  std::bitset<64> skipMask;

  float occlusionBoxScale = 1.0f;

  // The shadow debug view.
  bool debugFrustaEnabled = false;
  bool debugShowMainCamera = false;
  const vDebugFrustum* debugFrusta = nullptr;
  uint32_t debugFrustumCount = 0;
  Matrix debugMainView{};
  Matrix debugMainProjection{};

  Matrix trackingToWorld = Matrix::kIdentity;  ///< from the headset's tracking space

  std::array<double, 2> upscalerParams{};
  uint8_t upscalerFlag = 0;

  void* pickingView = nullptr;  ///< names the view to the GPU picking manager; never dereferenced

  uint32_t frameId = 0;  ///< reported to the back-end and the profiler
  std::string name;      ///< labels the frame in the profiler
};
