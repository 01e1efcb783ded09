#pragma once

#include <array>
#include <cstdint>

#include "graphics/vHandles.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

class vMaterial;
class vRenderMatrix;

/// One draw, as a renderable hands it to a display list.
struct vPacket {
  const vMaterial* material = nullptr;  ///< a packet without one draws nothing
  handletd<vRenderMatrix> matrix;
  handletd<vStatesOverride> stateOverride;
  handletd<vRstAction> rasterizerAction;  ///< runs ahead of the draw
  handletd<vRstMesh> mesh;
  handlep<vRstDraw> draw;
  handletd<vRstState> stateCommand;  ///< wins over the states of the material and the pass
  handletd<vRstPacketAction> packetAction;
};

/// A packet as a display list keeps it, its material and matrix resolved.
struct vGraphicPacket {
  handlep<vRstDraw> draw;
  handletd<vConstantsBlockSet> matrixDescriptor;
  uint32_t materialId = 0;  ///< slot in the list's material table
  handletd<vRstPacketAction> packetAction;
  handletd<vRstState> stateCommand;
  handletd<vStatesOverride> stateOverride;
  handletd<vRstMesh> mesh;
  handletd<vRstAction> rasterizerAction;
};

/// Gives the packet's draw its 16 bytes of push constants, for this frame only.
VRENDER_API void PushConstants(vPacket& packet, const std::array<float, 4>& values);
/// The same with the bits of `value` in the first four bytes and zeros behind them.
VRENDER_API void PushConstants(vPacket& packet, uint32_t value);
