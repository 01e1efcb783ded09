#pragma once

#include "core/vStateResource.h"
#include "graphics/vBlendState.h"

class vBlendStateResource;
extern template class VRENDER_API vStateResource<vBlendStateResource, vBlendState>;

/// A shared blend state. Render targets past the description's count do not tell two descriptions apart.
class VRENDER_API vBlendStateResource final : public vStateResource<vBlendStateResource, vBlendState> {
  friend vStateResource;
  using vStateResource::vStateResource;
};
