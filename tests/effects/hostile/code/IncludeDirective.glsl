#extension GL_GOOGLE_include_directive : require
#include "StoreThroughMacro.glsl"
