#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/vDescriptorSet.h"
#include "graphics/vShader.h"

namespace gfx {

/// How a shader sees the numbers of a texel, an attribute or an output.
enum class NumericType : uint8_t { Float, Int, Uint, Double, Aggregate };

enum class ResourceType : uint8_t {
  UniformBlock,
  SampledTexture,
  Texture,  ///< Without a sampler.
  Sampler,
  TextureBuffer,
  Image,
  ImageBuffer,
  StorageBuffer,
  AccelerationStructure,
};

/// The kind under which the engine binds a resource of this type.
vDescriptorSet::Kind KindOf(ResourceType type);

/// What a texture or image must be like to suit a declaration.
struct TextureShape {
  enum class Dimension : uint8_t { Line, Plane, Volume, Cube };

  Dimension dimension = Dimension::Plane;
  NumericType numeric = NumericType::Float;
  bool arrayed = false;
  bool multisampled = false;
  bool shadow = false;
  uint8_t storageFormat = 0;  ///< An image's spv::ImageFormat; 0 when it declares none.

  auto operator<=>(const TextureShape&) const = default;
};

/// What one stage declares. Ids are those of its SPIR-V.
struct ShaderReflection {
  static constexpr uint32_t kUnsizedArray = 0;

  /// Bytes of a block, from its start.
  struct ByteRange {
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  struct Resource {
    uint32_t id = 0;
    std::string name;  ///< Of a block, the block's name and not the instance's.
    ResourceType type = ResourceType::UniformBlock;
    uint32_t binding = 0;
    uint32_t arraySize = 1;
    TextureShape shape;
    bool used = false;
    bool writable = false;
    std::vector<ByteRange> reads;  ///< Of a uniform block: those of its members that the code reads.
    /// Of a storage block, by the offsets and strides of its layout: the bytes up to the end of its fixed part, and
    /// those of each element of the array of run-time size that ends it, or 0 where none does. Past what 64 bits hold,
    /// the largest.
    uint64_t fixedBytes = 0;
    uint64_t elementBytes = 0;
  };

  /// An input or output. The per-vertex dimension of geometry and tessellation stages is left out of it.
  struct Variable {
    uint32_t id = 0;
    uint32_t typeId = 0;  ///< Of one element.
    std::string name;
    std::optional<uint32_t> location;
    uint32_t locationCount = 1;
    NumericType numeric = NumericType::Float;
    uint32_t componentCount = 1;
    /// Its type's arrays, members and scalars, and whether it is a patch's, which an output shares with the input that
    /// it feeds.
    std::string shape;
    bool isSecondSource = false;  ///< Of dual-source blending.
    bool used = false;
  };

  struct PushConstant {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  vShader::Stage stage = vShader::Stage::Vertex;
  std::vector<Resource> resources;
  std::vector<Variable> inputs;
  std::vector<Variable> outputs;
  uint32_t pushBlockId = 0;  ///< 0 when there is no push-constant block.
  std::vector<PushConstant> pushConstants;
  /// Whether the stage itself produces points, whatever the mesh is made of.
  bool emitsPoints = false;
  /// Of a geometry stage: the vertices of one input primitive.
  uint32_t inputVertexCount = 0;
};

/// Nothing when `words` are not a module with one entry point.
std::optional<ShaderReflection> Reflect(std::span<const uint32_t> words);

}  // namespace gfx
