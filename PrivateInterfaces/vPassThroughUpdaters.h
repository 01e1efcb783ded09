#pragma once

// The updaters that write a pass-through context's views into constants blocks, when the frame is committed.
// The pass-through rasterizer semantics make them. None writes past the end of its block.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vConstantsBlock.h"
#include "graphics/vPassThroughContext.h"

struct vDynamicCBDesc;

/// What they share: a context, which they keep alive, and one of its cameras.
class vPassThroughUpdater : public vConstantBufferUpdater {
 public:
  /// A negative `eye` stands for the view of the block that is being written.
  vPassThroughUpdater(uint32_t camera, uint8_t swapchain, int8_t eye, vPassThroughContext& context)
      : m_context(context.shared_from_this()), m_camera(camera), m_swapchain(swapchain), m_eye(eye) {}

 protected:
  uint32_t _GetEye(uint32_t view) const { return m_eye < 0 ? view : static_cast<uint32_t>(m_eye); }
  uint32_t _GetDataIndex(uint32_t camera, uint32_t view) const {
    return m_context->GetUpdatedMatrixDataIndex(camera, m_swapchain, _GetEye(view));
  }

  std::shared_ptr<vPassThroughContext> m_context;
  uint32_t m_camera;
  uint8_t m_swapchain;
  int8_t m_eye;
};

/// Overwrites the values of a buffer's camera semantics, and leaves its other bytes as their own semantics wrote them.
class vPassThroughCameraUpdater final : public vPassThroughUpdater {
 public:
  enum class Semantic : uint32_t;

  struct Field {
    uint32_t offset = 0;
    Semantic semantic{};
    uint32_t declaredSize = 0;
  };

  /// `previousView` is the root view that stands for the frame before; a negative one means the eye's.
  vPassThroughCameraUpdater(uint32_t camera, uint8_t swapchain, int8_t eye, int8_t previousView,
                            vPassThroughContext& context, const vDynamicCBDesc& buffer);

  void Update(void* destination, uint32_t size, uint32_t view) override;

 private:
  std::vector<Field> m_fields;
  int8_t m_previousView;
};

/// Writes the matrix from one camera's view space to another's.
class vPassThroughOcclusionCameraUpdater final : public vPassThroughUpdater {
 public:
  vPassThroughOcclusionCameraUpdater(uint32_t fromCamera, uint32_t toCamera, uint8_t swapchain, int8_t eye,
                                     vPassThroughContext& context)
      : vPassThroughUpdater(fromCamera, swapchain, eye, context), m_toCamera(toCamera) {}

  void Update(void* destination, uint32_t size, uint32_t view) override;
  bool CoversWholeBlock() const override { return true; }

 private:
  uint32_t m_toCamera;
};

/// Writes the view matrix in double precision.
class vPassThroughOcclusionWorldViewUpdater final : public vPassThroughUpdater {
 public:
  using vPassThroughUpdater::vPassThroughUpdater;

  void Update(void* destination, uint32_t size, uint32_t view) override;
};

/// Writes how the view has moved since the camera was pushed: the block of PassThroughTransitionConstants.xml.
class vPassThroughTransitionUpdater final : public vPassThroughUpdater {
 public:
  using vPassThroughUpdater::vPassThroughUpdater;

  void Update(void* destination, uint32_t size, uint32_t view) override;
  bool CoversWholeBlock() const override { return true; }
};
