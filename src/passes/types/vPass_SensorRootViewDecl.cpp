/*
 * Declares a root view to the frame's pass-through context, with one camera as the sensor and
 * another given by index. It draws nothing, and without a pass-through context _ExecutePass does
 * nothing.
 */
#include "passes/types/vPass_SensorRootViewDecl.h"

#include "passes/vPassAuthoring.h"
#include "passes/vPassThroughFactory.h"
#include "scene/vCamera.h"

namespace {

struct RootViewHeader : vPassHeader {
  uint32_t cameraIndex = 0;
  uint32_t viewIndex = 0;
  uint32_t sensorCameraIndex = 0;
};

}  // namespace

void vPass_SensorRootViewDecl::Register() {
  vPassFactory::Register<vPass_SensorRootViewDecl>("SensorRootViewDeclaration");
}

void vPass_SensorRootViewDecl::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<RootViewHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.Read("CameraIndex", header->cameraIndex);
  context.Read("ViewIndex", header->viewIndex);
  context.Read("SensorCameraIndex", header->sensorCameraIndex);
}

void vPass_SensorRootViewDecl::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<RootViewHeader>();
  if (!header) return;
  // No common creation: the pass has no name and is never skipped.
  m_cameraIndex = header->cameraIndex;
  m_viewIndex = header->viewIndex;
  m_sensorCameraIndex = header->sensorCameraIndex;
}

void vPass_SensorRootViewDecl::_ExecutePass(const vExecuteContext& context) const {
  const vPushContext& frame = *context.pushContext;
  if (!frame.passThroughContext) return;
  VRENDER_PROFILE_SCOPE("SensorRootViewDecl");
  const vCamera* sensor = _GetCamera(frame, m_sensorCameraIndex);
  // The sensor's index is covered by the null test, but m_cameraIndex is handed on as a bare
  // number and needs its own range check.
  if (!sensor || m_cameraIndex >= frame.cameras.Count()) return;
  // The last argument tells whether the sensor is a different camera: sensor 2 for camera 0 gives
  // true, sensor 1 for camera 1 gives false.
  DeclareRootView(*frame.passThroughContext, m_cameraIndex, sensor->GetSwapchainId(), m_viewIndex, *sensor,
                  m_sensorCameraIndex != m_cameraIndex);
}
