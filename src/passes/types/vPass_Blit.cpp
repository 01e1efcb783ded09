/*
 * Copies one surface, or a zone of it, to another as a pass. Read puts the authored values into a
 * header, and _Create turns them into two sides and a half-filled command. Each execution then
 * adds the handles and zones, since the back buffer and the textures are looked up anew for the
 * frame.
 */
#include "passes/types/vPass_Blit.h"

#include <algorithm>

#include "core/vTextureResource.h"
#include "graphics/vInteropDevice.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"

namespace {

struct BlitHeader : vPassHeader {
  struct Side {
    uint32_t resource = 0;
    uint32_t slice = 0;
    vPoolList zone;
  };

  Side source;
  Side destination;
  uint32_t sourceGPU = kAllGPUs;
  uint32_t destinationGPUMask = 0;
  bool isCopy = false;
  bool allSlices = false;
};

/// What `given` lacks comes from the whole target. Commands carry the two rows the other way round.
std::array<float, 4> MakeZone(const std::vector<float>& given, ZUN::vTVec2<int> size) {
  // Starts from the whole target and overwrites as many leading values as were given, four at
  // most. With {100, 50} on a target of 1920 by 1080 the zone is {100, 50, 1920, 1080}, and the
  // result is {100, 1080, 1920, 50}.
  std::array<float, 4> zone = {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
  std::copy_n(given.begin(), std::min(given.size(), zone.size()), zone.begin());
  const auto [x0, y0, x1, y1] = zone;
  return {x0, y1, x1, y0};
}

}  // namespace

void vPass_Blit::Register() { vPassFactory::Register<vPass_Blit>("Blit"); }

void vPass_Blit::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<BlitHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  context.ReadNameId("Src", header->source.resource);
  context.Read("SrcSlice", header->source.slice);
  context.ReadFloats("SrcZone", header->source.zone);
  context.Read("SrcGPU", header->sourceGPU);
  context.ReadNameId("Dst", header->destination.resource);
  context.Read("DstSlice", header->destination.slice);
  context.ReadFloats("DstZone", header->destination.zone);
  context.Read("DstGPUMask", header->destinationGPUMask);
  context.Read("IsCopy", header->isCopy);
  context.Read("AllSlices", header->allSlices);
  // This only reports: the header has been appended already and stays.
  for (const char* side : {"Src", "Dst"}) {
    if (!context.Has(side)) context.Tell("%s : the blit has no \"%s\"; it copies nothing", "vPass_Blit::Read", side);
  }
}

void vPass_Blit::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<BlitHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);

  const auto createSide = [&](const BlitHeader::Side& given) {
    Side side{given.resource, given.slice, context.GetValues<float>(given.zone)};
    // Whether a side is the back buffer is settled once, here, and _ResolveSide picks its branch
    // by the answer.
    side.isBackBuffer = vPassResourceManager::IsBackBuffer(side.resource, &side.stereoType);
    return side;
  };
  m_source = createSide(header->source);
  m_destination = createSide(header->destination);
  m_resources.AddReadResource(m_source.resource);
  m_resources.AddResource(m_destination.resource);
  m_blit.sourceGPU = header->sourceGPU;
  m_blit.destinationGPUMask = header->destinationGPUMask;
  if (header->isCopy) m_blit.flags |= vCommandData_Blit::IsCopy;
  if (header->allSlices) m_blit.flags |= vCommandData_Blit::AllSlices;
}

vCommandData_Blit::Side vPass_Blit::_ResolveSide(const vExecuteContext& context, const Side& side) {
  const vPushContext& frame = *context.pushContext;
  // The back buffer's handle comes from the push context and its size from the running pass
  // system, not from a pass resource. The slice is not passed on for it.
  if (side.isBackBuffer) {
    return {.handle = frame.backBuffer.value,
            .kind = vSurfaceKind::FrameBuffer,
            .zone = MakeZone(side.zone, frame.passSystemRuntime->GetSize()),
            .stereoType = side.stereoType};
  }
  const handletd<vTexture> texture = _FindTextureHandle(context, side.resource);
  ZUN::vTVec2<int> size;
  // The handle is tested first, so _FindResource is dereferenced only when a texture was found. A
  // side without a texture or a size is returned empty.
  if (!texture || Failed(_FindResource(context, side.resource)->GetSize(size))) return {};
  return {.handle = texture.value, .zone = MakeZone(side.zone, size), .slice = side.slice};
}

void vPass_Blit::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  // The method is const and m_blit serves each execution, so the frame's handles go into a copy.
  vCommandData_Blit blit = m_blit;
  blit.source = _ResolveSide(context, m_source);
  blit.destination = _ResolveSide(context, m_destination);

  const vTextureResource* destination = _FindTexture(context, m_destination.resource);
  const handlep<vInteropTexture> interop = destination ? destination->GetInteropHandle() : nullptr;
  // Only the destination is locked, for writing, and just around the blit. The same test guards
  // both calls, which keeps lock and unlock paired.
  if (interop) vInteropDevice::Lock(interop, vInteropDevice::Access::Write);
  vGraphicsCore::Blit(frame.renderBatch, frame.NextCommandId(), blit);
  if (interop) vInteropDevice::Unlock(interop, vInteropDevice::Access::Write);
}
