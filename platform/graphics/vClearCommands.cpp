/*
 * Squeezes a clear into the 16 bytes that commands carry.
 */
#include "graphics/vClearCommands.h"

#include <algorithm>

namespace {

uint8_t PackComponent(float value) {
  constexpr float kMax = 255;
  // The test also sends NaN to 0, which the cast could not take. Truncation makes 0.5 become 127,
  // from 127.5.
  return value > 0 ? static_cast<uint8_t>(std::min(value, 1.0f) * kMax) : 0;
}

uint32_t GetEyeBit(vStereoType::Type stereoType) {
  switch (stereoType) {
    case vStereoType::Left: return vClearMask::LeftEye;
    case vStereoType::Right: return vClearMask::RightEye;
    default: return vClearMask::None;
  }
}

}  // namespace

vPackedClear vPackedClear::Pack(const vCommandData_ClearCurrentFBO& clear) {
  vPackedClear packed;
  std::ranges::transform(clear.color, packed.color.begin(), PackComponent);
  packed.depth = clear.depth;
  packed.stencil = static_cast<uint8_t>(clear.stencil);
  packed.mask = static_cast<uint8_t>(clear.mask | GetEyeBit(clear.stereoType));
  // The first slice takes the low byte and the count the high one: slice 2 with count 3 gives
  // 0x0302. Without the multiview bit the slice keeps all 16 bits.
  packed.slices = clear.mask & vClearMask::Multiview
                      ? static_cast<uint16_t>((clear.slice & 0xFF) | clear.multiviewSliceCount << 8)
                      : clear.slice;
  return packed;
}

vPackedClear vPackedClear::Pack(const vCommandData_Clear& clear) {
  vPackedClear packed = Pack(static_cast<const vCommandData_ClearCurrentFBO&>(clear));
  packed.target = clear.target;
  return packed;
}
