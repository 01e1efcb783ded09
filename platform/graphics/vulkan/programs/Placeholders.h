#pragma once

#include <array>
#include <map>
#include <memory>

#include "graphics/vulkan/resources/Buffer.h"
#include "graphics/vulkan/resources/Sampler.h"
#include "graphics/vulkan/resources/Texture.h"
#include "graphics/vulkan/spirv/ShaderReflection.h"

namespace gfx {

/// What shaders get in place of resources that are missing, made on first need. They read as zero, and shadow samplers
/// as the far plane. Shaders that write get others than those that only read. All are null when memory has run out.
class Placeholders {
 public:
  explicit Placeholders(Backend& backend) : m_backend(backend) {}

  vk::ImageView GetView(const TextureShape& shape, bool storage, bool writable);
  const BufferRecord* GetBuffer(bool writable);
  Sampler& GetSampler() { return m_sampler; }

 private:
  struct Picture {
    std::shared_ptr<Texture> texture;
    vk::UniqueImageView view;
  };

  Backend& m_backend;
  std::map<std::tuple<TextureShape, bool, bool>, Picture> m_pictures;
  std::array<BufferRecord, 2> m_buffers;
  Sampler m_sampler;
};

}  // namespace gfx
