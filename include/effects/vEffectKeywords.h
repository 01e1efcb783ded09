/*
 * Gives each kind of GLSL declaration word its own scoped enum, so that the `GetKeyword` overloads
 * pick the spelling by argument type. Memory qualifiers can be combined through `ToMask`; the
 * other enums hold one choice per value.
 */
#pragma once

#include <cstdint>

#include "kernel/vExport.h"

// The GLSL keywords that effect files use in declarations. A file spells each of them as GLSL does.

enum class vEffectSamplerType : uint32_t {
  Sampler1D,
  Sampler1DArray,
  Sampler2D,
  USampler2D,
  USampler2DArray,
  USampler2DMS,
  Sampler2DArray,
  ISampler2D,
  ISampler2DArray,
  Sampler2DArrayShadow,
  Sampler2DShadow,
  Sampler2DMS,
  Sampler2DMSArray,
  Sampler3D,
  SamplerCube,
  SamplerCubeArray,
  UTexture1D,
  Texture2D,
  UTexture2D,
  Texture2DMS,
  UTexture2DMS,
  // Zero is `Sampler1D` here, so a zeroed value does not mean "none"; it must be set explicitly.
  None = ~0u,
};

// After `None` come three runs of eleven shapes in the same order: float, unsigned, signed.
// `Image2D` is 2, `UImage2D` 13 and `IImage2D` 24.
enum class vEffectImageType : uint8_t {
  None,
  Image1D,
  Image2D,
  Image3D,
  ImageCube,
  Image2DRect,
  Image1DArray,
  Image2DArray,
  ImageCubeArray,
  ImageBuffer,
  Image2DMS,
  Image2DMSArray,
  UImage1D,
  UImage2D,
  UImage3D,
  UImageCube,
  UImage2DRect,
  UImage1DArray,
  UImage2DArray,
  UImageCubeArray,
  UImageBuffer,
  UImage2DMS,
  UImage2DMSArray,
  IImage1D,
  IImage2D,
  IImage3D,
  IImageCube,
  IImage2DRect,
  IImage1DArray,
  IImage2DArray,
  IImageCubeArray,
  IImageBuffer,
  IImage2DMS,
  IImage2DMSArray,
};

enum class vEffectImageFormat : uint8_t {
  None,
  RGBA32F,
  RGBA16F,
  RG32F,
  RG16F,
  R11F_G11F_B10F,
  R32F,
  R16F,
  // Formats without a suffix are unsigned normalised: a stored 255 in `RGBA8` reads as 1.0.
  RGBA16,
  RGB10_A2,
  RGBA8,
  RG16,
  RG8,
  R16,
  R8,
  RGBA16_SNORM,
  RGBA8_SNORM,
  RG16_SNORM,
  RG8_SNORM,
  R16_SNORM,
  R8_SNORM,
  RGBA32I,
  RGBA16I,
  RGBA8I,
  RG32I,
  RG16I,
  RG8I,
  R32I,
  R16I,
  R8I,
  RGBA32UI,
  RGBA16UI,
  RGB10_A2UI,
  RGBA8UI,
  RG32UI,
  RG16UI,
  RG8UI,
  R32UI,
  R16UI,
  R8UI,
};

/// The packing rules of a storage block.
enum class vEffectLayoutQualifier : uint8_t { None, Shared, Packed, Std140, Std430, Scalar };

/// A bit position in a record's `memoryQualifiers`.
enum class vEffectMemoryQualifier : uint8_t { Coherent, Volatile, Restrict, ReadOnly, WriteOnly };

// `vEffectStreamDesc` keeps separate fields for qualifiers that can occur together; `Smooth`,
// `Flat` and `NoPerspective` share one.
enum class vEffectStreamQualifier : uint32_t {
  Smooth,
  Flat,
  NoPerspective,
  Invariant,
  Centroid,
  Passthrough,
  None = ~0u
};

constexpr uint8_t ToMask(vEffectMemoryQualifier qualifier) {
  // `ReadOnly` is 3 and gives 8. Eight qualifiers fit; a ninth would be cut to 0 by the cast.
  return static_cast<uint8_t>(1u << static_cast<uint8_t>(qualifier));
}

/// The keyword's spelling, or "" for `None`.
VRENDER_API const char* GetKeyword(vEffectSamplerType value);
VRENDER_API const char* GetKeyword(vEffectImageType value);
VRENDER_API const char* GetKeyword(vEffectImageFormat value);
VRENDER_API const char* GetKeyword(vEffectLayoutQualifier value);
// Takes a single qualifier, so a mask must be spelled bit by bit.
VRENDER_API const char* GetKeyword(vEffectMemoryQualifier value);
VRENDER_API const char* GetKeyword(vEffectStreamQualifier value);
