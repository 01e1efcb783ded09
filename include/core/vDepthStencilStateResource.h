#pragma once

#include "core/vStateResource.h"
#include "graphics/vDepthStencilState.h"

class vDepthStencilStateResource;
extern template class VRENDER_API vStateResource<vDepthStencilStateResource, vDepthStencilState>;

/// A shared depth-stencil state. Descriptions that differ only in their own `definedMask` share one.
class VRENDER_API vDepthStencilStateResource final
    : public vStateResource<vDepthStencilStateResource, vDepthStencilState> {
  friend vStateResource;
  using vStateResource::vStateResource;
};
