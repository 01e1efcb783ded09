#pragma once

#include <cstdint>

#include "graphics/vTexture.h"
#include "kernel/vExport.h"
#include "kernel/vTVec.h"

/// Sizes of textures and of their data in the host's memory.
namespace vTextureUtils {

/// Whether the format stores blocks of 4 by 4 texels.
VRENDER_API bool IsCompressed(vTextureFormat::Type format);
VRENDER_API bool IsDepth(vTextureFormat::Type format);
/// Bytes of one texel, or of one block of a compressed format; 0 for an unknown format.
VRENDER_API uint32_t GetElementSize(vTextureFormat::Type format);

/// The number of mip levels of the texture or view described.
VRENDER_API uint32_t GetMipCount(const vTexture::ResourceDesc& desc);
/// The number of its slices: six for each cube, one for a 3D texture.
VRENDER_API uint32_t GetSliceCount(const vTexture::ResourceDesc& desc);

/// The layout in which `vGraphicsCore::ReadBack` delivers the format; `Unknown` when it cannot be read back.
VRENDER_API vTextureClientDataType ComputeCompatibleFormat(vTextureFormat::Type format);
/// Bytes of one slice of a mip level. `extent` is that of level 0; a depth of 0 means 1.
VRENDER_API uint64_t ComputeImageSizeInBytes(const ZUN::vTVec3<uint32_t>& extent, uint32_t mipLevel,
                                             vTextureClientDataType type);
VRENDER_API uint64_t ComputeImageSizeInBytes(const ZUN::vTVec3<uint32_t>& extent, uint32_t mipLevel,
                                             vTextureFormat::Type format);

}  // namespace vTextureUtils
