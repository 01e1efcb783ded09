#pragma once

#include <cstdint>

/// The kinds of access that must see what shaders have written so far. Bits of a mask.
namespace vMemoryBarrier {
enum Type : uint32_t {
  None = 0,
  ElementArray = 1 << 1,  ///< Indices and vertex attributes.
  Uniform = 1 << 2,
  TextureFetch = 1 << 3,
  ShaderImageAccess = 1 << 4,
  Command = 1 << 5,
  PixelBuffer = 1 << 6,
  TextureUpdate = 1 << 7,
  BufferUpdate = 1 << 8,
  Framebuffer = 1 << 9,
  TransformFeedback = 1 << 10,
  Query = 1 << 11,
  AtomicCounter = 1 << 12,
  UnorderedBuffer = 1 << 13,
  TextureBarrier = 1 << 14,
  MultiGPU = 1 << 15,
  All = 0x3FFF,
};
}  // namespace vMemoryBarrier
