/*
 * Generates the mip levels of the one texture named by the "Texture" key. The id travels from Read
 * through the header to m_texture, and _ExecutePass resolves it to a handle on each execution.
 */
#include "passes/types/vPass_GenerateMips.h"

#include "passes/vPassAuthoring.h"

namespace {

struct GenerateMipsHeader : vPassHeader {
  uint32_t texture = 0;
};

}  // namespace

void vPass_GenerateMips::Register() { vPassFactory::Register<vPass_GenerateMips>("GenerateMips"); }

void vPass_GenerateMips::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<GenerateMipsHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  context.ReadNameId("Texture", header->texture);
}

void vPass_GenerateMips::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<GenerateMipsHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_texture = header->texture;
  m_resources.AddResource(m_texture);
}

void vPass_GenerateMips::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  // Without a handle the command is skipped, and no command id is used up.
  if (const handletd<vTexture> texture = _FindTextureHandle(context, m_texture))
    vGraphicsCore::GenerateMips(frame.renderBatch, frame.NextCommandId(), {texture});
}
