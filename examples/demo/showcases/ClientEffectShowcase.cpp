/*
 * Replaces the materials of the finished base scene with ones of a client effect. BuildScene loads
 * the effect and walks the stage's nodes, and WithSameFinish builds each replacement from the
 * colour, roughness and metalness of the material it stands in for.
 */
#include "demo/showcases/ClientEffectShowcase.h"

#include <map>
#include <stdexcept>
#include <string>

#include "effects/vQOVALoader.h"
#include "scene/vMaterial.h"

namespace example {
namespace {

using Material = ZUN::vSmartPtr<vMaterial>;

Material WithSameFinish(vEffect& effect, const vMaterial& original) {
  ZUN::vVec3f color;
  float roughness = 0;
  float metalness = 0;
  original.GetParameterFloat3("Color", color);
  original.GetParameterFloat("Roughness", roughness);
  original.GetParameterFloat("Metalness", metalness);

  Material material = vMaterial::CreateInstance(&effect);
  material->EnableOption("NumberOfDirLights", 2);
  material->SetParameterFloat4("u_BaseColor", {color, 1});
  material->SetParameterFloat("u_Roughness", roughness);
  material->SetParameterFloat("u_Metalness", metalness);
  return material;
}

}  // namespace

void ClientEffectShowcase::BuildScene(Stage& stage, const Options& options) {
  Showcase::BuildScene(stage, options);
  // If the file is refused, this is the error effect.
  vEffect* effect = vQOVALoader::LoadEffect(vQOVALoader::EFormat::PQOVA_1, "Contours", true);
  if (!effect) throw std::runtime_error("cannot load any client effect");

  // Keyed by resource name, so geometries whose materials share a name share one replacement, made
  // from the first one met.
  std::map<std::string, Material> replacements;
  for (const vNode3D::Ptr& node : stage.nodes) {
    auto& geometry = static_cast<vGeometry&>(*node->GetRenderable());
    const vMaterial& original = *geometry.GetMaterial(0, 0);
    // A geometry that several nodes share comes round again with its replacement already in place,
    // and is passed over.
    if (original.GetEffect() == effect || original.GetResourceName() == "Floor") continue;

    Material& material = replacements[original.GetResourceName().GetString()];
    if (!material) material = WithSameFinish(*effect, original);
    // `original` refers to the material that this call replaces, so nothing reads it afterwards.
    geometry.SetMaterial(0, 0, material.Get());
    for (uint32_t level = 0; level < geometry.GetLODCount(0); ++level)
      geometry.SetLODMaterial(0, level, material.Get());
  }
}

}  // namespace example
