#pragma once

#include "core/vStateResource.h"
#include "graphics/vDepthStencilState.h"

/// A shared depth-stencil state. Descriptions that differ only in their own `definedMask` share one.
class VRENDER_API vDepthStencilStateResource final
    : public vStateResource<vDepthStencilStateResource, vDepthStencilState> {
  friend vStateResource;
  using vStateResource::vStateResource;
};
