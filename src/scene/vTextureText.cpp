/*
 * Draws lines of text as textured quads from a font atlas of 16 by 16 cells. Init has to succeed
 * first, because AddText clones the material that it finds. Prepare must then run before Draw: it
 * rebuilds the vertices if m_isDirty is set and enters each line's material in the context's pass
 * table, where Draw looks it up.
 */
#include "scene/vTextureText.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "frame/vStateContext.h"
#include "kernel/vLog.h"
#include "scene/vMaterial.h"

namespace {

constexpr uint32_t kCellsPerRow = 16;
constexpr float kCell = 1.0f / kCellsPerRow;  // in atlas units, as is the next
constexpr float kSpacing = 0.01f;
// A width of 64 means the full cell, which is 1/16 of the atlas.
constexpr uint8_t kWholeCell = 64;  // the unit of the widths
constexpr uint32_t kVerticesPerGlyph = 6;

/// scripts/make-font-atlas fits the glyphs into the same widths.
constexpr std::array<uint8_t, 256> kGlyphWidths = [] {
  // The 96 entries cover codes 32 to 127, so each row here matches one row of atlas cells.
  constexpr uint8_t kFromSpaceOn[] = {
      12, 12, 16, 25, 25, 40, 30, 9,  28, 25, 17, 26, 12, 15, 12, 12,  //
      25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 12, 12, 26, 26, 26, 25,  //
      45, 30, 30, 33, 33, 30, 27, 35, 33, 12, 22, 30, 25, 37, 33, 35,  //
      30, 35, 33, 30, 27, 33, 30, 42, 30, 30, 27, 12, 12, 12, 21, 42,  //
      15, 25, 25, 22, 25, 25, 12, 25, 25, 10, 10, 22, 10, 37, 25, 25,  //
      25, 25, 15, 22, 12, 25, 22, 33, 22, 22, 22, 42, 12, 42, 26, 45,  //
  };
  constexpr size_t kSpace = ' ', kBrokenBar = 166, kDivisionSign = 247;
  std::array<uint8_t, 256> widths{};
  // Must come before the copy, which overwrites part of it. Codes that get no width of their own
  // below keep a whole cell.
  widths.fill(kWholeCell);
  std::ranges::copy(kFromSpaceOn, widths.begin() + kSpace);
  widths[kBrokenBar] = 12;
  widths[kDivisionSign] = 26;
  return widths;
}();

// The result is in atlas units. Code 65 has width 30, which gives 30 / 64 / 16 + 0.01, or about
// 0.039.
float GetAdvance(uint8_t code) { return kGlyphWidths[code] * kCell / kWholeCell + kSpacing; }

struct GlyphVertex {
  float x, y, z, u, v;
};

// Writes two triangles per glyph, starting at x = 0 and one cell tall; position and scale reach
// the shader as material parameters instead. Each byte counts as one glyph, and text beyond
// kMaxGlyphs is cut to fit the buffer that AddText created.
void WriteGlyphs(std::string_view text, vPrimitive& glyphs) {
  constexpr std::array<float, 2> kCorners[kVerticesPerGlyph] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
  text = text.substr(0, vTextureText::kMaxGlyphs);
  const uint32_t count = static_cast<uint32_t>(text.size()) * kVerticesPerGlyph;
  auto* vertex = count != 0 ? static_cast<GlyphVertex*>(glyphs.LockVertices(0, count)) : nullptr;
  // Empty text and a failed lock both set zero, so that Draw skips the line instead of showing its
  // earlier glyphs.
  glyphs.SetPrimitiveCount(vertex ? count : 0);
  if (!vertex) return;

  float cursor = 0;
  // The code has to be unsigned: as a negative char, one above 127 would give a wrong row and
  // column.
  for (const uint8_t code : text) {
    const float advance = GetAdvance(code);
    const uint32_t column = code % kCellsPerRow, row = code / kCellsPerRow;
    // v grows downwards while y grows upwards, hence row + 1 - top. Code 65 lies in column 1, row
    // 4: its u starts at 0.0625, and its v is 0.25 at the top and 0.3125 at the bottom.
    for (const auto [right, top] : kCorners)
      *vertex++ = {cursor + right * advance, top * kCell, 1, column * kCell + right * advance, (row + 1 - top) * kCell};
    cursor += advance;
  }
  glyphs.UnlockVertices();
  glyphs.Prepare(true);
}

}  // namespace

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vTextureText::Alignment>& names) {
  using enum vTextureText::Alignment;
  AddEnumNames(
      names, {{"TopLeft", TopLeft}, {"BottomLeft", BottomLeft}, {"TopRight", TopRight}, {"BottomRight", BottomRight}});
}

