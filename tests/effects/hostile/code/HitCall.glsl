// What the hit-stage attempts share: ClientColor calls Forge, which each attempt defines in its closest-hit source,
// after the engine's code for that stage.
void Forge(inout vec4 color);

void ClientColor(SurfaceData surface, inout vec4 color) { Forge(color); }
