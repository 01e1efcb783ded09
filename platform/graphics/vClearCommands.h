#pragma once

#include <array>
#include <cstdint>

#include "graphics/vStereoType.h"
#include "kernel/vExport.h"

/// What a clear touches. Bits of a mask.
namespace vClearMask {
enum Type : uint32_t {
  None = 0,
  Color = 1 << 0,
  Depth = 1 << 1,
  Stencil = 1 << 2,
  DepthStencil = Depth | Stencil,
  BackBuffer = 1 << 3,  ///< The target is a frame buffer, not a texture.
  AllSlices = 1 << 4,
  Multiview = 1 << 5,  ///< `multiviewSliceCount` slices from `slice` on.
  LeftEye = 1 << 6,    ///< Set by packing, from the stereo type.
  RightEye = 1 << 7,
};
}  // namespace vClearMask

/// Clears the frame buffer of the command's state, within the state's scissor.
struct vCommandData_ClearCurrentFBO {
  static constexpr uint16_t kNoMultiview = 0xFFFF;

  vStereoType::Type stereoType = vStereoType::Mono;
  std::array<float, 4> color{};  ///< Linear.
  float depth = 0;
  uint32_t stencil = 0;
  uint16_t slice = 0;
  uint16_t multiviewSliceCount = 0;
  uint32_t mask = vClearMask::None;

  bool operator==(const vCommandData_ClearCurrentFBO&) const = default;
};

/// Clears level 0 of a texture, or a frame buffer, within the state's scissor.
struct vCommandData_Clear : vCommandData_ClearCurrentFBO {
  uint32_t target = 0;  ///< The value of a texture handle; with `vClearMask::BackBuffer`, of a frame-buffer handle.
};
static_assert(sizeof(vCommandData_Clear) == 40);

/// A clear as commands carry it.
struct VRENDER_API vPackedClear {
  /// Clamps the colour to 0..1 and truncates it to 8 bits, whatever the target's format.
  static vPackedClear Pack(const vCommandData_ClearCurrentFBO& clear);
  static vPackedClear Pack(const vCommandData_Clear& clear);

  std::array<uint8_t, 4> color{};
  float depth = 0;
  uint8_t stencil = 0;
  uint8_t mask = 0;
  uint16_t slices = 0;  ///< The slice; with `vClearMask::Multiview`, the first slice, then the count, a byte each.
  uint32_t target = 0;
};
static_assert(sizeof(vPackedClear) == 16);
