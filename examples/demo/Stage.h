#pragma once

#include <string>
#include <vector>

#include "demo/Mesh.h"
#include "frame/vNode3DCS.h"
#include "frame/vRequestOptions.h"
#include "scene/vGeometry.h"
#include "scene/vLightSystem.h"
#include "scene/vNode3D.h"
#include "scene/vScene.h"

namespace example {

/// The filters of the showcases' pass systems, in the order of filters.json.
enum class Filter { Parts, Floor };

/// Something that can be placed on the stage any number of times.
struct Part {
  ZUN::vRefPtr<vGeometry> geometry;
  ZUN::vTSphere<float> bounds;
  vNodeBase::Filters filters;
};

/// A coarser mesh, with its greatest distance from the true shape.
struct LevelOfDetail {
  Mesh mesh;
  float sag = 0;
};

/// Uploads the meshes. Throws when the material cannot be loaded.
Part MakePart(const char* material, const Mesh& mesh, const std::vector<LevelOfDetail>& levels = {},
              Filter filter = Filter::Parts);

/// The demo's scene, with its lights and the camera that looks at it. y is up.
class Stage {
 public:
  Stage(vNode3DCS* cullingSystem, uint32_t width, uint32_t height);
  ~Stage();

  vNode3D& Place(const Part& part, const ZUN::vMatrix44d& transform = ZUN::vMatrix44d::kIdentity);
  /// `direction` is the way that the light travels.
  vLight& AddSun(const ZUN::vVec3f& direction, const ZUN::vVec3f& color, float power);
  /// Takes a directional or spot light that has been built.
  vLight& AddLight(vLight* light);
  /// Aims the camera at `subject`, along `direction`, from where that sphere just fits the picture.
  /// `depth` is how far from the subject's centre the camera must still see.
  void Frame(const ZUN::vTSphere<float>& subject, const ZUN::vVec3d& direction, double depth);

  const uint32_t width;
  const uint32_t height;
  const ZUN::vRefPtr<vScene> scene = vScene::CreateInstance();
  const ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  vRequestOptions options;       ///< holds the lights, for the light semantics
  ZUN::vTSphere<float> subject;  ///< what the camera was last aimed at
  std::vector<vNode3D::Ptr> nodes;

 private:
  const ZUN::vSmartPtr<vNode3DCS> m_cullingSystem;
  const ZUN::vSmartPtr<vLightSystem> m_lightSystem = vLightSystem::CreateInstance();
};

}  // namespace example
