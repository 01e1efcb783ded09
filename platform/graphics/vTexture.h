#pragma once

#include <array>
#include <cstdint>

#include "graphics/vDataBlob.h"
#include "graphics/vHandles.h"
#include "graphics/vTextureFormat.h"

/// A texture, or a view of one. Row 0 is the top of the picture, at v = 0.
struct vTexture {
  enum class Type : uint32_t { Texture1D, Texture2D, TextureCube, Texture3D };

  /// Which part of a depth-stencil texture shaders sample.
  enum class DepthStencilMode : uint8_t { Depth, Stencil };

  enum class Component : uint8_t { Red, Green, Blue, Alpha, Zero, One };

  /// Bits of `ResourceDesc::usage`. They state intent: a texture allows every use that its format allows.
  enum Usage : uint32_t {
    Sampled = 1 << 0,
    CopySource = 1 << 1,
    CopyDestination = 1 << 2,
    ColorAttachment = 1 << 4,
    DepthStencilAttachment = 1 << 6,
    RenderTarget = Sampled | CopySource | CopyDestination | ColorAttachment | DepthStencilAttachment,
  };

  /// Wherever a count is 0, it means 1.
  struct ResourceDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;  ///< Of a 3D texture; for the other types, the number of array layers (whole cubes).
    Type type = Type::Texture2D;
    vTextureFormat::Type format = vTextureFormat::Undefined;
    uint32_t usage = Sampled;
    uint32_t mipLevels = 1;
    bool mipmapped = false;  ///< With one mip level: asks for the full chain.
    uint8_t sampleCount = 1;
    std::array<Component, 4> componentMapping = {Component::Red, Component::Green, Component::Blue, Component::Alpha};
    DepthStencilMode depthStencilMode = DepthStencilMode::Depth;
    bool storage = false;  ///< Shaders may write it through a `vImage`.
    bool sparse = false;   ///< Made by `vSparseTextureManager`.
    bool interop = false;  ///< Meant to be shared with another device.
    handlep<vInteropTexture> interopTexture{};
    uint32_t swapchainId = 0;
    uint8_t traceDepth = 1;  ///< Depth of the ray-tracing launches that write this texture.

    /// A view shares the memory of `viewedTexture`, and keeps it alive. It takes that texture's size, and its own type,
    /// format (of the same texel size; `Undefined` keeps it), component mapping and range. Cube faces count as slices.
    bool isView = false;
    handletd<vTexture> viewedTexture{};
    uint32_t firstMip = 0;
    uint32_t mipCount = 0;
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 0;
  };

  /// Contents for a range of a texture. `data` holds slice after slice, each with its mip levels from the largest
  /// down, with tightly packed rows.
  struct TransferDesc {
    /// As a count: up to the texture's last.
    static constexpr uint32_t kRemaining = 0xFFFFFFFF;

    vDataBlob data;
    uint32_t firstMip = 0;
    uint32_t mipCount = 1;
    uint32_t firstSlice = 0;
    uint32_t sliceCount = kRemaining;
    /// A box within one mip level; an extent of 0 reaches the level's edge.
    std::array<uint32_t, 3> offset{};
    std::array<uint32_t, 3> extent{};
    bool generateMips = false;  ///< Afterwards, builds the other levels from level 0.
  };
};
