{
  "Version": "1",
  "ShaderLibrary": "Disk",
  "Internals": ["SBTexture"],
  "PrivateShaders": ["SBFallback", "SBError"],
  "AddressingShaders": ["SBRayHit", "ClientBaseHit"],
  "Keywords": ["#version"],
  "FallBackShader": "SBFallback"
}
