#pragma once

#include "graphics/vCommandStream.h"
#include "graphics/vRenderCommand.h"

/// Holds one action for `vCmdGroupManager::CreateActionCommand`. A later action replaces it.
class VRENDER_API vActionRecorder : public vCommandStream {
 public:
  void ClearFramebuffer(const vCommandData_ClearCurrentFBO& data);
  void MemBarrier(const vCommandData_MemoryBarrier& data);
};

/// Holds one action for `vCmdGroupManager::CreatePacketActionCommand`. A later action replaces it.
class VRENDER_API vPacketActionRecorder : public vCommandStream {
 public:
  void SetPushConstants(const vCommandData_PushConstants& data);
};
