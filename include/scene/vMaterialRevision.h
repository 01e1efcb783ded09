#pragma once

#include <cstdint>

/// Counts the changes of a material, by what its users must rebuild. The counters wrap; only equality has a meaning.
struct vMaterialRevision {
  bool operator==(const vMaterialRevision&) const = default;

  uint16_t shader = 0;     ///< Options, technique or the list of inputs: another permutation may be needed.
  uint16_t constants = 0;  ///< A value parameter was written.
  uint32_t resources = 0;  ///< A texture, image, sampler, buffer or pass input was bound.
};
