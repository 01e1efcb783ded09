#pragma once

#include <string>

namespace example {

class Stage;

// What the demo can show. Each places its parts and aims the camera.

/// A planetary gear on a floor, which lies at y = 0.
void BuildAssembly(Stage& stage);
/// Lifts the assembly onto a housing with one window, in which decks of small gears lie.
void AddGearbox(Stage& stage);
/// An OBJ file, moved and scaled into the unit sphere, seen along -z. Throws when the file holds no usable model.
void LoadModel(Stage& stage, const std::string& path);

}  // namespace example
