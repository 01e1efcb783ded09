// For ray-generation shaders of an effect that declares CameraConstants.

struct SBRay {
  vec3 origin;     // on the near plane
  vec3 direction;  // of unit length
  float reach;     // to the far plane
};

// The camera's ray through a point of this invocation's pixel; (0.5, 0.5) is its centre.
SBRay SBCameraRay(vec2 withinPixel) {
  vec2 at = (vec2(gl_LaunchIDEXT.xy) + withinPixel) / vec2(gl_LaunchSizeEXT.xy);
  vec2 clip = vec2(2.0 * at.x - 1.0, 1.0 - 2.0 * at.y);
  // Unprojected in view space, where single precision holds however far from the origin the camera is.
  vec4 near = Camera.ProjInverseMatrix * vec4(clip, -1.0, 1.0);
  vec4 far = Camera.ProjInverseMatrix * vec4(clip, 1.0, 1.0);
  vec3 path = far.xyz / max(far.w, 1e-12) - near.xyz / near.w;
  path = mat3(Camera.ViewInverseMatrix) * path;
  float reach = length(path);
  return SBRay((Camera.ViewInverseMatrix * (near / near.w)).xyz, path / reach, reach);
}
