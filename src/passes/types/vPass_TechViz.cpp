/*
 * Records a viewpoint marker in the command stream, and for a main viewpoint the matrices of a
 * camera as well. The description's "Type" selects the marker, so each pass records one kind.
 */
#include "passes/types/vPass_TechViz.h"

#include "passes/vPassAuthoring.h"
#include "scene/vCamera.h"

namespace {

struct TechVizHeader : vPassHeader {
  vTechVizUtils::InfoType type = vTechVizUtils::InfoType::BeginViewpoint;
  uint32_t cameraIndex = 0;
};

}  // namespace

void vPass_TechViz::Register() { vPassFactory::Register<vPass_TechViz>("TechViz"); }

void vPass_TechViz::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<TechVizHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.Read("CameraIndex", header->cameraIndex);
  context.ReadEnum("Type", header->type);
  // Called while descriptions are read, so the extensions are set up before a frame records its
  // first marker.
  vTechViz::InitExtensions();
}

void vPass_TechViz::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<TechVizHeader>();
  if (!header) return;
  // "Name" and "SkipFlag" are not taken: markers come in pairs, which skipping would break.
  _CreateName(context, vPassHeader(), "TechViz");
  m_type = header->type;
  m_cameraIndex = header->cameraIndex;
}

void vPass_TechViz::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame, vPassExecutionScope::Marker::Without);
  vGraphicsCore::TechVizInfo(frame.renderBatch, frame.NextCommandId(), vTechVizUtils::_Convert(m_type));
  // Other types need no camera and end with the marker.
  if (m_type != vTechVizUtils::InfoType::BeginMainViewpoint) return;
  // If the camera index finds nothing, the marker stands without matrices.
  if (const vCamera* camera = _GetCamera(frame, m_cameraIndex)) {
    // Takes a second command id, so the camera command follows the marker. The matrices are passed
    // on in float.
    vGraphicsCore::TechVizCamera(frame.renderBatch, frame.NextCommandId(), ZUN::vMatrix44f(camera->GetViewMatrix()),
                                 ZUN::vMatrix44f(camera->GetProjMatrix()));
  }
}
