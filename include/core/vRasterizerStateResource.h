/*
 * Applies the template that keeps one resource per distinct description to rasterizer states.
 */
#pragma once

#include "core/vStateResource.h"
#include "graphics/vRasterizerState.h"

class vRasterizerStateResource;
extern template class VRENDER_API vStateResource<vRasterizerStateResource, vRasterizerState>;

/// A shared rasterizer state.
class VRENDER_API vRasterizerStateResource final : public vStateResource<vRasterizerStateResource, vRasterizerState> {
  // The inherited constructor stays protected, so the base's factory can construct this class only
  // as a friend.
  friend vStateResource;
  using vStateResource::vStateResource;
};
