#pragma once

#include <array>
#include <span>

#include "frame/occlusion/Answers.h"
#include "frame/occlusion/GrowingBuffer.h"
#include "scene/vPrimitive.h"

namespace vOcclusionSystem {

/// What the two draws of a query read and write. The first has a point for each entry, and sets that entry's word when
/// its box shows. The second takes those words as its vertices, 32 to a point, and packs them into bits.
class TestBuffers {
 public:
  struct View {
    GrowingBuffer visibility;
    GrowingBuffer packedBits;
    vPrimitive packPrimitive;
  };

  /// Sizes and clears everything for these entries. False when memory is exhausted.
  bool Upload(vxResourceBatch* batch, std::span<const QueryEntry> entries);

  /// The words of packed bits.
  uint32_t GetWordCount() const { return m_wordCount; }
  const vPrimitive& GetBoxPrimitive() const { return m_boxPrimitive; }
  const View& GetView(uint32_t index) const { return m_views[index]; }

 private:
  bool _PrepareOutputs(vxResourceBatch* batch, View& view, uint32_t entryCount) const;
  bool _PrepareBoxPrimitive(std::span<const QueryEntry> entries);

  uint32_t m_wordCount = 0;
  vPrimitive m_boxPrimitive;
  std::array<View, kViewCount> m_views;
};

}  // namespace vOcclusionSystem
