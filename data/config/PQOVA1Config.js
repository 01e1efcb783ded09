{
  "Note": "Macro contents are not searched for black-listed words, so each word must have a character that a content may not use. See docs/effects.md.",
  "BlacklistedWords": [
    "\\", "##", "\"", "/*",
    "include", "extension", "pragma", "undef", "spirv_",
    "layout", "uniform", "buffer", "imageStore", "imageAtomic", "atomic", "barrier", "Barrier"
  ],
  "MacroNameCharacters": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_",
  "MacroContentCharacters": "ABCDEFGHIJKLMNOPQRSTUVWXYZaceflrstuv0123456789_ .,+-*()<>=!&|?:",
  "VertexOptionTriggers": [
    { "option": "_HAS_CLIENT_VERTEX", "trigger": "ClientVertex" }
  ],
  "GeometryOptionTriggers": [
    { "option": "_HAS_CLIENT_GEOMETRY", "trigger": "ClientGeometry" }
  ],
  "FragmentOptionTriggers": [
    { "option": "_HAS_CLIENT_SURFACE", "trigger": "ClientSurface" },
    { "option": "_HAS_CLIENT_LIGHT", "trigger": "ClientLight" },
    { "option": "_HAS_CLIENT_AMBIENT", "trigger": "ClientAmbient" },
    { "option": "_HAS_CLIENT_COLOR", "trigger": "ClientColor" }
  ]
}
