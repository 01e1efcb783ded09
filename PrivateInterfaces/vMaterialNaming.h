#pragma once

#include <string>

class vMaterial;

/// How messages name a material: "the material Steel (its file), of the effect Metal", or of one that the host made in
/// code, "a material made by the host, of the effect Metal".
std::string DescribeMaterial(const vMaterial& material);
