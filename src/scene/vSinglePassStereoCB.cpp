/*
 * Fills a constant buffer with the camera data of two eyes, each also described relative to a
 * shared head camera. Update runs WriteEye once per eye, which has WriteMatrices store the
 * transforms and then adds the positions and the near and far terms of the projection.
 */
#include "scene/vSinglePassStereoCB.h"

#include "scene/vCamera.h"
#include "vCameraBlocks.h"

using ZUN::vMatrix44f;
using ZUN::vVec3f;

namespace {

void WriteMatrices(const vCamera& head, const vCamera& camera, vSinglePassStereoCB::Eye& eye) {
  eye.view = vMatrix44f(camera.GetViewMatrix());
  eye.viewInverse = vMatrix44f(camera.GetInvViewMatrix());
  TransposeMatrix4x4f(eye.viewInverse, eye.viewInverseTranspose);
  // Leads from head space through world space to eye space, so the head's inverse view has to come
  // first. The next matrix takes the same path backwards.
  eye.headToEye = vMatrix44f(head.GetInvViewMatrix().Then(camera.GetViewMatrix()));
  eye.eyeToHead = vMatrix44f(camera.GetInvViewMatrix().Then(head.GetViewMatrix()));
  TransposeMatrix4x4f(eye.eyeToHead, eye.eyeToHeadTranspose);
  eye.proj = vMatrix44f(camera.GetProjMatrix());
  InvertMatrix4x4f(eye.proj, eye.projInverse);
  eye.viewProj = eye.prevViewProj = vMatrix44f(camera.GetViewProjMatrix());
  InvertMatrix4x4f(eye.viewProj, eye.viewProjInverse);
}

void WriteEye(const vCamera& head, const vCamera& camera, vSinglePassStereoCB::Eye& eye) {
  WriteMatrices(head, camera, eye);
  // w is 1 here and 0 in the low part, so adding the two leaves it at 1.
  eye.positionHigh = {vVec3f(camera.GetPosition()), 1};
  eye.positionLow = {ComputeLowPart(camera.GetPosition()), 0};
  // Subtracting before the conversion to vVec3f means that any rounding falls on the small offset,
  // not on two large positions.
  eye.offsetFromHead = {vVec3f(camera.GetPosition() - head.GetPosition()), 0};

  const vProjectionTerms terms(camera.GetProjMatrix());
  eye.nearFarLogFactor = {terms.ComputeNearFarLogFactor(), 0};
  eye.nearFarExtended = terms.ComputeNearFarExtended();
  eye.nearFarLogZ = {terms.ComputeNearFarLogZ(), 0};
  eye.nearRectangle = terms.ComputeRectangle(terms.GetNear());
}

}  // namespace

void vSinglePassStereoCB::Update(const vCamera& head, const vCamera& firstEye, const vCamera& secondEye) {
  WriteEye(head, firstEye, eyes[0]);
  WriteEye(head, secondEye, eyes[1]);
}

bool InvertMatrix4x4f(const vMatrix44f& matrix, vMatrix44f& inverse) { return ZUN::TryComputeInverse(matrix, inverse); }

void TransposeMatrix4x4f(const vMatrix44f& matrix, vMatrix44f& transposed) { transposed = matrix.Transposed(); }
