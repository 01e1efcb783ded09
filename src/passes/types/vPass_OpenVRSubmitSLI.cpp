/*
 * Submits images for the left eye alone: Read stores their colour and depth name ids, and _Create
 * adds the normal entry and then the high-resolution one.
 */
#include "passes/types/vPass_OpenVRSubmitSLI.h"

#include "passes/vPassAuthoring.h"

struct vPass_OpenVRSubmitSLI::Header : vPassHeader {
  Images left;
  Images leftHighRes;
  bool useOpenXR = false;
};

void vPass_OpenVRSubmitSLI::Register() { vPassFactory::Register<vPass_OpenVRSubmitSLI>("OpenVRSubmitSLI"); }

void vPass_OpenVRSubmitSLI::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.ReadNameId("Left", header->left.color);
  context.ReadNameId("DepthLeft", header->left.depth);
  context.ReadNameId("LeftHighRes", header->leftHighRes.color);
  context.ReadNameId("DepthLeftHighRes", header->leftHighRes.depth);
  context.Read("UseOpenXR", header->useOpenXR);
}

void vPass_OpenVRSubmitSLI::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  // LeaveOut takes the place of a flag: the high-resolution entry is added below whether or not
  // its names were given.
  _CreateSubmission(context, *header, header->useOpenXR, IfAbsent::LeaveOut);
  _AddEntry(header->left, vStereoType::Left, false);
  _AddEntry(header->leftHighRes, vStereoType::Left, true);
}
