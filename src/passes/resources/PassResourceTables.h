#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "host/ZEKMutex.h"
#include "kernel/vHash.h"
#include "kernel/vImmortal.h"
#include "passes/resources/vHandlePool.h"
#include "passes/resources/vRenderBufferRecord.h"
#include "passes/vPassResourceManager.h"

/// The state of vPassResourceManager. It is never destroyed, as runtimes in static storage may go after it would.
struct PassResourceTables {
  struct DeclaredDesc {
    uint32_t count = 0;
    vPassSystemResourceDesc desc;
    std::string source;  ///< the file that declared `desc`, for messages; empty when unknown
  };

  /// One of the resources of a name, told from the others by `Key`.
  template <class Key>
  struct Temporary {
    uint32_t lastUse = 0;
    Key key;
    ZUN::vRefPtr<vPassRuntimeResource> resource;
  };
  template <class Key>
  using Temporaries = ZUN::vHash<uint32_t, std::vector<Temporary<Key>>>;

  struct SharedFramebuffer {
    uint32_t lastUse = 0;
    vFrameBuffer::Desc desc;
  };

  static PassResourceTables& Get() {
    static ZUN::vImmortal<PassResourceTables> s_tables;
    return *s_tables;
  }

  bool IsIdle(uint32_t lastUse) const { return frame - lastUse > vPassResourceManager::kMaxIdleFrames; }

  ZEKMutex mutex;
  uint32_t frame = 1;
  vHandlePool<vRenderBuffer, vRenderBufferRecord> renderBuffers;

  // By name id.
  ZUN::vHash<uint32_t, DeclaredDesc> resourceDescs;
  /// Resources told as undeclared or unusable when the last runtime was made or updated, with their files; looking
  /// them up, making them or sizing them is not told again, and no frame buffer is made with them.
  std::unordered_set<uint32_t> toldUnusable;
  vResolvedResources globalResources;
  Temporaries<ZUN::vTVec2<int>> sharedTemporaries;
  Temporaries<handletd<vRenderBuffer>> renderBufferTemporaries;

  // Every shared frame buffer is in both.
  ZUN::vHash<vFrameBuffer::Desc, handletd<vFrameBuffer>> sharedFramebufferIndex;
  ZUN::vHash<handletd<vFrameBuffer>, SharedFramebuffer> sharedFramebuffers;
};
