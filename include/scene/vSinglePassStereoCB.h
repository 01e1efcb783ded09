#pragma once

#include <array>

#include "kernel/vExport.h"
#include "kernel/vTMatrix44.h"

class vCamera;

/// The cameras of both eyes, for shaders that draw them in one pass. Its layout is that of StereoConstants.xml.
///
/// The host owns it and names it in its rendering options. The pass "OpenVRWaitGetPoses" updates it on the frame
/// thread, and the semantic "SinglePassCameras" hands it to shaders. It starts as zeros.
class VRENDER_API vSinglePassStereoCB {
 public:
  struct Eye {
    ZUN::vMatrix44f view;
    ZUN::vMatrix44f viewInverse;
    ZUN::vMatrix44f viewInverseTranspose;
    ZUN::vMatrix44f headToEye;
    ZUN::vMatrix44f eyeToHead;
    ZUN::vMatrix44f eyeToHeadTranspose;
    ZUN::vMatrix44f proj;
    ZUN::vMatrix44f projInverse;
    ZUN::vMatrix44f viewProj;
    ZUN::vMatrix44f viewProjInverse;
    ZUN::vMatrix44f prevViewProj;  ///< `Update` has no earlier frame, and repeats `viewProj`
    ZUN::vVec4f positionHigh;
    ZUN::vVec4f positionLow;  ///< what a float drops of the position
    ZUN::vVec4f offsetFromHead;
    ZUN::vVec4f nearFarLogFactor;  ///< near, far, 1 / ln(far / near)
    ZUN::vVec4f nearFarExtended;   ///< near, far, and the two terms that turn a depth back into a distance
    ZUN::vVec4f nearFarLogZ;       ///< 1 / near, ln(far / near), its reciprocal
    ZUN::vVec4f nearRectangle;     ///< left, bottom, width, height, in the eye's view space
    ZUN::vVec4f unused;            ///< never written
  };

  void Update(const vCamera& head, const vCamera& firstEye, const vCamera& secondEye);

  std::array<Eye, 2> eyes;
};
static_assert(sizeof(vSinglePassStereoCB) == 1664);

/// For a singular matrix, returns false and fills `inverse` with positive infinity.
VRENDER_API bool InvertMatrix4x4f(const ZUN::vMatrix44f& matrix, ZUN::vMatrix44f& inverse);
VRENDER_API void TransposeMatrix4x4f(const ZUN::vMatrix44f& matrix, ZUN::vMatrix44f& transposed);
