/*
 * Forwards a push to each non-null child in order; creating a group yields null when memory runs
 * out.
 */
#include "scene/vRenderableGroup.h"

#include <new>

vRenderableGroup* vRenderableGroup::CreateInstance() { return new (std::nothrow) vRenderableGroup; }

void vRenderableGroup::Push(vPushContext& context, const vPushParameters& parameters) const {
  for (const vRenderable* child : m_children) {
    if (child) child->Push(context, parameters);
  }
}
