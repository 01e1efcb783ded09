#pragma once

#include <cstdint>

#include "graphics/vImage.h"
#include "graphics/vTexture.h"
#include "kernel/vEnumRegistry.h"
#include "kernel/vExport.h"
#include "kernel/vString.h"

/// One named resource of a pass system. Only the part that `type` selects means anything. A plain value.
struct VRENDER_API vPassSystemResourceDesc {
  enum class EType : uint32_t {
    Unknown = 0,
    Texture = 1,
    RenderTarget = 2,
    UnorderedBuffer = 3,
    TextureBuffer = 4,
    Image = 5,  ///< only as the type of a binding: the image side of a texture or render target
    AS = 6,
  };

  /// Who shares the resource, and how long it lives.
  enum class EContext : uint32_t {
    Global = 0,                       ///< everyone, while it is declared; has no render buffer to be sized from
    PassSystemRuntimePersistent = 1,  ///< one runtime, until it is updated or destroyed
    BackBufferPersistent = 2,         ///< the runtimes of one render buffer, until that is deleted
    BackBufferTemporary = 3,          ///< the runtimes of one render buffer, while it is in use
    SharedTemporary = 4,              ///< the runtimes of all render buffers of one size, while it is in use
  };

  enum class ESize : uint32_t { FixedSize = 0, ScaleParent = 1, NearestPowerOf2 = 2, GreaterPowerOf2 = 3 };

  struct Texture {
    ZUN::vString file;
    vImage::Desc::Access access{};
    bool generateMips = false;  ///< only tells descriptions apart
  };

  struct RenderTarget {
    uint32_t sizeReference = 0;  ///< name id of the parent; for a view, of what it views
    ESize sizeMode = ESize::ScaleParent;
    vTexture::Type target = vTexture::Type::Texture2D;
    vTextureFormat::Type format{};
    float width = 0;  ///< in pixels, or as a factor of the parent's
    float height = 0;
    float depth = 0;
    uint32_t mipLevels = 0;  ///< more than 1 gives the whole chain
    uint32_t sampleCount = 0;
    uint32_t viewFirstSlice = 0;
    uint32_t viewSliceCount = 0;
    uint32_t viewFirstMip = 0;
    uint32_t viewMipCount = 0;
    vImage::Desc::Access access{};
    vTexture::DepthStencilMode depthStencilTextureMode{};
    bool isTextureView = false;
    bool d3dInterop = false;
    uint32_t swapchainId = 0;

    bool operator==(const RenderTarget&) const = default;
  };

  struct UnorderedBuffer {
    uint32_t sizeReference = 0;  ///< only tells descriptions apart: the tiles always cover the render buffer
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t structureByteStride = 0;
    uint32_t fixedSize = 0;  ///< in bytes; 0 for one structure to each pixel of the tiles
    uint32_t swapchainId = 0;

    bool operator==(const UnorderedBuffer&) const = default;
  };

  struct TextureBuffer {
    uint32_t size = 0;  ///< in bytes

    bool operator==(const TextureBuffer&) const = default;
  };

  uint32_t name = 0;  ///< ZUN::HashName of the name
  EType type = EType::Unknown;
  EContext context = EContext::PassSystemRuntimePersistent;
  Texture texture;
  RenderTarget renderTarget;
  UnorderedBuffer unorderedBuffer;
  TextureBuffer textureBuffer;

  /// File names are compared without regard to case.
  bool operator==(const vPassSystemResourceDesc& other) const;
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::EType>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::EContext>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::ESize>& names);
