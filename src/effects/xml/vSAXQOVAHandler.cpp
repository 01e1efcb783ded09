#include "effects/xml/vSAXQOVAHandler.h"

#include "effects/FindByName.h"

vStatus vSAXQOVAHandler::_OnEndElement(std::string_view name, std::string_view enclosing) {
  if (name != "EXTERNAL_NAME") return vSAXFxCommonHandler::_OnEndElement(name, enclosing);
  // The copy would free the open declaration.
  if (m_state.currentSamplerDeclaration) return kStatusFail;
  if (!m_resourceDeclarations || !m_state.currentTexture) return kStatusOk;
  // An unknown name is no error: the texture stays as its other elements describe it.
  if (const auto* declared = FindByName(m_resourceDeclarations->textures, _GetValue().GetString())) {
    *m_state.currentTexture = *declared;
  }
  return kStatusOk;
}
