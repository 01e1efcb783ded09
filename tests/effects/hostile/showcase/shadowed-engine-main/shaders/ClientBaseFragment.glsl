// Stands in for the engine's main of the same name, if it is found first.
void main() { BaseOutput = vec4(1.0, 0.0, 1.0, 1.0); }
