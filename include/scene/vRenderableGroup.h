#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "scene/vRenderable.h"

/// Lets one node draw several renderables, all with the node's world matrix.
///
/// The group holds no reference to its children: take a child out before it dies. GetSizeInBytes and UnPrepareRT do
/// not visit them. Change it from one thread at a time, and not while a frame pushes it. Indices are not checked.
class VRENDER_API vRenderableGroup : public vRenderable {
 public:
  /// Null if memory is exhausted.
  static vRenderableGroup* CreateInstance();

  /// Pushes the children in order, skipping empty slots.
  void Push(vPushContext& context, const vPushParameters& parameters) const override;

  /// New slots are empty.
  virtual void SetRenderableCount(uint32_t count) { m_children.Resize(count); }
  virtual void SetRenderable(uint32_t index, vRenderable* renderable) { m_children[index] = renderable; }
  virtual uint32_t GetRenderableCount() const { return m_children.Count(); }
  virtual vRenderable* GetRenderable(uint32_t index) const { return m_children[index]; }

 private:
  vArray<vRenderable*> m_children;
};
