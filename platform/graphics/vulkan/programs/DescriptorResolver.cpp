/*
 * Turns one resource of a program into the descriptors of its binding. A Resolver finds the
 * elements bound to it and describes each as a view, buffer or acceleration structure, or as
 * nothing when it does not suit; ResolveDescriptors fills the gaps with a placeholder. On success
 * it has appended exactly arraySize descriptors, the count that DescriptorCache gives the binding.
 * On failure it may have appended some, so the caller must discard the list.
 */
#include "graphics/vulkan/programs/DescriptorResolver.h"

#include <optional>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {
namespace {

using BindPoint = vDescriptorSet::EBindPoint;
using Element = ResourceSet::Element;
using Kind = vDescriptorSet::Kind;

// Serves one ResolveDescriptors call: it keeps references to the arguments, which must outlive it.
class Resolver {
 public:
  Resolver(Backend& backend, const SetHandles& sets, const ProgramResource& resource)
      : m_backend(backend), m_store(*backend.programs), m_sets(sets), m_resource(resource), m_shape(resource.shape) {}

  std::span<const Element> FindElements() const {
    const Kind kind = KindOf(m_resource.type);
    if (m_resource.passSlot != ProgramResource::kNone) {
      // What the pass binds goes before the material's; a pass slot with nothing in it falls
      // through to the material. The bit tells a pass slot from a binding number.
      const auto bound = Find(BindPoint::PassResources, kind, m_resource.passSlot | vDescriptorSet::kPassSlotBit);
      if (!bound.empty()) return bound;
    }
    const ResourceSet* material = FindSet(BindPoint::MaterialResources);
    // Takes the material's texture array whatever the binding number is.
    if (material && m_resource.showsAnyArray) return material->GetTextureArray();
    return Find(BindPoint::MaterialResources, kind, m_resource.binding);
  }

  /// Nothing when the element cannot serve.
  std::optional<Descriptor> Describe(const Element& element) const {
    // The resource's type decides which table the element's handle is looked up in. A handle that
    // finds nothing gives no descriptor; Suited speaks up when a texture or image is found but
    // does not fit.
    switch (m_resource.type) {
      case ResourceType::SampledTexture:
      case ResourceType::Texture: {
        const auto* texture = m_backend.textures.Find(handletd<vTexture>(element.handle));
        return texture ? Suited(DescribeTexture(**texture, element), (*texture)->Describe()) : std::nullopt;
      }
      case ResourceType::Image: {
        const ImageRecord* image = m_backend.images.Find(handletd<vImage>(element.handle));
        // A wrong format has its own message, so this returns before Suited would add a second.
        if (!image || !IsOfDeclaredFormat(*image->texture)) return std::nullopt;
        return Suited(DescribeImage(*image, element), image->texture->Describe());
      }
      case ResourceType::TextureBuffer:
      case ResourceType::StorageBuffer:
        return DescribeBuffer(m_backend.buffers.Find(handletd<vBuffer>(element.handle)), element);
      case ResourceType::AccelerationStructure:
        return DescribeStructure(m_store.rayTracing.FindBuilt(handletd<vTLAS>(element.handle)), element);
      // Samplers end here: ResolveDescriptors then calls DescribePlaceholder, which chooses the
      // real sampler.
      default: return std::nullopt;
    }
  }

  std::optional<Descriptor> DescribePlaceholder() const {
    Placeholders& placeholders = m_store.placeholders;
    switch (m_resource.type) {
      case ResourceType::SampledTexture:
      case ResourceType::Texture:
      case ResourceType::Image: {
        const bool storage = m_resource.type == ResourceType::Image;
        Descriptor descriptor{.view = placeholders.GetView(m_shape, storage, m_resource.writable)};
        if (!descriptor.view) return std::nullopt;
        if (m_resource.type != ResourceType::SampledTexture) return descriptor;
        // A sampled texture needs both halves; without a sampler there is no placeholder at all.
        descriptor.sampler = placeholders.GetSampler().Get(m_backend.device, m_shape.shadow, false);
        return descriptor.sampler ? std::optional(descriptor) : std::nullopt;
      }
      // Not a blank: WithSampler looks up the sampler index and the program's own sampler before
      // it settles for the placeholder's.
      case ResourceType::Sampler: return WithSampler({}, {}, true);
      case ResourceType::AccelerationStructure: return DescribeStructure(m_store.rayTracing.GetEmpty(), {});
      default: return DescribeBuffer(placeholders.GetBuffer(m_resource.writable), {});
    }
  }

 private:
  const ResourceSet* FindSet(BindPoint point) const {
    return m_store.resourceSets.Find(m_sets[static_cast<size_t>(point)]);
  }

