{
  "Version": "1",
  "ShaderLibrary": "Disk",
  "Internals": ["SBTexture"],
  "PrivateShaders": ["SBFallback", "SBError"],
  "Keywords": ["#version"],
  "FallBackShader": "SBFallback"
}
