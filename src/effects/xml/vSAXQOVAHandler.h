#pragma once

#include "effects/xml/vSAXFxCommonHandler.h"

/// Reads an effect file.
class vSAXQOVAHandler final : public vSAXFxCommonHandler {
 public:
  /// EXTERNAL_NAME looks textures up in `resourceDeclarations`, which may be null and must outlive the reading.
  explicit vSAXQOVAHandler(const vEffectDesc* resourceDeclarations) : m_resourceDeclarations(resourceDeclarations) {}

  const char* GetSchemaName() const override { return "QOVA"; }

 private:
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override;

  const vEffectDesc* m_resourceDeclarations;
};

class vSAXSceneEffectHandler final : public vSAXFxCommonHandler {
 public:
  const char* GetSchemaName() const override { return "SceneEffect"; }
};

class vSAXResourceDeclarationsHandler final : public vSAXFxCommonHandler {
 public:
  const char* GetSchemaName() const override { return "ResourceDeclarations"; }
};
