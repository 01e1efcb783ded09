#pragma once

#include "core/vResourceLoader.h"
#include "effects/vXMLLoader.h"
#include "kernel/vExport.h"

// The loaders of effects and constant buffers. The host registers each with `vResourceManager::RegisterLoader`, under
// the resource type named here. `Unload` releases nothing; some of them refuse null.

/// "Effect".
class VRENDER_API vEffectXMLLoader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override { return LoadEffect(path, vQOVALoader::EFormat::Effect); }
  vStatus Unload(vResource*) const override { return kStatusOk; }
};

/// "SceneEffect": an effect that holds only render states, for passes.
class VRENDER_API vSceneEffectLoader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override { return LoadEffect(path, vQOVALoader::EFormat::SceneEffect); }
  vStatus Unload(vResource*) const override { return kStatusOk; }
};

/// "ResourceDeclarations": an effect that holds only the textures that other effects share.
class VRENDER_API vResourceDeclarationsLoader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override {
    return LoadEffect(path, vQOVALoader::EFormat::ResourceDeclarations);
  }
  vStatus Unload(vResource*) const override { return kStatusOk; }
};

/// "PQOVA_0": a client effect of the first kind.
class VRENDER_API vPQOVA0Loader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override { return LoadEffect(path, vQOVALoader::EFormat::PQOVA_0); }
  vStatus Unload(vResource* resource) const override;
};

/// "PQOVA_1": a client effect that inherits from a model.
class VRENDER_API vPQOVA1Loader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override { return LoadEffect(path, vQOVALoader::EFormat::PQOVA_1); }
  vStatus Unload(vResource* resource) const override;
};

/// "ConstantBuffer".
class VRENDER_API vConstantBufferXMLLoader : public vXMLLoader {
 public:
  vResource* Load(const char* path) const override;
  vStatus Unload(vResource* resource) const override;
};

/// For a type of the host's choosing: there is no JSON effect format, so it logs the file's "EffectName" and refuses.
class VRENDER_API vEffectLoader : public vResourceLoader {
 public:
  vResource* Load(const char* path) const override;
  vStatus Unload(vResource*) const override { return kStatusOk; }
};
