#pragma once

#include "effects/vEffectDesc.h"

/// Buffers, samplers, textures and images of an effect share one set of names, and an effect whose names clash cannot
/// be built. This finds the clashes of a description read from `path`, where the file can still be named, and tells
/// each name once. A constant buffer declared again names the same buffer file: in a client's description the repeats
/// are left out with a word, as its model declares buffers of its own that the author may well declare too. Any other
/// clash, and a repeated constant buffer in an effect of the engine's own format, refuses the description.
bool ResolveNameClashes(vEffectDesc& desc, const char* path, bool isClient);