  std::span<const Element> Find(BindPoint point, Kind kind, uint32_t binding) const {
    const ResourceSet* set = FindSet(point);
    return set ? set->Find(kind, binding) : std::span<const Element>();
  }

  std::optional<Descriptor> Suited(std::optional<Descriptor> descriptor, const std::string& bound) const {
    // Arrays of several types may share one list, each showing the elements that suit it.
    if (!descriptor && !m_resource.isUnsized) {
      Refuse("what is bound to \"%s\", %s, is not of the type that the shader declares; the shader reads a blank "
             "texture in its place",
             m_resource.name.c_str(), bound.c_str());
    }
    return descriptor;
  }

  /// Vulkan pairs each format that a shader declares an image with with one format of view: through a view of any
  /// other, the device may read and write other texels than those of either format, as the software device does not.
  bool IsOfDeclaredFormat(const Texture& texture) const {
    const StorageFormat declared = ToStorageFormat(m_shape.storageFormat);
    // Where the declared format has no view format, any texture passes; otherwise the two view
    // formats must be equal.
    if (declared.view == vk::Format::eUndefined || texture.GetStorageFormat() == declared.view) return true;
    const StorageFormat bound = FindStorageFormat(texture.GetStorageFormat());
    const std::string format = *bound.glsl ? std::string("another format, which ") + bound.glsl + " declares"
                                           : std::string("a format that no FORMAT declares");
    RefuseOnce("%s: \"%s\" is declared with the FORMAT %s, and what is bound to it, %s, is of %s; the shader is given a "
           "blank %s image in its place",
           m_resource.origin.c_str(), m_resource.name.c_str(), declared.glsl, texture.Describe().c_str(),
           format.c_str(), declared.glsl);
    return false;
  }

  /// The sampler that came with the texture, or else that of its sampler index, or else the program's own.
  std::optional<Descriptor> WithSampler(Descriptor descriptor, handletd<vSampler> given, bool filterable) const {
    const auto indexed = Find(BindPoint::Samplers, Kind::Sampler, m_resource.samplerIndex);
    const handletd<vSampler> ofIndex(indexed.empty() ? 0 : indexed.front().handle);

    Sampler* sampler = &m_store.placeholders.GetSampler();
    // The first candidate that finds a sampler wins; if none does, the placeholder's stays and
    // handles[1] keeps what the caller gave.
    for (const handletd<vSampler> candidate : {given, ofIndex, m_resource.sampler}) {
      if (Sampler* found = m_backend.samplers.Find(candidate)) {
        sampler = found;
        descriptor.handles[1] = candidate.value;
        break;
      }
    }
    descriptor.sampler = sampler->Get(m_backend.device, m_shape.shadow, filterable);
    return descriptor.sampler ? std::optional(descriptor) : std::nullopt;
  }

  std::optional<Descriptor> DescribeTexture(Texture& texture, const Element& element) const {
    // A view cannot bridge these differences: a shader that reads integers cannot take a texture
    // sampled as float, nor a multisampled shape a plain texture. Comparability matters just for a
    // shadow shape.
    if (texture.GetSampledKind() != ToNumericKind(m_shape.numeric) ||
        texture.IsMultisampled() != m_shape.multisampled || (m_shape.shadow && !texture.IsComparable())) {
      return std::nullopt;
    }
    const Descriptor descriptor{.view = texture.GetSampledView(ToViewType(m_shape)), .handles = {element.handle}};
    if (!descriptor.view) return std::nullopt;
    if (m_resource.type == ResourceType::Texture) return descriptor;
    return WithSampler(descriptor, element.sampler, texture.IsFilterable());
  }

  std::optional<Descriptor> DescribeImage(const ImageRecord& image, const Element& element) const {
    const Texture& texture = *image.texture;
    // Storage access goes by the numeric kind of the format itself, where DescribeTexture asks for
    // the sampled kind.
    if (texture.GetFormat().kind != ToNumericKind(m_shape.numeric) ||
        texture.IsMultisampled() != m_shape.multisampled) {
      return std::nullopt;
    }
    const Descriptor descriptor{.view = image.GetView(ToViewType(m_shape)), .handles = {element.handle}};
    return descriptor.view ? std::optional(descriptor) : std::nullopt;
  }

