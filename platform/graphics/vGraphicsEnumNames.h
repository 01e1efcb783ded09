/*
 * Declares the RegisterEnum specialisations, whose bodies are defined elsewhere. C++ wants such a
 * declaration seen before the first use that would instantiate the template, so code that looks up
 * these enumerations should include it.
 */
#pragma once

#include "graphics/vBuffer.h"
#include "graphics/vImage.h"
#include "graphics/vMemoryBarrier.h"
#include "graphics/vTexture.h"
#include "kernel/vEnumRegistry.h"

// The names by which pass-system descriptions give the back-end's enumerations.

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vBuffer::ClearDesc::Type>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vImage::Desc::Access>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vMemoryBarrier::Type>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vTexture::Type>& names);
template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vTexture::DepthStencilMode>& names);
