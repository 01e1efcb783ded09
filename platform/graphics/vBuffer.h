#pragma once

#include <cstdint>

#include "graphics/vHandles.h"

/// Where the data handed to a buffer call comes from. It is copied during the call, and buffers of every type keep
/// their contents across frames.
enum class EMemoryType : uint32_t {
  Static,
  Disposable,  ///< `UpdateBuffer` alone takes the data over, and frees it through the default allocator.
  Volatile,    ///< Memory of the current frame.
};

/// A run of device memory. It starts zeroed where no initial data is given.
struct vBuffer {
  /// What the buffer is made for. Any buffer may also serve in any other role.
  enum class Type : uint32_t { Vertex = 0, Index = 1, TextureBuffer = 3, Structured = 5 };
  enum class Access : uint32_t { Default = 0, ShaderReadWrite = 2 };
  /// The texel of a buffer that shaders read as a texture buffer. The default has four 32-bit components.
  enum class ElementFormat : uint32_t { Default, Float4, Float, UInt, Int };

  struct Desc {
    uint32_t size = 0;
    Type type = Type::Vertex;
    Access access = Access::Default;
    uint32_t stride = 0;
    bool structured = false;
    ElementFormat elementFormat = ElementFormat::Default;
    const void* initialData = nullptr;
    uint32_t initialDataSize = 0;
    uint32_t gpuMask = kAllGPUs;

    /// An array of records that shaders read and write, with `size` bytes of `data` if that is given.
    static constexpr Desc Structured(uint32_t size, uint32_t stride, const void* data = nullptr) {
      return {size, Type::Structured, Access::ShaderReadWrite, stride, true, ElementFormat::Default,
              data, data ? size : 0};
    }
  };

  struct ClearDesc {
    enum class Type : uint32_t { Int, UInt, Float };
  };

  /// One copy of `vGraphicsCore::MoveBuffers`.
  struct Move {
    handletd<vBuffer> source{};
    uint32_t sourceOffset = 0;
    handletd<vBuffer> destination{};
    uint32_t destinationOffset = 0;
    uint32_t size = 0;
  };
};
