#pragma once

#include "scene/vNodeBase.h"

/// Ties a kind of node to its kind of culling system, which it tells of a new renderable and of its own end.
template <class CullingSystem, class Node>
class VRENDER_API vNodeBaseTpl : public vNodeBase {
 public:
  CullingSystem* GetCullingSystem() const { return m_cullingSystem; }
  /// For the culling system, when it takes or drops the node. A host calls the system's `AddNode3D`.
  void SetCullingSystem(CullingSystem* system) { m_cullingSystem = system; }

  /// Takes a reference. Null draws nothing.
  void SetRenderable(vRenderable* renderable);

 protected:
  vNodeBaseTpl() = default;
  ~vNodeBaseTpl() = default;

  void UpdateNode3D();
  /// `Node` calls this from its destructor, while the culling system can still use it whole.
  void RemoveNode3D();

 private:
  CullingSystem* m_cullingSystem = nullptr;
};
