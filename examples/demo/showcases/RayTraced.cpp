#include "demo/showcases/RayTraced.h"

namespace example {

void RayTraced::BuildScene(Stage& stage, const Options& options) {
  Showcase::BuildScene(stage, options);

  // A geometry is one instance in the acceleration structure, however many nodes share it. So each node is traced
  // through a copy of its own, at full detail. The copies share the primitives and their bottom-level structures.
  for (const vNode3D::Ptr& node : stage.nodes) {
    const ZUN::vRefPtr<vGeometry> copy = vGeometry::CreateInstance();
    *copy = static_cast<const vGeometry&>(*node->GetRenderable());
    for (uint32_t filter = 0; filter < copy->GetFilterCount(); ++filter) copy->SetLODCount(filter, 0);
    node->SetBVHRenderable(copy.Get());
  }
}

}  // namespace example
