#pragma once

#include <cstdint>
#include <string>

#include "passes/vPassRuntimeResource.h"
#include "passes/vPassSystemResourceDesc.h"

/// The most texels a side that a target may have: more than any device holds.
constexpr int kMaxTargetExtent = 1 << 16;

/// Truncates a number of texels. What is negative, or more than `kMaxTargetExtent`, gives 0.
int ToExtent(float texels);

/// Whether a target of a size of its own, not one that follows a parent's, is wider or taller than any target can be.
bool IsOwnSizeTooLarge(const vPassSystemResourceDesc::RenderTarget& target);

/// Whether a target's size follows another's: its parent's, by "SizeReference", or the base size, by a power of two.
bool HasParent(const vPassSystemResourceDesc::RenderTarget& target);

/// Whether a target whose size is its "Width" and "Height", in texels or as factors of its parent's, has none of
/// them on a side: a factor of 0 or less, or fewer than one texel of its own.
bool HasNoTexels(const vPassSystemResourceDesc::RenderTarget& target);

/// The base size that a resource's "SwapchainID" picks. One that picks none is logged, and gets size 0.
ZUN::vTVec2<int> SelectBaseSize(const vPassRuntimeResource::BaseSizes& sizes, uint32_t swapchainId, uint32_t resource);

/// Where a declared resource comes from, for messages: "FILE, resource "NAME"".
std::string WhereDeclared(uint32_t resource);

/// A resource's type as messages quote it: "\"UnorderedBuffer\"".
std::string QuoteResourceType(vPassSystemResourceDesc::EType type);
