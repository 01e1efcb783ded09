#pragma once

#include <cstdint>
#include <memory>

#include "kernel/vExport.h"

class vMaterialTable;
struct vRenderPassDesc;

/// The material tables of one pass-system runtime, for each device slot and each kind of render pass. Passes that
/// differ only in where they draw (frame buffer, viewport, scissor), in sort order or in state group share a table.
/// Frame thread only.
class VRENDER_API vMaterialTableCache {
 public:
  static constexpr uint32_t kSlotCount = 8;
  /// A table is deleted once it has not been asked for in more frames than this.
  static constexpr uint32_t kMaxIdleFrames = 50;

  vMaterialTableCache();
  ~vMaterialTableCache();

  /// Creates the table on first use. Null for a slot out of range.
  vMaterialTable* GetTable(uint32_t slot, const vRenderPassDesc& pass);
  /// Ages the tables of a slot, once for each frame id.
  void DeleteUnused(uint32_t frameId, uint32_t slot);
  void Clear();

 private:
  struct Cache;

  std::unique_ptr<Cache[]> m_caches;  // one for each slot
};
