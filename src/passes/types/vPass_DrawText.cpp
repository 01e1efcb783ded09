#include "passes/types/vPass_DrawText.h"

#include <array>
#include <string>
#include <string_view>

#include "passes/vPassAuthoring.h"

namespace {

/// The font has a glyph for each byte, those of ISO-8859-1, while the file's text is UTF-8: a letter of U+0080 to U+00FF
/// is written as its byte, and one past them, for which the font has no glyph, as a question mark, told.
std::string ToFontBytes(const vPassCreationContext& context, std::string_view text) {
  constexpr uint8_t kFirstNonAscii = 0x80, kFollowerMask = 0xC0, kFollowerBits = 0x80;
  constexpr uint8_t kFirstLatin1Lead = 0xC2, kLastLatin1Lead = 0xC3;  // of U+0080 to U+00BF and U+00C0 to U+00FF
  constexpr int kLeadPayloadShift = 6;
  const auto isFollower = [&](size_t at) {
    return at < text.size() && (static_cast<uint8_t>(text[at]) & kFollowerMask) == kFollowerBits;
  };
  std::string bytes;
  std::string_view firstLacking;
  size_t lackingCount = 0;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 1;
    while (lead >= kFirstNonAscii && isFollower(at + length)) ++length;
    if (lead < kFirstNonAscii || length == 1) {
      bytes += text[at];  // ASCII, or a byte that begins no sequence, which the reader has told
    } else if (kFirstLatin1Lead <= lead && lead <= kLastLatin1Lead && length == 2) {
      bytes += static_cast<char>(((lead & ~kFollowerMask) << kLeadPayloadShift) | (text[at + 1] & ~kFollowerMask));
    } else {
      if (lackingCount++ == 0) firstLacking = text.substr(at, length);
      bytes += '?';
    }
    at += length;
  }
  if (lackingCount != 0) {
    context.Tell("%s : \"Text\" holds %zu character%s past ISO-8859-1, for which the font has no glyph, the first "
                 "\"%.*s\"; each is drawn as \"?\"",
                 "vPass_DrawText::_Create", lackingCount, lackingCount == 1 ? "" : "s",
                 static_cast<int>(firstLacking.size()), firstLacking.data());
  }
  return bytes;
}

}  // namespace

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
  m_text->AddText({.text = ToFontBytes(context, context.GetString(header->text)).c_str(),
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
