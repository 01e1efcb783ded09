#pragma once

#include <array>

#include "effects/semantics/Evaluator.h"
#include "kernel/vTFrustum.h"

/// The values that depend on the camera.
namespace semantics {

inline constexpr uint32_t kFullCameraSize = 688;
inline constexpr uint32_t kOcclusionWorldViewSize = 136;
inline constexpr uint32_t kSinglePassCamerasSize = 1664;

ZUN::vMatrix44d ViewMatrix(const vCamera& camera);
ZUN::vMatrix44d PrevViewProjMatrix(const vCamera& camera, const vRenderingOptions& options);
ZUN::vMatrix44d ViewDeltaMatrix(const vCamera& camera, const vRenderingOptions& options);
ZUN::vMatrix44d UnjitteredProjMatrix(const vCamera& camera, const vRenderingOptions& options);
ZUN::vMatrix44d ProjMatrix(const vCamera& camera);
ZUN::vMatrix44d ViewProjMatrix(const vCamera& camera);
ZUN::vMatrix44d ViewInverseMatrix(const vCamera& camera);
ZUN::vMatrix44d ViewInverseTransposeMatrix(const vCamera& camera);
ZUN::vMatrix44d ProjInverseMatrix(const vCamera& camera);
ZUN::vMatrix44d ViewProjInverseMatrix(const vCamera& camera);

ZUN::vVec3f EyeWorldPos(const vCamera& camera);
/// What a float drops of the eye's position.
ZUN::vVec3f EyeWorldPosLow(const vCamera& camera);
ZUN::vVec3f EyeWorldPosHigh(const vCamera& camera);
ZUN::vVec3f EyeViewPos(const vCamera& camera);

ZUN::vVec2f ScreenSize(const vSemanticContext& context, const vCamera& camera);
/// Near, far and 1 / ln(far / near).
ZUN::vVec3f NearFarLogFactor(const vCamera& camera);
/// The two terms that turn a perspective depth back into a distance; zeros for any other camera, or none.
ZUN::vVec2f ProjectionRatio(const vSemanticContext& context);
std::array<ZUN::vVec4f, ZUN::vTFrustum<double>::kSideCount> ViewFrustumPlanes(const vCamera& camera);

ZUN::vMatrix44f OcclusionCamera(const vSemanticContext& context, const vCamera& camera);

void WriteFullCamera(const vSemanticContext& context, void* destination);
void WriteOcclusionWorldView(const vSemanticContext& context, void* destination);
void WriteSinglePassCameras(const vSemanticContext& context, void* destination);

}  // namespace semantics
