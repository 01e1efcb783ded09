#pragma once

#include <array>
#include <cstdint>

#include "graphics/vHandles.h"
#include "graphics/vStereoType.h"

/// What kind of handle a side of a blit or resolve holds.
enum class vSurfaceKind : uint8_t { Texture, FrameBuffer };

/// Copies a rectangle of level 0, scaled to fit. The picture is mirrored on an axis along which the two zones run in
/// opposite directions. Whatever lies outside either image is cut off.
struct vCommandData_Blit {
  enum Flags : uint32_t {
    IsCopy = 1 << 0,  ///< Texels go over unfiltered and, between formats of one size, unconverted.
    AllSlices = 1 << 1,
  };

  enum class RowOrder : uint32_t {
    Raw,      ///< The rows of a window's back buffer count from the bottom, as the display has them.
    TopDown,  ///< All rows count from the top.
  };

  struct Side {
    uint32_t handle = 0;  ///< The value of a texture or frame-buffer handle.
    vSurfaceKind kind = vSurfaceKind::Texture;
    std::array<float, 4> zone{};  ///< x0, y0, x1, y1.
    vStereoType::Type stereoType = vStereoType::Mono;
    uint32_t slice = 0;
  };

  Side source;
  Side destination;
  uint32_t sourceGPU = kAllGPUs;
  uint32_t destinationGPUMask = 0;
  uint32_t flags = 0;
  RowOrder rowOrder = RowOrder::TopDown;
};
static_assert(sizeof(vCommandData_Blit) == 80);

/// Averages the samples of a colour texture, or takes sample 0 of a depth texture.
struct vCommandData_Resolve {
  uint32_t source = 0;
  vSurfaceKind sourceKind = vSurfaceKind::Texture;
  uint32_t destination = 0;
  vSurfaceKind destinationKind = vSurfaceKind::Texture;
  uint32_t sourceSlice = 0;
  uint32_t destinationSlice = 0;
};
static_assert(sizeof(vCommandData_Resolve) == 24);

struct vCommandData_GenerateMips {
  handletd<vTexture> texture{};
};

struct vCommandData_Present {
  handletd<vFrameBuffer> frameBuffer{};
  uint32_t reserved = 0;
};

struct vCommandData_PushDebugMarker {
  std::array<char, 64> name{};  ///< Padded with NULs.
};
