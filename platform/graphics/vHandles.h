#pragma once

#include "kernel/vHandle.h"

// The kinds of object that the back-end names by `handletd` or `handlep`. Each is also the scope of its description,
// in the header of the same name.

struct vBLAS;
struct vBlendState;
struct vBuffer;
struct vConstantsBlock;
struct vConstantsBlockSet;
struct vDepthStencilState;
struct vDescriptorSet;
struct vDevice;
struct vFrameBuffer;
struct vImage;
struct vInteropTexture;
struct vLayout;
struct vRasterizerState;
struct vRstAction;
struct vRstDraw;
struct vRstMesh;
struct vRstPacketAction;
struct vRstState;
struct vSBT;
struct vSampler;
struct vShader;
struct vShaderPipeline;
struct vStatesOverride;
struct vTLAS;
struct vTexture;

struct vxRenderBatch;
struct vxResourceBatch;
struct vxBatchRenderCommand;

/// Device indices are below this. A device handle holds its index plus one in its low 24 bits.
inline constexpr uint32_t kMaxDevices = 8;
inline constexpr uint32_t kAllGPUs = 0xFFFFFFFF;
