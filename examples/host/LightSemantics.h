#pragma once

namespace example {

/// The engine hands lights to passes, and leaves it to the host how shaders see them. These semantics each fill an
/// array of FLOAT4, in world space, from the light lists of the request's options. Unused elements stay zero.
///
///   "Directional.Direction"  xyz: the unit vector towards the light
///   "Directional.Color"      rgb: colour times power
///   "Spot.Position"          xyz: position; w: cosine of the inner angle
///   "Spot.Direction"         xyz: the unit vector against the beam; w: cosine of the outer angle
///   "Spot.Color"             rgb: colour times power
void RegisterLightSemantics();

}  // namespace example
