/*
 * Hands the images of both eyes to a headset submission. Read collects colour and depth name ids
 * and two flags in the header, and _Create sets up the submission and adds the entries in a fixed
 * order: left, right, then the high-resolution pair.
 */
#include "passes/types/vPass_OpenVRSubmit.h"

#include "passes/vPassAuthoring.h"

struct vPass_OpenVRSubmit::Header : vPassHeader {
  Images left;
  Images right;
  Images leftHighRes;
  Images rightHighRes;
  bool useOpenXR = false;
  bool useVarjo = false;
};

void vPass_OpenVRSubmit::Register() { vPassFactory::Register<vPass_OpenVRSubmit>("OpenVRSubmit"); }

void vPass_OpenVRSubmit::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.ReadNameId("Left", header->left.color);
  context.ReadNameId("Right", header->right.color);
  context.ReadNameId("DepthLeft", header->left.depth);
  context.ReadNameId("DepthRight", header->right.depth);
  context.Read("UseOpenXR", header->useOpenXR);
  context.Read("UseVarjo", header->useVarjo);
  context.ReadNameId("LeftHighRes", header->leftHighRes.color);
  context.ReadNameId("RightHighRes", header->rightHighRes.color);
  context.ReadNameId("DepthLeftHighRes", header->leftHighRes.depth);
  context.ReadNameId("DepthRightHighRes", header->rightHighRes.depth);
}

void vPass_OpenVRSubmit::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  // Drivers may rely on the entries' positions.
  _CreateSubmission(context, *header, header->useOpenXR, IfAbsent::SubmitZeros);
  // Both entries are added even if their names were not given, so the right eye stays second.
  _AddEntry(header->left, vStereoType::Left, false);
  _AddEntry(header->right, vStereoType::Right, false);
  // Without "UseVarjo" the submission ends at two entries, and high-resolution names that were
  // read go unused.
  if (!header->useVarjo) return;
  _AddEntry(header->leftHighRes, vStereoType::Left, true);
  _AddEntry(header->rightHighRes, vStereoType::Right, true);
}
