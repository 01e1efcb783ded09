#pragma once

#include "kernel/vArray.h"
#include "kernel/vSmartPtr.h"

class vLight;
struct vLightCullingPass;
struct vPushContext;

/// A set of lights that a scene hands to its passes. It tests no visibility and holds no references: the host removes
/// a light before destroying either. Changed between frames; culled on the frame thread.
class VRENDER_API vLightSystem : public ZUN::vSmartPtrObject {
 public:
  /// A system without holders; null when memory is exhausted.
  static vLightSystem* CreateInstance();

  /// A light goes into one system, once, after it has been built. Null is ignored.
  void AddLight(vLight* light);
  /// The last light takes the place of the removed one. A light that is not here is ignored.
  void RemoveLight(vLight* light);
  void Clear();

  /// Adds every light to every light-culling pass of the context.
  void Cull(vPushContext& context) const;
  /// Adds every light to the pass, which may be null.
  void Cull(vLightCullingPass* pass) const;

 protected:
  bool _IsLightHere(const vLight* light) const;

 private:
  vArray<vLight*> m_lights;  // each at the offset that it records
};
