/*
 * Defines the semantic names once, so that their users share one address, which is what
 * vVertexDeclaration's hash sees.
 */
#include "core/vVertexSemantics.h"

namespace vVertexSemantic {

const char kPosition[] = "_SBPosition";
const char kNormal[] = "_SBNormal";
const char kTexCoord0[] = "_SBTexCoord0";
const char kColor[] = "_SBColor";
const char kTangent[] = "_SBTangent";
const char kBinormal[] = "_SBBinormal";
const char kLegacyUV[] = "_SBLegacyUV";
const char kLightMapCoord[] = "_SBLightMapCoord";

}  // namespace vVertexSemantic
