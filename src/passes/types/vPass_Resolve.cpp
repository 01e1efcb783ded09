/*
 * Resolves a slice of a source texture into a slice of a destination, which is another texture or
 * the frame's back buffer. Read reports a description that names one resource for both ends,
 * _Create registers the two resources, and _ExecutePass looks up their handles anew and records
 * the resolve command.
 */
#include "passes/types/vPass_Resolve.h"

#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"

namespace {

struct ResolveHeader : vPassHeader {
  uint32_t source = 0;
  uint32_t destination = 0;
  uint32_t sourceSlice = 0;
  uint32_t destinationSlice = 0;
};

}  // namespace

void vPass_Resolve::Register() { vPassFactory::Register<vPass_Resolve>("Resolve"); }

void vPass_Resolve::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<ResolveHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  const bool hasSource = context.ReadNameId("Src", header->source);
  const bool hasDestination = context.ReadNameId("Dst", header->destination);
  // Both keys must have been found, since two missing names also leave equal ids of 0 and are not
  // this fault. The name is read again as text only to appear in the message.
  if (ZUN::vString source;
      hasSource && hasDestination && header->source == header->destination && context.Read("Src", source)) {
    context.Tell("%s : \"Src\" and \"Dst\" both name %s, and a target cannot be resolved into itself; the pass "
                 "resolves nothing",
                 "vPassSystem::Read", source.GetString());
  }
  context.Read("SrcSlice", header->sourceSlice);
  context.Read("DstSlice", header->destinationSlice);
}

void vPass_Resolve::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<ResolveHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_source = header->source;
  m_destination = header->destination;
  m_sourceSlice = header->sourceSlice;
  m_destinationSlice = header->destinationSlice;
  m_resources.AddResource(m_source);
  m_resources.AddResource(m_destination);
}

void vPass_Resolve::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  // Returns before the scope opens. Two missing names end here too, as both ids are then 0.
  if (m_source == m_destination) return;  // told where the file says so
  const vPassExecutionScope scope(*this, frame);
  const handletd<vTexture> source = _FindTextureHandle(context, m_source);
  // With no source texture nothing is recorded.
  if (!source) return;

  vCommandData_Resolve resolve{
      .source = source.value, .sourceSlice = m_sourceSlice, .destinationSlice = m_destinationSlice};
  // The back buffer belongs to the frame, so its handle comes from there and not from the resource
  // lookup. The kind must be changed along with it, as a texture destination relies on the default
  // kind.
  if (vPassResourceManager::IsBackBuffer(m_destination)) {
    resolve.destination = frame.backBuffer.value;
    resolve.destinationKind = vSurfaceKind::FrameBuffer;
  } else {
    resolve.destination = _FindTextureHandle(context, m_destination).value;
  }
  vGraphicsCore::Resolve(frame.renderBatch, frame.NextCommandId(), resolve);
}
