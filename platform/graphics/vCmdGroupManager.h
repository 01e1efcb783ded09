#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/vRenderCommand.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

class vActionRecorder;
class vPacketActionRecorder;
class vStateRecorder;

/// Turns recordings into command groups that can be used again and again. It copies what it needs of a recorder.
/// Any thread may create and delete groups; deleted ones serve until the next commit ends.
class VRENDER_API vCmdGroupManager {
 public:
  /// A creation flag: `NextFrame` deletes the group.
  static constexpr uint32_t kFrameLifetime = 0x80000000;

  /// These fail, and leave the handle 0, when no back-end runs.
  static vStatus CreateStateCommand(const vStateRecorder& recorder, handletd<vRstState>& out, uint32_t flags = 0);
  static vStatus CreateActionCommand(const vActionRecorder& recorder, handletd<vRstAction>& out, uint32_t flags = 0);
  static vStatus CreatePacketActionCommand(const vPacketActionRecorder& recorder, handletd<vRstPacketAction>& out,
                                           uint32_t flags = 0);

  /// The group's 32-bit command count followed by its commands; empty for a handle that names none.
  static std::span<const std::byte> GetCommandGroup(handletd<vRstState> group);
  static std::span<const std::byte> GetCommandGroup(handletd<vRstAction> group);
  static std::span<const std::byte> GetCommandGroup(handletd<vRstPacketAction> group);
  /// The one command of an action group; null when there is none.
  static const vRstDraw* GetAction(handletd<vRstAction> group);
  static const vRstDraw* GetAction(handletd<vRstPacketAction> group);

  static void Delete(handletd<vRstState> group);
  static void Delete(handletd<vRstAction> group);
  static void Delete(handletd<vRstPacketAction> group);
  static void Delete(handlep<vRstDraw> draw);

  /// Draw blocks need no running back-end, and go at once: commands hold copies.
  static vRstDraw* AllocateDrawCommand();
  static void DeallocateDrawCommand(vRstDraw* block);

  static void NextFrame();
};
