#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"

class vCamera;
class vMaterial;
class vPassThroughContext;
class vRenderMatrix;
struct vxResourceBatch;
struct vLightCullingPass;
struct vOcclusionContext;
struct vPushContext;
struct vRenderingOptions;

/// What is being drawn, as the evaluator of a semantic sees it.
///
/// A context lives on its caller's stack for one batch of evaluations and owns nothing but `pushReference`.
/// Any pointer may be null; an evaluator that lacks an input writes nothing.
struct VRENDER_API vSemanticContext {
  /// Fills `context` from a request's frame state. The caller then sets `camera` and, for a node, `worldMatrix`.
  static void CreateFromPushContext(const vPushContext& push, vSemanticContext& context);

  vRenderingOptions* renderingOptions = nullptr;
  vPassThroughContext* passThroughContext = nullptr;  ///< only in pass-through rendering
  ZUN::vRefPtr<ZUN::vRefPtrObject> pushReference;     ///< the current pass, a `vPassBase`
  const vLightCullingPass* pushData = nullptr;        ///< the lights that reach the current view
  const vMaterial* reserved = nullptr;                ///< the material, while the writers that depend on it run
  const vCamera* camera = nullptr;
  void* pushData2 = nullptr;  ///< the host's `vPushContext::semanticArg3`
  const vCamera* leftCamera = nullptr;
  const vCamera* rightCamera = nullptr;
  vxResourceBatch* resourceBatch = nullptr;
  vOcclusionContext* occlusionContext = nullptr;
  const vArray<vCamera*>* cameras = nullptr;    ///< the request's cameras
  const vArray<vCamera*>* pushTable = nullptr;  ///< one camera for each distinct culling view
  handletd<vRenderMatrix> worldMatrix;
  float deltaTime = 0.0f;
  float viewportWidth = 0.0f;
  float viewportHeight = 0.0f;
  /// Declared size in bytes of the parameter being written. It bounds the values whose length depends on the scene.
  uint32_t destinationSize = UINT32_MAX;
  /// The parts of it that the program reads, as `vSemanticWriter::readParts`; the others need not be written.
  uint64_t destinationReads = ~uint64_t{0};
  bool stereo = false;
  bool multiView = false;  ///< blocks hold two views, and per-view semantics are evaluated once for each eye
};
