/*
 * Registers the built-in semantics, the names by which effects ask for values that the engine
 * computes. One table pairs each name with an evaluator, the size of its value and how often it
 * must be refreshed, and a single loop passes the rows to the semantic manager. The pass-through
 * semantics follow through their own function, since they create updaters instead of writing
 * values.
 */
#include "effects/semantics/CameraSemantics.h"
#include "effects/semantics/LightingSemantics.h"
#include "effects/semantics/NodeSemantics.h"
#include "effects/semantics/PassThroughSemantics.h"
#include "effects/vSemanticManager.h"

namespace semantics {
namespace {

// The defaults suit a value that is refreshed per view and declares no size. vConstantBuffer
// enlarges its block to hold an entry's offset plus its value size, so a 64-byte value at offset
// 16 needs at least 80 bytes. A size that is too small here would let the evaluator write past
// that.
struct Row {
  const char* name;
  vSemanticManager::Function evaluator;
  uint32_t size = 0;
  uint32_t frequency = vSemanticManager::kPerView;
};

// The function is a template argument, so each value gets its own plain evaluator that fits in a
// function pointer. The size follows from the same function and cannot drift from what it returns.
template <auto compute>
Row PerView(const char* name) {
  return {name, Evaluate<compute>, SizeOfResult(compute)};
}

template <auto compute>
Row PerNode(const char* name) {
  return {name, Evaluate<compute>, SizeOfResult(compute), vSemanticManager::kPerNode};
}

/// Counts evaluations, not time, and shaders are tuned to that pace.
void WriteElapsedTime(const vSemanticContext&, void* destination) {
  constexpr float kStep = 0.01f;
  // One counter serves every buffer that uses the semantic, so an evaluation for one advances the
  // value that the next one sees.
  static float s_elapsed = 0;
  // Written before the step is added: successive evaluations give 0, 0.01, 0.02. A null
  // destination skips the write but still advances the counter.
  if (destination) Write(destination, s_elapsed);
  s_elapsed += kStep;
}

float DeltaTime(const vSemanticContext& context) { return context.deltaTime; }

/// The name exists so that effects may declare it.
void WriteLights(const vSemanticContext&, void*) {}

void Register() {
  // Several names share a function, such as "ViewProj" with "ViewProjMatrix" and "EyePosition"
  // with "EyeWorldPos", so changing one changes its alias too. The "FullNode" evaluator is chosen
  // while this table is built, not at each draw.
  const Row rows[] = {
      {"FullCamera", WriteFullCamera, kFullCameraSize},
      {"ElapsedTime", WriteElapsedTime, sizeof(float)},
      PerView<DeltaTime>("DeltaTime"),
      PerView<ViewMatrix>("ViewMatrix"),
      PerView<PrevViewProjMatrix>("PrevViewProjMatrix"),
      PerView<ViewDeltaMatrix>("ViewDeltaMatrix"),
      PerView<UnjitteredProjMatrix>("UnjitteredProjMatrix"),
      PerView<ProjMatrix>("ProjMatrix"),
      PerView<ViewProjMatrix>("ViewProjMatrix"),
      PerView<EyeWorldPos>("EyeWorldPos"),
      PerView<EyeWorldPosLow>("EyeWorldPosLow"),
      PerView<EyeWorldPosHigh>("EyeWorldPosHigh"),
      PerView<EyeViewPos>("EyeViewPos"),
      PerView<ViewProjMatrix>("ViewProj"),
      PerView<ViewInverseMatrix>("ViewInverseMatrix"),
      PerView<ProjInverseMatrix>("ProjInverseMatrix"),
      PerView<ViewProjInverseMatrix>("ViewProjInverseMatrix"),
      PerView<EyeWorldPos>("EyePosition"),
      PerView<ScreenSize>("ScreenSize"),
      PerView<NearFarLogFactor>("NearFarLogFactor"),
      PerView<ProjectionRatio>("ProjectionRatio"),
      PerView<ViewFrustumPlanes>("ViewFrustumPlanes"),
      PerView<ViewInverseTransposeMatrix>("ViewInverseTransposeMatrix"),
      PerNode<World>("World"),
      PerNode<WorldMatrix2D>("WorldMatrix2D"),
      PerNode<World>("WorldMatrix"),
      PerNode<WorldViewMatrix>("WorldViewMatrix"),
      {"FullNode", ChooseFullNodeEvaluator(), kFullNodeSize, vSemanticManager::kPerNode},
      PerNode<WorldInverseTransposeMatrix>("WorldInverseTransposeMatrix"),
      PerNode<WorldViewInverseTransposeMatrix>("WorldViewInverseTransposeMatrix"),
      {"Lights", WriteLights},
      {"Point.Channels", WriteChannels<&vRenderingOptions::lightList0>},
      {"Dir.Channels", WriteChannels<&vRenderingOptions::lightList1>},
      {"Spot.Channels", WriteChannels<&vRenderingOptions::lightList2>},
      {"Profile.Channels", WriteChannels<&vRenderingOptions::lightList3>},
      {"Area.Channels", WriteChannels<&vRenderingOptions::lightList4>},
      PerView<ObjectViewToLightProj>("ObjectViewToLightProj"),
      PerView<LightProjMatrix>("LightProjMatrix"),
      PerView<MultiShadowPassageMatrix>("MultiShadowPassageMatrix"),
      PerView<LightNearFarDirRadius>("LightNearFarDirRadius"),
      PerView<CascadedPlanes>("CascadedPlanes"),
      PerView<OcclusionCamera>("OcclusionCamera"),
      {"OcclusionWorldView", WriteOcclusionWorldView, kOcclusionWorldViewSize},
      {"SinglePassCameras", WriteSinglePassCameras, kSinglePassCamerasSize},
      PerView<VoxelTransfoViewToViewProj>("VoxelTransfoViewToViewProj"),
      PerView<VoxelTransfoVoxelToView>("VoxelTransfoVoxelToView"),
      PerView<VoxelTransfoViewToVoxel>("VoxelTransfoViewToVoxel"),
      PerView<ViewVoxelBoundingBox>("ViewVoxelBoundingBox"),
      PerView<CloudShadow>("CloudShadow"),
  };
  // The call takes frequency before size, while Row stores them the other way round.
  for (const Row& row : rows) vSemanticManager::RegisterSemantic(row.name, row.evaluator, row.frequency, row.size);
  RegisterPassThroughSemantics();
}

}  // namespace
}  // namespace semantics

void vSemanticManager::RegisterSystemSemantics() { semantics::Register(); }
