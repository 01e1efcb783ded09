#pragma once

#include <memory>

#include "frame/vNullCS.h"
#include "frame/vRenderRequest.h"
#include "frame/vRequestOptions.h"
#include "graphics/vCaptureDescription.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vMaterial.h"
#include "scene/vNode3D.h"
#include "scene/vPrimitive.h"

namespace test {

/// A scene and a small target, as a careful host makes them: it checks every result, and asserts nothing. For tests
/// in which any call may fail. The engine must outlive it.
class TriangleScene {
 public:
  static constexpr uint32_t kSize = 16;

  /// Empty, and without passes. Null when the engine has refused something.
  static std::unique_ptr<TriangleScene> Create();
  ~TriangleScene();

  /// A triangle that covers the target and answers the first filter, for as long as the node lives. Null on failure.
  vNode3D::Ptr AddNode(vMaterial* material);
  /// Replaces the runtime. False on failure.
  bool SetPasses(const vPassSystemDesc& desc);
  void DropPasses() { m_request.passSystemRuntime = nullptr; }
  void Resize(uint32_t width, uint32_t height);

  /// One frame of the first layer. False when the request was not accepted.
  bool Draw(vCapturedImage* picture = nullptr);

 private:
  TriangleScene() = default;

  bool _CreateTriangle();
  bool _CreateRequest();

  vPrimitive m_triangle;
  ZUN::vSmartPtr<vNullCS> m_nodes;
  handletd<vRenderBuffer> m_renderBuffer;
  vRequestOptions m_options;
  vRenderRequest m_request;
};

}  // namespace test