bool vTextureText::Init(uint32_t /*atlasId*/, const char* materialName, float viewportWidth, float viewportHeight,
                        float atlasWidth, float atlasHeight) {
  constexpr char kCaller[] = "vTextureText::Init";
  vResourceManager* manager = vResourceManager::GetInstance();
  if (!manager) return false;
  m_isDirty = true;
  // SetAlignment divides by these, so neither may be zero.
  m_viewportSize = {viewportWidth, viewportHeight};
  m_atlasSize = {atlasWidth, atlasHeight};

  // The cast turns a resource of another type into null, which then counts as missing.
  m_fontMaterial = dynamic_cast<vMaterial*>(manager->Get("Material", materialName));
  if (!m_fontMaterial) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : unable to get font material", kCaller);
    return false;
  }
  const ZUN::vSmartPtr<vTextureResource> atlas =
      dynamic_cast<vTextureResource*>(manager->Get("Texture", "fontAtlas.dds"));
  if (!atlas) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : unable to get font texture", kCaller);
    // AddText takes a set material as the sign that Init succeeded, so it must not stay set after
    // this failure.
    m_fontMaterial = nullptr;
    return false;
  }
  (void)m_fontMaterial->SetParameterTexture("sourceTex", atlas.Get());
  return true;
}

// Every line gets its own clone of the material, so that its color, position and scale do not
// overwrite those of other lines. The vertex buffer has room for the longest text from the start,
// and the line is stored only once everything has succeeded.
bool vTextureText::AddText(const Label& label) {
  if (!m_fontMaterial) return false;
  Line line{label, vMaterial::CreateInstance(nullptr), {}};
  if (!line.material) return false;
  line.material->CloneFrom(m_fontMaterial.Get());
  line.glyphs.SetTopology(vGeometryTopology::Triangles);
  if (Failed(line.glyphs.CreateVertices(kMaxGlyphs * kVerticesPerGlyph, vVertexDeclaration::PositionUV())))
    return false;
  m_lines.push_back(std::move(line));
  m_isDirty = true;
  return true;
}

// Assumes that the caller will change the text, so the next Prepare rebuilds the vertices of all
// lines. A text edited after that Prepare needs another call to show up.
vTextureText::Label* vTextureText::GetText(uint32_t index) {
  if (index >= m_lines.size()) return nullptr;
  m_isDirty = true;
  return &m_lines[index].label;
}

// Derives the position, which is the lower left corner of the text, from the anchor. It measures
// the current text and scale, so it has to be called again when either changes.
bool vTextureText::SetAlignment(uint32_t index, Alignment alignment) {
  if (index >= m_lines.size()) return false;
  Label& label = m_lines[index].label;
  float width = 0;
  for (const uint8_t code : label.text.View()) width += GetAdvance(code);
  // Converts atlas units to a fraction of the viewport. An advance of 0.0725 at scale 1, with an
  // atlas 512 wide and a viewport 1024 wide, becomes 0.03625.
  width *= label.scale * m_atlasSize.x / m_viewportSize.x;
  const float height = kCell * label.scale * m_atlasSize.y / m_viewportSize.y;

  const float x = label.anchor.x, y = label.anchor.y;
  switch (alignment) {
    case Alignment::TopLeft: label.position = {x, y - height}; break;
    case Alignment::BottomLeft: label.position = {x, y}; break;
    case Alignment::TopRight: label.position = {x - width, y - height}; break;
    case Alignment::BottomRight: label.position = {x - width, y}; break;
  }
  return true;
}

void vTextureText::Prepare(vExecuteContext& context) {
  for (Line& line : m_lines) {
    if (m_isDirty) WriteGlyphs(line.label.text, line.glyphs);
    // Runs even when nothing is dirty, so a new color, position or scale takes effect without
    // rebuilding vertices.
    if (line.label.text.Count() != 0) _PrepareMaterial(context, line);
  }
  m_isDirty = false;
}

void vTextureText::_PrepareMaterial(vExecuteContext& context, const Line& line) const {
  // A host's font material need not declare them all.
  vMaterial& material = *line.material;
  (void)material.SetParameterFloat2("u_ViewportSize", m_viewportSize);
  (void)material.SetParameterFloat2("u_FontAtlasSize", m_atlasSize);
  (void)material.SetParameterFloat2("u_Position", line.label.position);
  (void)material.SetParameterFloat("u_Scale", line.label.scale);
  (void)material.SetParameterFloat4("u_Color", line.label.color);
  (void)material.SetParameterFloat4("u_BackgroundColor", line.label.backgroundColor);

  // A material that is already in the table keeps its record, so preparing twice with one context
  // adds no second one.
  if (context.passTable.Contains(&material)) return;
  vRuntimeMaterial* record = context.runtimeMaterials.Emplace();
  if (!record) return;
  context.passTable.Insert(&material, context.runtimeMaterials.Count() - 1);
  material.Prepare(m_options, context.resources, {}, *record, vColorMode::SRGB);
}

void vTextureText::Draw(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  for (const Line& line : m_lines) {
    if (line.label.text.Count() == 0 || line.glyphs.GetPrimitiveCount() == 0) continue;
    const uint32_t* index = context.passTable.Find(line.material.Get());
    // Skips a line for which Prepare stored no record, or whose record has no shader.
    if (!index || !context.runtimeMaterials[*index].shader) continue;

    vPushContext::BindMaterial(frame, context.runtimeMaterials[*index]);
    frame.stateContext->SetInputAssembly(frame.inputAssembly = line.glyphs.GetInputAssembly());
    frame.stateContext->ExecuteDraw(frame, line.glyphs.GetDrawCommand());
    // Undoes the bindings in reverse order, so that later draws in this frame do not inherit them.
    frame.stateContext->SetInputAssembly(frame.inputAssembly = {});
    vPushContext::UnbindMaterial(frame);
  }
}
