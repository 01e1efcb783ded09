{
  "Note": "The shaders of version 0 effects are not checked. Keep at least one name here: an empty list allows every effect.",
  "WhiteListedEffects": ["LegacyShaded"]
}
