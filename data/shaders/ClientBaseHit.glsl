// A client effect as the rays of the effect "RayCast" see it. ClientVertex and ClientGeometry play no part.

layout(location = 0) rayPayloadInEXT vec4 BaseOutput;

void main() {
  SBInitMaterial();
  vec3 position = gl_WorldRayOriginEXT + gl_HitTEXT * gl_WorldRayDirectionEXT;
  vec3 normal = SBHasAttribute(SBNormal) ? SBGetNormal() : vec3(0.0);
  SurfaceData surface = BaseMakeSurface(position, normal, -gl_WorldRayDirectionEXT, SBGetFloat2(SBTexCoord0), vec4(1.0));
#ifdef NeedTangentSpace
  surface.tangent = mat3(gl_ObjectToWorldEXT) * SBGetFloat3(SBTangent);
  surface.binormal = mat3(gl_ObjectToWorldEXT) * SBGetFloat3(SBBinormal);
#endif
#ifdef ANY_HIT_SHADER
  // The entry points may ignore the hit; the colour is the closest hit's to give. Written here, it would reach the
  // closest-hit stage of another material that the ray meets nearer.
  BaseShade(surface);
#else
  BaseOutput = BaseShade(surface);
#endif
}
