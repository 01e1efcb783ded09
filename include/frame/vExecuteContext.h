#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "passes/vAutoFrameBuffer.h"
#include "passes/vPassRuntimeResource.h"
#include "scene/vRuntimeMaterial.h"

class vMaterial;
struct vPushContext;
struct vRenderPassDesc;

/// What a pass prepares for one view of one frame and finds again when it executes.
///
/// The engine owns it. It keeps its resources and runtime materials alive for two more frames, until the GPU is done
/// with them. Frame thread only.
struct vExecuteContext {
  vPushContext* pushContext = nullptr;
  uint32_t layerIndex = 0;              ///< the pass's slot in its layer
  vRenderPassDesc* passDesc = nullptr;  ///< the pass fills it while it prepares
  handletd<vRstState> bindingsState;    ///< binds the pass's "ResourcesBinding"; the back-end frees it after the frame
  ZUN::vHash<const vMaterial*, uint32_t> passTable;  ///< where a material lies in `runtimeMaterials`
  vResolvedResources resources;                      ///< by name id
  vArray<vRuntimeMaterial> runtimeMaterials;
  vArray<vAutoFrameBufferEntry> autoFramebuffers;
};
