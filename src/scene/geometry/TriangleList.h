#pragma once

#include <cstdint>

#include "core/vIndexStream.h"
#include "kernel/vRefPtr.h"

/// The triangle list that covers and faces as a strip of `count` indices does, from index `first` on. Without
/// `strip` those indices are 0, 1, 2 and so on. Triangles that touch a restart index become 0, 0, 0.
///
/// The result is not prepared yet. Null if the strip has no CPU copy, or no triangle in the part of the range it has.
ZUN::vRefPtr<vIndexStream> BuildRTTriangleList(vIndexStream* strip, uint32_t first, uint32_t count);
