#pragma once

#include "frame/vCullingSystem.h"

class vNode3D;

/// A culling system that keeps nodes. It holds no reference: a node leaves its system when it is destroyed.
/// Nodes must not be added, updated or removed while a frame runs.
class VRENDER_API vNode3DCS : public vCullingSystem {
 public:
  virtual void AddNode3D(vNode3D* node) = 0;
  /// Takes note of a change of the node's renderable or filters.
  virtual void UpdateNode3D(vNode3D* node) = 0;
  virtual void RemoveNode3D(vNode3D* node) = 0;
};
