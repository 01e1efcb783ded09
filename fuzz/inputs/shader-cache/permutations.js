{ "SBCache": { "Version": "1", "Macros": [
  { "name": "E:UnlitT:DefaultP:Default", "options": [{ "name": "Textured", "value": 1 }] },
  { "name": "E:BaseShadedT:DefaultP:Default", "options": [{ "name": "NumberOfDirLights", "value": 2 }] },
  { "name": "E:UnlitT:RTP:Default", "options": [] }
] } }
