#pragma once

#include "graphics/vCapabilitiesManager.h"

/// Without a back-end, no feature is.
inline bool IsFeatureSupported(vCapabilitiesManager::Feature feature) {
  const vCapabilitiesManager* capabilities = vCapabilitiesManager::GetInstance();
  return capabilities && capabilities->IsFeatureSupported(feature);
}
