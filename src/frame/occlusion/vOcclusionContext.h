#pragma once

#include <array>
#include <mutex>

#include "frame/occlusion/Answers.h"
#include "frame/occlusion/Materials.h"
#include "frame/occlusion/Query.h"
#include "frame/occlusion/TestBuffers.h"
#include "scene/vCamera.h"

/// All that the functions of vOcclusionSystem share.
struct vOcclusionContext {
  /// Guards the rest. Recursive, because the semantics of the materials that `Execute` binds ask the context.
  mutable std::recursive_mutex mutex;

  vOcclusionSystem::BoxTable boxes;
  vOcclusionSystem::ChangeStamps stamps;
  ZUN::vBitSet stampedIds;  ///< whose stamp has stepped since the last upload
  vOcclusionSystem::MatrixMirror matrices;
  vOcclusionSystem::Query query;

  vOcclusionSystem::Materials materials;
  vOcclusionSystem::TestBuffers buffers;
  std::array<ZUN::vRefPtr<const vCamera>, vOcclusionSystem::kViewCount> cameras;
  bool debugBoxes = false;

  vOcclusionSystem::Answers answers;
};
