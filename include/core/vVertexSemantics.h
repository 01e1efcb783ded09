#pragma once

#include <string_view>

#include "kernel/vExport.h"

/// The names under which shaders receive vertex attributes. Use these constants in layout descriptions, not literals:
/// declarations are shared by the address of the name, and equal literals need not have one address.
namespace vVertexSemantic {

VRENDER_API extern const char kPosition[];       ///< "_SBPosition"
VRENDER_API extern const char kNormal[];         ///< "_SBNormal"
VRENDER_API extern const char kTexCoord0[];      ///< "_SBTexCoord0"
VRENDER_API extern const char kColor[];          ///< "_SBColor"
VRENDER_API extern const char kTangent[];        ///< "_SBTangent"
VRENDER_API extern const char kBinormal[];       ///< "_SBBinormal"
VRENDER_API extern const char kLegacyUV[];       ///< "_SBLegacyUV"
VRENDER_API extern const char kLightMapCoord[];  ///< "_SBLightMapCoord"

/// Compares the text, not the address.
inline bool IsPosition(const char* semantic) { return semantic && std::string_view(semantic) == kPosition; }

}  // namespace vVertexSemantic
