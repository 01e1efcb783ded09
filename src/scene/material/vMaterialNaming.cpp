/*
 * Builds a readable phrase for a material from its resource name, path and effect name; a nameless
 * material is described as host-made, and a missing effect or path is left out.
 */
#include "vMaterialNaming.h"

#include "effects/vEffect.h"
#include "scene/vMaterial.h"

std::string DescribeMaterial(const vMaterial& material) {
  const vEffect* effect = material.GetEffect();
  const std::string ofEffect = effect ? ", of the effect " + std::string(effect->GetDesc().name.View()) : "";
  if (material.GetResourceName().IsEmpty()) return "a material made by the host" + ofEffect;
  std::string text = "the material " + std::string(material.GetResourceName().View());
  if (!material.GetResourcePath().IsEmpty()) text += " (" + std::string(material.GetResourcePath().View()) + ")";
  return text + ofEffect;
}