  std::optional<Descriptor> DescribeBuffer(const BufferRecord* buffer, const Element& element) const {
    // A descriptor's range cannot be 0 in Vulkan, so an empty buffer counts as missing.
    if (!buffer || buffer->storage->GetSize() == 0) return std::nullopt;
    const Buffer& storage = *buffer->storage;
    Descriptor descriptor{
        .buffer = storage.Get(),
        .address = storage.GetAddress(),
        .range = std::min<vk::DeviceSize>(storage.GetSize(), m_backend.device.GetLimits().maxStorageBufferRange),
        .handles = {element.handle}};
    if (m_resource.type == ResourceType::StorageBuffer) return descriptor;
    // A texel buffer is read through a view made for the shader's numeric kind; a storage buffer
    // needs none and has left above.
    descriptor.texels = buffer->GetTexelView(m_backend.device, ToNumericKind(m_shape.numeric));
    return descriptor.texels ? std::optional(descriptor) : std::nullopt;
  }

  static std::optional<Descriptor> DescribeStructure(const StructureStorage* structure, const Element& element) {
    if (!structure) return std::nullopt;
    return Descriptor{.structure = structure->Get(), .address = structure->GetAddress(), .handles = {element.handle}};
  }

  Backend& m_backend;
  ProgramStore& m_store;
  const SetHandles& m_sets;
  const ProgramResource& m_resource;
  const TextureShape& m_shape;
};

/// A client's storage block is read as far as its fixed part and the length of its array of run-time size, which must
/// have one element at least (ProgramResource::leastBytes): a range that holds less gives the placeholder's in its
/// place, or where that holds less too, no draw. Said once for each text, whatever draws with it.
std::optional<Descriptor> HoldingTheBlock(const ProgramResource& resource, std::optional<Descriptor> bound,
                                          const Descriptor& placeholder) {
  const auto bytes = [](vk::DeviceSize range) { return static_cast<unsigned long long>(range); };
  const unsigned long long needed = resource.leastBytes;
  // For a block that needs 32 bytes, a bound range of 48 is kept; one of 16 gives way to a
  // placeholder of 64, and with a placeholder of 16 there is no descriptor.
  if (bound && bound->range >= needed) return bound;
  if (placeholder.range < needed) {
    if (bound) {
      RefuseOnce(
          "%s: the buffer bound to \"%s\" holds %llu bytes, and the placeholder %llu, fewer than the %llu that "
          "its block needs; the draw is not made",
          resource.origin.c_str(), resource.name.c_str(), bytes(bound->range), bytes(placeholder.range), needed);
    } else {
      RefuseOnce(
          "%s: nothing is bound to \"%s\", and the placeholder holds %llu bytes, fewer than the %llu that its "
          "block needs; the draw is not made",
          resource.origin.c_str(), resource.name.c_str(), bytes(placeholder.range), needed);
    }
    return std::nullopt;
  }
  // A missing buffer takes the placeholder without a message; a short one is reported, since
  // something was bound.
  if (bound) {
    RefuseOnce(
        "%s: the buffer bound to \"%s\" holds %llu bytes, fewer than the %llu that its block needs; the shader "
        "reads the placeholder's zeros in its place",
        resource.origin.c_str(), resource.name.c_str(), bytes(bound->range), needed);
  }
  return placeholder;
}

}  // namespace

// Returns false when some array entry can be given neither a bound element nor a placeholder,
// which makes DescriptorCache::Get return null.
bool ResolveDescriptors(Backend& backend, const SetHandles& sets, const ProgramResource& resource,
                        std::vector<Descriptor>& descriptors) {
  const Resolver resolver(backend, sets, resource);
  std::span<const Element> elements = resolver.FindElements();
  // An unsized array keeps its last entry for a placeholder: with an arraySize of 8 and 10
  // elements bound, 7 are kept and entry 7 is blank. Exactly 8 elements lose their last one too.
  if (resource.isUnsized && elements.size() >= resource.arraySize) {
    elements = elements.first(resource.arraySize - 1);
    Refuse("only the first %zu elements of \"%s\" can be bound", elements.size(), resource.name.c_str());
  }

  // Made when first needed and shared by the later entries, so a fully bound array without a least
  // size makes none.
  std::optional<Descriptor> placeholder;
  for (uint32_t i = 0; i < resource.arraySize; ++i) {
    std::optional<Descriptor> bound = i < elements.size() ? resolver.Describe(elements[i]) : std::nullopt;
    // HoldingTheBlock weighs the bound range against the placeholder's, so a resource with
    // leastBytes needs one even when something is bound.
    if ((!bound || resource.leastBytes != 0) && !placeholder) placeholder = resolver.DescribePlaceholder();
    if (!bound && !placeholder) return false;
    if (resource.leastBytes != 0) {
      bound = HoldingTheBlock(resource, std::move(bound), *placeholder);
      if (!bound) return false;
    }
    descriptors.push_back(bound ? *bound : *placeholder);
  }
  return true;
}

}  // namespace gfx
