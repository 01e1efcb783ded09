/*
 * Makes Vulkan buffers with memory of their own, and the texel views through which shaders read
 * them as numbers. `Create` makes the buffer first, because only then can Vulkan say what memory
 * it needs, and takes the device address once that memory is bound. Views are made when first
 * asked for and kept by format.
 */
#include "graphics/vulkan/resources/Buffer.h"

#include <algorithm>

#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

/// Fills write whole words, and the widest texel must fit.
constexpr vk::DeviceSize kSizeGranule = 16;

// Vulkan accepts the ray-tracing bits only where the extension is enabled, so they are added on
// condition.
vk::BufferUsageFlags GetUsage(const Device& device) {
  using enum vk::BufferUsageFlagBits;
  vk::BufferUsageFlags usage = eTransferSrc | eTransferDst | eUniformTexelBuffer | eStorageTexelBuffer |
                               eUniformBuffer | eStorageBuffer | eIndexBuffer | eVertexBuffer | eIndirectBuffer |
                               eShaderDeviceAddress;
  if (device.HasRayTracing()) {
    usage |= eAccelerationStructureBuildInputReadOnlyKHR | eAccelerationStructureStorageKHR | eShaderBindingTableKHR;
  }
  return usage;
}

}  // namespace

std::unique_ptr<Buffer> Buffer::Create(Backend& backend, vk::DeviceSize size, MemoryUsage usage,
                                       vk::DeviceSize alignment, FailureReport report) {
  const Device& device = backend.device;
  // Subtracting on the right leaves room for the padding and keeps the rounding below from
  // wrapping for a huge `size`.
  if (size > device.GetMaxAllocationSize() - kSizeGranule) {
    Refuse("a buffer of %llu bytes is more than the device can hold", static_cast<unsigned long long>(size));
    return nullptr;
  }

  auto buffer = std::make_unique<Buffer>();
  buffer->m_size = size;
  // Sizes of 0, 1 and 16 become 16, and 17 becomes 32. `m_size` keeps the size asked for, so range
  // checks never admit the padding.
  const vk::DeviceSize paddedSize = std::max((size + kSizeGranule - 1) / kSizeGranule * kSizeGranule, kSizeGranule);
  buffer->m_buffer = Checked(device->createBufferUnique({{}, paddedSize, GetUsage(device)}), "create a buffer");
  if (!buffer->m_buffer) return nullptr;

  vk::MemoryRequirements requirements = device->getBufferMemoryRequirements(buffer->Get());
  // Alignments are powers of two, so the larger satisfies both.
  requirements.alignment = std::max(requirements.alignment, alignment);
  buffer->m_memory = backend.memory.AllocateForBuffer(requirements, usage, report);
  const Allocation& memory = buffer->m_memory;
  if (!memory ||
      !Check(device->bindBufferMemory(buffer->Get(), memory.GetMemory(), memory.GetOffset()), "bind memory")) {
    return nullptr;
  }
  buffer->m_address = device->getBufferAddress({buffer->Get()});
  // `IsUnseenByDevice` compares this with the later epoch to decide whether the host may still
  // write directly.
  buffer->m_madeAtEpoch = backend.uploader.GetDeviceEpoch();
  return buffer;
}

vk::BufferView Buffer::GetTexelView(const Device& device, vk::Format format, uint32_t texelSize) {
  // A rest smaller than a texel is cut off: 20 bytes hold one texel of 16. The cache key is the
  // format alone, so `texelSize` must always be the size of that format.
  const vk::DeviceSize texels = std::min<vk::DeviceSize>(m_size / texelSize, device.GetLimits().maxTexelBufferElements);
  if (texels == 0) return {};
  vk::UniqueBufferView& view = m_views[format];
  if (!view)
    view = Checked(device->createBufferViewUnique({{}, Get(), format, 0, texels * texelSize}), "view a buffer");
  return *view;
}

vk::BufferView BufferRecord::GetTexelView(const Device& device, NumericKind kind) const {
  using Element = vBuffer::ElementFormat;
  // Wide elements are four words, 16 bytes, and all others are read as single words.
  const bool isWide = elementFormat == Element::Default || elementFormat == Element::Float4;
  const vk::Format format = kind == NumericKind::Float
                                ? ToVertexFormat(isWide ? vAttribFormat::Float4 : vAttribFormat::Float1, kind)
                                : ToVertexFormat(isWide ? vAttribFormat::UInt4 : vAttribFormat::UInt1, kind);
  if (format == vk::Format::eUndefined) return {};
  return storage->GetTexelView(device, format, (isWide ? 4 : 1) * sizeof(uint32_t));
}

}  // namespace gfx
