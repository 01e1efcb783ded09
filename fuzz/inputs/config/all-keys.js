{
  "Version": "1", "ShaderLibrary": "Disk", "Internals": ["SBTexture"], "PrivateShaders": ["SBFallback", "SBError"],
  "Keywords": ["#version"], "FallBackShader": "SBFallback", "DefaultOptions": [{ "name": "Fog", "value": 1 }],
  "Dump_CacheFileName": "Dumped", "Init_CacheFileName": "ShaderBuilder",
  "WhiteListedEffects": ["LegacyShaded"], "BlacklistedWords": ["include", "##"],
  "MacroNameCharacters": "ACGINPS", "MacroContentCharacters": "03.",
  "FragmentOptionTriggers": [{ "option": "_HAS_CLIENT_SURFACE", "trigger": "ClientSurface" }]
}
