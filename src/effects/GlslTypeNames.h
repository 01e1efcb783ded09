#pragma once

#include <string_view>

/// Whether a type name is one of GLSL's own scalar, vector or matrix types, as a storage buffer's member may have
/// without a structure of the sources. Any thread.
bool IsGlslBuiltinTypeName(std::string_view type);
