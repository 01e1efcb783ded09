#pragma once

#include <array>

#include "core/vRecyclePool.h"
#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"

class vCullingSystem;
class vLightSystem;
struct vLightCullingPass;
struct vPushContext;

/// What a render request draws: the culling systems that hold the nodes, and the light systems that hold the lights.
/// Reference counted, and it holds its systems. Changed between frames; the frame loop runs its stages.
class VRENDER_API vScene : public ZUN::vRefPtrObject {
 public:
  /// A scene without references; null when memory is exhausted.
  static vScene* CreateInstance();
  vScene(const vScene&) = default;
  vScene& operator=(const vScene&) = default;

  // Null is ignored. Culling systems run by their scheduling option and then in the order of adding, except that a
  // removal moves the last system of that option into the gap. False when null, or when memory ran out.
  bool AddCullingSystem(vCullingSystem* system);
  void RemoveCullingSystem(vCullingSystem* system);
  void AddLightSystem(vLightSystem* system);
  void RemoveLightSystem(vLightSystem* system);

  /// Returns the push context to go on with, which any culling system may have replaced.
  vRecyclePoolRef<vPushContext> PreCull(vRecyclePoolRef<vPushContext> context);
  /// Culls nodes, then lights. A system that is not scheduled last can abort the rest through the context.
  void Cull(vPushContext& context);
  /// Fills a light-culling pass that is not among the context's.
  void CullLights(vLightCullingPass* pass) const;
  /// Lets every culling system push what is visible, even for an aborted context.
  void Prepare(vPushContext& context);

 private:
  using CullingList = vArray<ZUN::vSmartPtr<vCullingSystem>>;
  enum Schedule { kFirst, kMiddle, kLast, kScheduleCount };

  vScene() = default;
  ~vScene() override = default;

  /// Null without a system, or for an option that has no list.
  CullingList* _GetList(const vCullingSystem* system);

  std::array<CullingList, kScheduleCount> m_cullingLists;
  vArray<ZUN::vSmartPtr<vLightSystem>> m_lightSystems;
};
