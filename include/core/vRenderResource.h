#pragma once

#include "core/vResource.h"

/// Base of the resources that own back-end objects or shader data: effects, constant buffers, materials and lights.
class VRENDER_API vRenderResource : public vResource {};
