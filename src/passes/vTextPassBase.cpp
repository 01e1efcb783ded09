/*
 * Gives text passes their common steps of reading, creation and drawing. The text object exists
 * only after _CreateText, which _UpdateViewport relies on and _ExecutePass checks.
 */
#include "passes/vTextPassBase.h"

#include "passes/vPassAuthoring.h"

void vTextPassBase::_ReadText(const vPassReadContext& context, Header& header) {
  _ReadCommon(context, header);
  _ReadColorMode(context, header);
  context.ReadNameId("FontAtlas", header.fontAtlas);
}

void vTextPassBase::_CreateText(const vPassCreationContext& context, const Header& header) {
  // The viewport size holds until _UpdateViewport replaces it with that of the runtime.
  constexpr float kInitialViewportSize = 800, kAtlasSize = 1024;
  _CreateCommon(context, header);
  _CreateColorMode(header);
  _CreateFramebuffer(context, header);
  // Id 0 stands for no atlas, so there is no resource to register.
  if (header.fontAtlas != 0) m_resources.AddResource(header.fontAtlas);
  m_text = ZUN::MakeSmartPtr<vTextureText>(handletd<vShaderOptions>{});
  m_text->Init(header.fontAtlas, "DrawText", kInitialViewportSize, kInitialViewportSize, kAtlasSize, kAtlasSize);
}

void vTextPassBase::_UpdateViewport(const vExecuteContext& context) const {
  if (const vPassSystemRuntime* runtime = context.pushContext->passSystemRuntime)
    m_text->SetViewportSize({static_cast<float>(runtime->GetWidth()), static_cast<float>(runtime->GetHeight())});
}

void vTextPassBase::_ExecutePass(const vExecuteContext& context) const {
  if (!m_text) return;
  // Lives until the function returns, and so ends after the framebuffer is unbound.
  const vPassExecutionScope scope(*this, *context.pushContext);
  vPushContext::BindAutoFramebuffer(context, 0);
  m_text->Draw(context);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
