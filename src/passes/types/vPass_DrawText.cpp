#include "passes/types/vPass_DrawText.h"

#include <array>

#include "passes/vPassAuthoring.h"

struct vPass_DrawText::Header : vTextPassBase::Header {
  vPoolString text;
  std::array<float, 2> position{};
  float scale = 0;
  std::array<float, 4> color{};
  std::array<float, 4> backgroundColor{};
  vTextureText::Alignment anchor = vTextureText::Alignment::BottomLeft;
};

void vPass_DrawText::Register() { vPassFactory::Register<vPass_DrawText>("DrawText"); }

void vPass_DrawText::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadText(context, *header);
  context.ReadStrings("RenderTargets", header->renderTargets);
  context.Read("Text", header->text);
  context.Read("Position", header->position);
  context.Read("Scale", header->scale);
  context.Read("Color", header->color);
  context.Read("BackgroundColor", header->backgroundColor);
  context.ReadEnum("Anchor", header->anchor);
}

void vPass_DrawText::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateText(context, *header);
  const auto toVector = [](const std::array<float, 4>& c) { return ZUN::vTVec4<float>{c[0], c[1], c[2], c[3]}; };
  m_text->AddText({.text = context.GetString(header->text),
                   .scale = header->scale,
                   .color = toVector(header->color),
                   .backgroundColor = toVector(header->backgroundColor),
                   .anchor = {header->position[0], header->position[1]}});
  m_alignment = header->anchor;
}

void vPass_DrawText::_Prepare(vExecuteContext& context) const {
  if (!m_text) return;
  _UpdateViewport(context);
  m_text->SetAlignment(0, m_alignment);
  m_text->Prepare(context);
}
