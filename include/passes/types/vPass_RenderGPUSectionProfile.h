#pragma once

#include <memory>

#include "core/vCustomVertexStream.h"
#include "kernel/vSmartPtr.h"
#include "passes/vMaterialAndStatesOverrideBehaviour.h"
#include "scene/vPrimitive.h"

class vMaterial;
class vPassSystemRuntime;

/// "RenderGPUSectionProfile": draws lines between the pairs of points that earlier GPU work left in a buffer.
///
/// The buffer starts with the arguments of an indirect draw, the first of which is the number of points. Only that
/// number is read back, to grow the buffer when the points did not fit.
class VRENDER_API vPass_RenderGPUSectionProfile : public vMaterialAndStatesOverrideBehaviour {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Header;

  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  void _CreateMaterial(const vPassCreationContext& context, const Header& header);
  void _CreateGeometry();
  void _GrowToPointCount(vPassRuntimeResource& resource, vPassSystemRuntime* runtime) const;

  uint32_t m_cameraIndex = 0;
  uint32_t m_bufferId = 0;
  mutable uint32_t m_capacity = 0;  // in points
  // Shared with the read-backs in flight, which may outlive the pass.
  std::shared_ptr<uint32_t> m_pointCount = std::make_shared<uint32_t>(0);
  ZUN::vRefPtr<vCustomVertexStream> m_points;
  mutable vPrimitive m_geometry;
  ZUN::vSmartPtr<vMaterial> m_material;
};
