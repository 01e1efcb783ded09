/*
 * Sets up a material pass that covers the whole target: _Create makes the common parts, then the
 * states override, then the full-screen geometry.
 */
#include "passes/types/vPass_RenderFullscreen.h"

#include "passes/vPassCreationContext.h"
#include "passes/vPassFactory.h"

void vPass_RenderFullscreen::Register() { vPassFactory::Register<vPass_RenderFullscreen>("RenderFullscreen"); }

void vPass_RenderFullscreen::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateCommons(context, *header);
  _CreateStatesOverride(*header);
  _CreateFullscreenGeometry();
}
