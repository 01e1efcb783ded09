/*
 * Records push constants into a packet's action command, made with the frame's lifetime; the
 * integer overload carries its bits unchanged in the first of the four floats.
 */
#include "frame/vPacket.h"

#include <bit>

#include "graphics/vActionRecorder.h"
#include "graphics/vCmdGroupManager.h"

void PushConstants(vPacket& packet, const std::array<float, 4>& values) {
  // Kept for its storage: this runs for single draws.
  thread_local vPacketActionRecorder recorder;
  recorder.Empty();
  recorder.SetPushConstants({values});
  vCmdGroupManager::CreatePacketActionCommand(recorder, packet.packetAction, vCmdGroupManager::kFrameLifetime);
}

void PushConstants(vPacket& packet, uint32_t value) { PushConstants(packet, {std::bit_cast<float>(value), 0, 0, 0}); }
