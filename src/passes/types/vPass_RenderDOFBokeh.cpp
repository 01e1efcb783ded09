/*
 * Draws a grid with one point for each 2 x 2 pixel block, rebuilt from the size passed to _Resize;
 * _Create sets up the rest.
 */
#include "passes/types/vPass_RenderDOFBokeh.h"

#include "core/vVertexDeclaration.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassFactory.h"

void vPass_RenderDOFBokeh::Register() { vPassFactory::Register<vPass_RenderDOFBokeh>("RenderDOFBokeh"); }

void vPass_RenderDOFBokeh::_Create(const vPassCreationContext& context) {
  if (const auto* header = context.GetHeader<Header>()) _CreateCommons(context, *header);
}

void vPass_RenderDOFBokeh::_Resize(const ZUN::vTVec2<int>& size) {
  constexpr int kBlockSize = 2;
  if (size.x < kBlockSize || size.y < kBlockSize) return;
  const float stepX = kBlockSize / static_cast<float>(size.x);
  const float stepY = kBlockSize / static_cast<float>(size.y);

  std::vector<float> positions;
  // Integer division drops an odd last column or row: 5 x 4 pixels give 2 x 2 points, with x at 0
  // and 0.4.
  for (int column = 0; column < size.x / kBlockSize; ++column) {
    for (int row = 0; row < size.y / kBlockSize; ++row)
      positions.insert(positions.end(), {static_cast<float>(column) * stepX, static_cast<float>(row) * stepY, 0});
  }
  _CreateGeometry(vGeometryTopology::Points, vVertexDeclaration::Position(), positions);
}
