/*
 * Helpers for passes: some read parameter types, clear values and shader options from JSON, and
 * one turns resolved resources into binding commands. Options go into the pool of the layer being
 * read, so that context needs its layer set. _RecordBindings looks up each entry's resource, lets
 * BindAs choose handle and kinds, and asks the rasterizer for the bind point.
 */
#include "passes/vPassSystemUtils.h"

#include <algorithm>
#include <optional>

#include "core/vTextureResource.h"
#include "graphics/vClearCommands.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassReadContext.h"

namespace {

struct BoundResource {
  uint32_t handle;
  vDescriptorSet::Kind slotKind;
  vCommandData_Resource::Kind kind;
};

std::optional<BoundResource> BindAs(vPassSystemResourceDesc::EType type, const vPassRuntimeResource& resource) {
  using Type = vPassSystemResourceDesc::EType;
  using SlotKind = vDescriptorSet::Kind;
  using Kind = vCommandData_Resource::Kind;
  switch (type) {
    case Type::Texture:
    case Type::RenderTarget: {
      // A resource without a texture still binds, with handle 0, and is not treated as a wrong
      // type.
      const vTextureResource* texture = resource.GetTexture();
      return {{texture ? texture->GetTexHandle().value : 0, SlotKind::Texture, Kind::Texture}};
    }
    case Type::UnorderedBuffer: return {{resource.GetBuffer().value, SlotKind::UnorderedBuffer, Kind::UnorderedBuffer}};
    // A texture buffer sits in a texture slot, though its handle is a buffer's; this is why slot
    // kind and command kind are kept apart.
    case Type::TextureBuffer: return {{resource.GetBuffer().value, SlotKind::Texture, Kind::TextureBuffer}};
    case Type::Image: return {{resource.GetImage().value, SlotKind::Image, Kind::Image}};
    default: return std::nullopt;
  }
}

}  // namespace

vStatus vPassSystemUtils::ReadParameterType(const ZUN::vJSONParser& parser, uint32_t entry, const char* key,
                                            vEffectParameter::Type& type) {
  // A missing key and an unknown name both give kStatusFail.
  return vPassReadContext{.parser = &parser, .entry = entry}.ReadEnum(key, type) ? kStatusOk : kStatusFail;
}

void vPassSystemUtils::ReadClearValues(const vPassReadContext& context, vPassHeader& header) {
  // Starts from None, so a pass clears only what its own keys ask for.
  header.clearMask = vClearMask::None;
  if (context.Read("ClearColor", header.clearColor)) header.clearMask |= vClearMask::Color;
  if (context.Read("ClearZ", header.clearZ)) {
    header.clearMask |= vClearMask::Depth;
    // A "ClearZ" of 1.5 is told and becomes 1. The message comes before the assignment so that it
    // can show the value as given.
    if (const float depth = std::clamp(header.clearZ, 0.0f, 1.0f); depth != header.clearZ) {
      context.Tell("%s : \"ClearZ\" %g is outside 0 to 1, where depths lie; it is %g", "vPassSystem::Read",
                   header.clearZ, depth);
      header.clearZ = depth;
    }
  }
  if (context.Read("StencilRef", header.stencilRef)) header.clearMask |= vClearMask::Stencil;
}

void vPassSystemUtils::ReadShaderOptions(const vPassReadContext& context, vPoolList& options) {
  // Each option is its name, padding to an aligned pool offset, and a 32-bit value.
  options = {};
  vBlob& pool = context.layer->pool;
  for (const vPassReadContext& option : context.GetElements("ShaderOptions")) {
    vPoolString name;
    if (!option.Read("Name", name)) {
      if (!option.Has("Name")) option.Tell("%s : the option has no \"Name\"; it is left out", "vPassSystem::Read");
      (void)option.Has("Value");  // left out with it, and not to be told again
      continue;
    }
    uint32_t value = 1;
    option.Read("Value", value);
    // The value must directly follow its name, because only the first name's offset and the count
    // are kept for the whole list. If memory fails here, the option is not counted.
    if (!vLayerConfig::AlignPool(pool) || !pool.Append(&value, sizeof value)) return;
    if (options.count++ == 0) options.offset = name.offset;
  }
}

void vPassSystemUtils::_RecordBindings(std::span<const vResourceBindingEntry> entries,
                                       const vResolvedResources& resources,
                                       std::vector<vCommandData_Resource>& bindings) {
  const vRasterizerManager* rasterizer = vRasterizerManager::GetInstance();
  if (!rasterizer) return;
  for (const vResourceBindingEntry& entry : entries) {
    const ZUN::vRefPtr<vPassRuntimeResource>* resource = resources.Find(entry.name);
    // An entry whose resource is absent or null is passed over without a message.
    if (!resource || !*resource) continue;
    const std::optional<BoundResource> bound = BindAs(entry.type, **resource);
    if (!bound) {
      // Every frame would tell it again.
      TellOnce(
          "%s : Incorrect resources binding type\n  resource \"%s\" cannot be bound as its \"ResourcesBinding\" says",
          "vPassSystemUtils::_RecordBindings", RecallResourceName(entry.name).c_str());
      continue;
    }
    uint32_t bindPoint = 0;
    // Bindings are added to what the caller's vector already holds; a slot without a bind point
    // adds nothing.
    if (Succeeded(rasterizer->GetPassBindPoint(bound->slotKind, entry.slot, bindPoint)))
      bindings.push_back({bound->handle, bindPoint, bound->kind});
  }
}
