#pragma once

#include <span>

#include "passes/vMaterialAndStatesOverrideBehaviour.h"
#include "passes/vPassMaterial.h"
#include "scene/vPrimitive.h"

/// "Render2DQuad": draws rectangles of the target with one material. Without a material it only clears.
class VRENDER_API vPass_Render2DQuad : public vMaterialAndStatesOverrideBehaviour {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 protected:
  struct Header : vMaterialAndStatesOverrideBehaviour::Header {
    vPassMaterial::Header material;
    uint32_t cameraIndex = 0;
    vPoolList coordinates;
  };

  /// Everything but the states override and the geometry.
  void _CreateCommons(const vPassCreationContext& context, const Header& header);
  /// One triangle that covers the target.
  void _CreateFullscreenGeometry();
  /// `values` holds whole vertices of the declaration. Without any, the pass draws nothing.
  void _CreateGeometry(vGeometryTopology::Type topology, vVertexDeclaration* declaration,
                       std::span<const float> values);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_cameraIndex = 0;
  vPassMaterial m_material;
  vPrimitive m_geometry;
};
